// Notifikacije: the three reminders kept scheduled while the application is in the
// background (one a day later, two on the coming weekend evenings at 21:00 local time),
// cancelled when it comes back. Their texts are three different reminder texts of the
// current language. The hub schedules on pause and at the end of the run and cancels on
// resume; this component also registers the channel and logs the reminders' state when
// the application returns.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "platform/engine/object.h"

class Notifikacije : public eng::Component {
public:
    static inline Notifikacije* notif = nullptr;
    static constexpr const char* kKanal = "tivane";
    static constexpr const char* kDozvola = "android.permission.POST_NOTIFICATIONS";
    static constexpr const char* kImeAplikacije = "Velmora";
    // The clock; tests set a fixed moment.
    static inline std::function<std::chrono::system_clock::time_point()> Sada = [] {
        return std::chrono::system_clock::now();
    };
    // Draws the texts; tests may seed it.
    static inline std::mt19937 slucajno{std::random_device{}()};

    ~Notifikacije() override;
    void OnCreate() override;  // single instance, then NotificationInit
    void OnStart() override;   // entering the application counts as a return
    void OnPause(bool paused) override;

    void Zakazi_notifikacije();
    void Otkazi_sve_notifikacije();
    void ScheduleNotification(const std::string& notifText, int notif_id_forImage, long secondsUntilNotif,
                              int notifId_xml);
    void CheckStatus(int id);
    void CheckStatusForAllNotif();
    std::string GetInfoOfNotificationWhichOpenedTheApp();

    // Day offsets of the two evening reminders for a day of the week (0 = Sunday).
    static std::array<int, 2> PomeraciDana(int danUNedelji);
    // Seconds from `sada` to 21:00:00 local time `pomeraj` days later, truncated. Local
    // time is asked for the target day itself, so a change to or from summer time in
    // between keeps the reminder at 21:00.
    static int64_t SekundeDoVeceri(std::chrono::system_clock::time_point sada, int pomeraj);

private:
    void NotificationInit();
    void Zakazi_Nedeljnu_Notifikaciju();
    void CancelAllNotif();
    void PovratakUAplikaciju();
};
