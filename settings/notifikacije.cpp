// Notifikacije: scheduling and cancelling the three reminders.
#include "settings/notifikacije.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "core/komunikacija.h"
#include "localization/spisak_tekstova.h"
#include "platform/base/log.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/engine/scene.h"

namespace {

constexpr int kDan = 86400;           // the first reminder comes a day later
// The last identifier tested, inclusive, so the status loop makes 134 lookups; the identifiers 1
// to 3 scheduled here fall inside that range.
constexpr int kNajveciIdZaProveru = 133;

int64_t Sekunde(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Callers filter out Unknown first, since every state but Delivered is named as scheduled here.
const char* ImeStanja(eng::NotificationStatus s) {
    return s == eng::NotificationStatus::Delivered ? " je Delivered" : " je Scheduled";
}

}  // namespace

Notifikacije::~Notifikacije() {
    // A duplicate that lost the single-instance test also ends up here. Without this check it
    // would clear the hooks of the instance that is still in use.
    if (notif != this) return;
    notif = nullptr;
    Komunikacija::zakazi_notifikacije = nullptr;
    Komunikacija::otkazi_notifikacije = nullptr;
}

// The single-instance test comes first, so a second component never replaces the hooks. Both
// lambdas capture `this`, which is why the destructor has to empty them.
void Notifikacije::OnCreate() {
    if (!TakeSingleInstance(notif, "Notifikacije: a second reminder component destroys its own object")) return;
    Komunikacija::zakazi_notifikacije = [this] { Zakazi_notifikacije(); };
    Komunikacija::otkazi_notifikacije = [this] { Otkazi_sve_notifikacije(); };
    NotificationInit();
}

void Notifikacije::NotificationInit() {
    eng::Notifications::Get().RegisterChannel({kKanal, kImeAplikacije, "Generic notifications"});
}

void Notifikacije::OnStart() { PovratakUAplikaciju(); }

// Only the return is handled here. Going to the background does nothing in this method; scheduling
// is reached through the hook set in OnCreate.
void Notifikacije::OnPause(bool paused) {
    if (!paused) PovratakUAplikaciju();
}

std::array<int, 2> Notifikacije::PomeraciDana(int danUNedelji) {
    // Friday and Saturday evenings at least two days ahead; on Thursday Saturday comes
    // first, then the Friday of next week.
    static constexpr std::array<std::array<int, 2>, 7> kTabela{{
        {5, 6},  // Sunday
        {4, 5},  // Monday
        {3, 4},  // Tuesday
        {2, 3},  // Wednesday
        {2, 8},  // Thursday
        {7, 8},  // Friday
        {6, 7},  // Saturday
    }};
    // The double remainder keeps the index within 0..6 for negative input too: -1 becomes (-1 + 7)
    // % 7 = 6, Saturday, and 7 becomes 0, Sunday.
    return kTabela[size_t(((danUNedelji % 7) + 7) % 7)];
}

int64_t Notifikacije::SekundeDoVeceri(std::chrono::system_clock::time_point sada, int pomeraj) {
    const std::time_t t = std::time_t(Sekunde(sada));
    std::tm lok{};
    localtime_r(&t, &lok);
    // The day may run past the end of the month; mktime normalises it. In a 30-day month, the 30th
    // plus 5 gives 35, which becomes the 5th of the next month.
    lok.tm_mday += pomeraj;
    lok.tm_hour = 21;
    lok.tm_min = 0;
    lok.tm_sec = 0;
    lok.tm_isdst = -1;  // whatever holds on the target day
    const std::time_t cilj = std::mktime(&lok);
    // At 18:30 with an offset of 2 this gives 2 * 86400 + 9000 = 181800 seconds, provided the
    // local clock does not change in between.
    return int64_t(cilj) - int64_t(t);
}

void Notifikacije::Zakazi_notifikacije() { Zakazi_Nedeljnu_Notifikaciju(); }

void Notifikacije::Zakazi_Nedeljnu_Notifikaciju() {
    // Works on a copy, because each drawn text is erased so that no entry is picked twice. The
    // catalogue list must hold at least three entries, or the range of the draw below is not
    // valid.
    std::vector<std::string> preostali(Spisak_Tekstova::niz_tekstova_za_notifikacije.begin(),
                                       Spisak_Tekstova::niz_tekstova_za_notifikacije.end());
    std::array<std::string, 3> izabrani;
    for (std::string& tekst : izabrani) {
        // Rebuilt on every pass because the list shrinks: ten texts give the ranges 0..9, 0..8 and
        // 0..7.
        std::uniform_int_distribution<size_t> d(0, preostali.size() - 1);
        const size_t i = d(slucajno);
        tekst = preostali[i];
        preostali.erase(preostali.begin() + std::ptrdiff_t(i));
    }

    // One reading of the clock serves the weekday and both evening delays. With separate readings
    // around midnight, the offsets could belong to one day and be counted from another.
    const auto sada = Sada();
    const std::time_t t = std::time_t(Sekunde(sada));
    std::tm lok{};
    localtime_r(&t, &lok);
    const std::array<int, 2> pomeraji = PomeraciDana(lok.tm_wday);

    ScheduleNotification(izabrani[0], 1, kDan, 1);
    // On a Monday at 10:00 the first offset is 4, so the delay is 4 * 86400 + 11 * 3600 = 385200
    // seconds, which is Friday at 21:00.
    ScheduleNotification(izabrani[1], 2, long(SekundeDoVeceri(sada, pomeraji[0])), 2);
    ScheduleNotification(izabrani[2], 3, long(SekundeDoVeceri(sada, pomeraji[1])), 3);
}

void Notifikacije::ScheduleNotification(const std::string& notifText, int /*notif_id_forImage*/,
                                        long secondsUntilNotif, int notifId_xml) {
    eng::DeviceServices& uredjaj = eng::Device::Get();
    // Android asks for the notification permission at run time from API 33 on. Without it the
    // method returns before logging or scheduling anything.
    const int api = uredjaj.ApiLevel();
    // An unknown version (0 or less) goes on, like one that needs no permission.
    if (api > 32 && !uredjaj.HasPermission(kDozvola)) return;

    eng::Log::Developer(eng::LogLevel::Error, std::string("NotificationTag, ScheduleNotification: ") + notifText +
                                                  " notifTitleText : " + kImeAplikacije + " t: " +
                                                  std::to_string(secondsUntilNotif));
    eng::LocalNotification n;
    n.id = notifId_xml;
    n.channel = kKanal;
    n.title = kImeAplikacije;
    n.text = notifText;
    // The delay becomes an absolute time here, counted from a new reading of the same replaceable
    // clock.
    n.fireTimeUtc = Sekunde(Sada()) + secondsUntilNotif;
    n.number = notifId_xml;
    n.bigText = true;
    // A failure is only logged, so the remaining reminders of the set are still attempted.
    if (eng::Status s = eng::Notifications::Get().Schedule(n); !s) eng::Log::Warning(s.error());
}

void Notifikacije::Otkazi_sve_notifikacije() { CancelAllNotif(); }

void Notifikacije::CancelAllNotif() {
    eng::Log::Developer(eng::LogLevel::Error, "NotificationTag, CancelAllNotif");
    eng::Notifications::Get().CancelAll();
}

void Notifikacije::CheckStatus(int id) {
    const auto stanja = eng::Notifications::Get().StatusAll();
    auto it = stanja.find(id);
    // An identifier missing from the answer and one reported as Unknown are treated alike: nothing
    // is logged.
    if (it == stanja.end() || it->second == eng::NotificationStatus::Unknown) return;
    eng::Log::Developer(eng::LogLevel::Error, "NotificationTag, sa ID: " + std::to_string(id) + ImeStanja(it->second));
}

void Notifikacije::CheckStatusForAllNotif() {
    // One query for all identifiers: each is looked up in the same answer.
    const auto stanja = eng::Notifications::Get().StatusAll();
    for (int id = 0; id <= kNajveciIdZaProveru; ++id) {
        auto it = stanja.find(id);
        if (it == stanja.end() || it->second == eng::NotificationStatus::Unknown) continue;
        eng::Log::Developer(eng::LogLevel::Error,
                            "NotificationTag, sa ID: " + std::to_string(id) + ImeStanja(it->second));
    }
}

// Returns the intent data of the notification that opened the application, or "no notification".
// It is more than a query: it also cancels all notifications on both paths.
std::string Notifikacije::GetInfoOfNotificationWhichOpenedTheApp() {
    std::string podaci = "no notification";
    if (auto n = eng::Notifications::Get().LastOpenedApp()) {
        eng::Log::Developer(eng::LogLevel::Error,
                            "NotificationTag - - - Last Received Notification APP NOT RUN : " + std::to_string(n->id) +
                                "\n" + "\n - - - Notification Number: " + std::to_string(n->number) +
                                "\n - - - Notification title: " + n->title + "\n - - - Notification text: " + n->text);
        eng::Log::Developer(eng::LogLevel::Error,
                            "NotificationTag CEO Intent Data: reminder " + std::to_string(n->id) + " : " + n->intentData);
        podaci = n->intentData;
    } else {
        eng::Log::Developer(eng::LogLevel::Error, "NotificationTag, no received notification found!!!");
    }
    // PovratakUAplikaciju relies on this call to clear the reminders; it discards the returned
    // text and does no cancelling of its own.
    CancelAllNotif();
    return podaci;
}

void Notifikacije::PovratakUAplikaciju() {
    eng::Log::Developer(eng::LogLevel::Error, "NotificationTag  VRACA SE ili ULAZU U IGRU");
    // The states are logged before the next call cancels everything, so the log shows the
    // reminders as they stood on return.
    CheckStatusForAllNotif();
    (void)GetInfoOfNotificationWhichOpenedTheApp();
}
