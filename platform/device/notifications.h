// Local notifications: reminders that the system shows at a set time, also after the
// application has ended.
//
// On the desktop each reminder is a transient timer of the user's service manager
// ("velmora-reminder-N.timer", started with systemd-run, never through a shell) whose
// service shows a desktop notification with notify-send; a reminder with the same
// identifier replaces the earlier one. Where there is no user service manager (a
// container, CI) or the run is headless, nothing is handed to the system: every schedule
// and cancel is written to DATA/notifications.log instead, and the status queries answer
// from what this run scheduled.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/result.h"

namespace eng {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
};

struct LocalNotification {
    int id = 0;                 // explicit identifier; the same id replaces the earlier one
    std::string channel;
    std::string title;
    std::string text;
    int64_t fireTimeUtc = 0;    // seconds since the epoch
    int number = 0;             // badge number (kept in the log; desktops show no badge)
    bool bigText = true;
    std::string intentData;     // handed back when the notification opens the application
};

enum class NotificationStatus { Unknown, Scheduled, Delivered };

class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    virtual Status Schedule(const LocalNotification& n) = 0;
    // Cancels every scheduled and every shown notification of the application.
    virtual void CancelAll() = 0;
    // The state of every identifier the system knows about; missing ids are Unknown.
    virtual std::map<int, NotificationStatus> StatusAll() = 0;
    // The notification whose click last opened the application, if any.
    virtual std::optional<LocalNotification> LastOpenedApp() = 0;
};

class Notifications {
public:
    // Stops the program when nothing is installed: every run and test installs one.
    static NotificationService& Get();
    static void Install(std::unique_ptr<NotificationService> service);
    static bool Installed();
};

struct DesktopNotificationOptions {
    std::string dataDir;           // notifications.log goes here
    bool headless = false;         // headless: the log only, never the system
    std::string appName = "Velmora";
    std::string iconName = "velmora";
    // Which transient units belong to us: "<unitPrefix>N.timer" / ".service".
    std::string unitPrefix = "velmora-reminder-";
};
std::unique_ptr<NotificationService> MakeDesktopNotifications(DesktopNotificationOptions options);

// The calendar time systemd-run takes for a moment: "YYYY-MM-DD HH:MM:SS UTC".
std::string SystemdCalendarUtc(int64_t epochSeconds);

}  // namespace eng
