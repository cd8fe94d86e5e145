// Local notifications on the desktop: transient timers of the user's service manager, or
// a plain record in DATA/notifications.log where there is none.
#include "platform/device/notifications.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/base/log.h"
#include "platform/device/spawn.h"
#include "platform/files/files.h"

namespace eng {

namespace {

// The function-local static is built on first use, so installing works even during static
// initialisation of another source file. Install, Get and Installed all go through this one slot.
std::unique_ptr<NotificationService>& Installed_() {
    static std::unique_ptr<NotificationService> s;
    return s;
}

// Turns epoch seconds into text in UTC or the local zone. The _r calls fill the local tm rather
// than a shared static one. A result that is empty or does not fit the 64 bytes, terminator
// included, comes back as "?".
std::string Format(int64_t t, bool utc, const char* fmt) {
    std::time_t tt = std::time_t(t);
    std::tm tm{};
    if (utc) gmtime_r(&tt, &tm);
    else localtime_r(&tt, &tm);
    char buf[64];
    if (std::strftime(buf, sizeof buf, fmt, &tm) == 0) return "?";
    return buf;
}

// Double quotes and backslashes escaped, line breaks as \n: one record per line.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else if (c == '\r') continue;
        else out += c;
    }
    return out + "\"";
}

// Works in one of two modes, settled by the first UseSystem call and kept for the object's life:
// reminders become systemd user timers that run notify-send, or they are only written to the log.
// Schedule, CancelAll and StatusAll each ask UseSystem first, because it also fills in the program
// paths they run.
class DesktopNotifications : public NotificationService {
public:
    explicit DesktopNotifications(DesktopNotificationOptions o) : opt_(std::move(o)) {}

    void RegisterChannel(const NotificationChannel& c) override {
        // A desktop has no channels; the record keeps what a phone would register.
        Record("channel " + c.id + " " + Quoted(c.name) + ": " + c.description);
    }

    Status Schedule(const LocalNotification& n) override {
        const std::string when = SystemdCalendarUtc(n.fireTimeUtc) + " (local " +
                                 Format(n.fireTimeUtc, false, "%Y-%m-%d %H:%M:%S %Z") + ")";
        const std::string what = "id=" + std::to_string(n.id) + " at " + when + " channel=" + n.channel +
                                 " number=" + std::to_string(n.number) + " title=" + Quoted(n.title) +
                                 " text=" + Quoted(n.text);
        // Stored before the mode is known; a repeated id replaces the earlier entry. StatusAll
        // reads this map only in record-only mode.
        pending_[n.id] = n;
        if (!UseSystem()) {
            Record("schedule " + what + " (recorded only: " + WhyNoSystem() + ")");
            return Status::Ok();
        }
        // The unit name depends only on the prefix and id, so a later call can find it again:
        // prefix "app-" and id 7 give app-7.timer and app-7.service.
        const std::string unit = opt_.unitPrefix + std::to_string(n.id);
        // Frees the name before reuse. A delivered reminder's service is still active because of
        // RemainAfterExit, and systemd-run refuses a unit name that is still loaded.
        StopUnits({unit + ".timer", unit + ".service"});
        // The first "--" ends systemd-run's options and the second ends notify-send's, so a title
        // starting with "-" is still taken as text. AccuracySec narrows systemd's default
        // one-minute firing window.
        std::vector<std::string> argv = {
            systemdRun_, "--user", "--quiet", "--unit=" + unit,
            "--description=" + opt_.appName + " reminder " + std::to_string(n.id),
            "--on-calendar=" + SystemdCalendarUtc(n.fireTimeUtc),
            "--timer-property=AccuracySec=1s",
            // The service stays "active (exited)" after it showed the notification, which
            // is how the status query tells a delivered reminder from a scheduled one.
            "--property=RemainAfterExit=yes",
            "--", notifySend_, "--app-name=" + opt_.appName, "--icon=" + opt_.iconName, "--", n.title,
            n.text};
        auto r = device_detail::RunAndCapture(argv);
        if (!r || r.value().exitCode != 0) {
            const std::string why = !r ? r.error() : "systemd-run exited with " + std::to_string(r.value().exitCode);
            Record("schedule " + what + " (recorded only: " + why + ")");
            return Fail("Notifications: cannot schedule reminder " + std::to_string(n.id) + ": " + why);
        }
        Record("schedule " + what + " (timer " + unit + ".timer)");
        return Status::Ok();
    }

    void CancelAll() override {
        pending_.clear();
        if (!UseSystem()) {
            Record("cancel all (recorded only: " + WhyNoSystem() + ")");
            return;
        }
        // systemctl matches the patterns against our loaded units itself.
        StopUnits({opt_.unitPrefix + "*.timer", opt_.unitPrefix + "*.service"});
        Record("cancel all");
    }

    // With systemd the answer comes from the loaded units, not from pending_, so reminders
    // scheduled by an earlier run are found too.
    std::map<int, NotificationStatus> StatusAll() override {
        std::map<int, NotificationStatus> out;
        if (!UseSystem()) {
            const int64_t now = int64_t(std::time(nullptr));
            // Nothing is shown in this mode, so a reminder whose time has come is left out rather
            // than reported as delivered.
            for (const auto& [id, n] : pending_)
                if (n.fireTimeUtc > now) out[id] = NotificationStatus::Scheduled;
            return out;
        }
        // The flags keep the output parseable: no bullets, header or footer, and no shortened unit
        // names. --all adds inactive units.
        auto r = device_detail::RunAndCapture({systemctl_, "--user", "list-units", "--all", "--plain",
                                               "--no-legend", "--full", opt_.unitPrefix + "*"});
        // A failed query gives an empty map, the same as having no reminders.
        if (!r || r.value().exitCode != 0) return out;
        std::istringstream lines(r.value().stdoutText);
        std::string line;
        std::map<int, bool> timerWaiting, serviceActive;
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            std::string unit, load, active, sub;
            if (!(f >> unit >> load >> active >> sub)) continue;
            if (unit.rfind(opt_.unitPrefix, 0) != 0) continue;
            const std::string rest = unit.substr(opt_.unitPrefix.size());
            // With prefix "app-", "app-12.timer" leaves "12.timer": dot is 2, id goes 0, 1, 12,
            // and kind is "timer".
            const size_t dot = rest.find('.');
            if (dot == std::string::npos || dot == 0) continue;
            int id = 0;
            bool digits = true;
            for (size_t i = 0; i < dot; ++i) {
                // The limit is tested before multiplying, so id can reach at most 100000 * 10 + 9
                // = 1000009 and never overflows an int.
                if (rest[i] < '0' || rest[i] > '9' || id > 100000) { digits = false; break; }
                id = id * 10 + (rest[i] - '0');
            }
            if (!digits) continue;
            const std::string kind = rest.substr(dot + 1);
            if (kind == "timer") timerWaiting[id] = active == "active" && sub != "elapsed";
            else if (kind == "service") serviceActive[id] = active == "active";
        }
        // Services go first so that Delivered wins when the timer of the same id also counts as
        // waiting.
        for (const auto& [id, on] : serviceActive)
            if (on) out[id] = NotificationStatus::Delivered;
        for (const auto& [id, waiting] : timerWaiting)
            if (waiting && !out.count(id)) out[id] = NotificationStatus::Scheduled;
        return out;
    }

    // A desktop notification shown by notify-send cannot open the application.
    std::optional<LocalNotification> LastOpenedApp() override { return std::nullopt; }

private:
    bool UseSystem() {
        if (checked_) return useSystem_;
        checked_ = true;
        // Headless runs start no programs and leave why_ empty, which is why WhyNoSystem tests the
        // option itself.
        if (opt_.headless) return useSystem_ = false;
        systemdRun_ = device_detail::FindProgram("systemd-run");
        systemctl_ = device_detail::FindProgram("systemctl");
        notifySend_ = device_detail::FindProgram("notify-send");
        if (systemdRun_.empty() || systemctl_.empty()) {
            why_ = "no user service manager (systemd-run or systemctl not installed)";
        } else if (notifySend_.empty()) {
            why_ = "notify-send is not installed";
        } else {
            // The user manager answers only in a real login session.
            auto r = device_detail::RunAndCapture({systemctl_, "--user", "show-environment"});
            if (!r || r.value().exitCode != 0) why_ = "no user service manager is running";
        }
        // An empty why_ is the sign that every probe passed.
        useSystem_ = why_.empty();
        if (!useSystem_) Log::Warning("Notifications: " + why_ + "; reminders are recorded in notifications.log only");
        return useSystem_;
    }

    std::string WhyNoSystem() const { return opt_.headless ? "headless run" : why_; }

    // Stops first, then clears any failed state that would keep a unit loaded. Results are ignored
    // because stopping a unit that does not exist fails, as on the first scheduling of an id.
    void StopUnits(const std::vector<std::string>& units) {
        std::vector<std::string> stop = {systemctl_, "--user", "--quiet", "stop"};
        std::vector<std::string> reset = {systemctl_, "--user", "--quiet", "reset-failed"};
        stop.insert(stop.end(), units.begin(), units.end());
        reset.insert(reset.end(), units.begin(), units.end());
        (void)device_detail::RunAndCapture(stop);
        (void)device_detail::RunAndCapture(reset);
    }

    // A failed write only logs a warning, so it does not change what Schedule returns.
    void Record(const std::string& line) {
        const std::string dir = opt_.dataDir.empty() ? Files::PersistentDataPath() : opt_.dataDir;
        const std::string full = Format(int64_t(std::time(nullptr)), false, "%Y-%m-%d %H:%M:%S") + " " + line;
        if (Status s = device_detail::AppendLine(dir, "notifications.log", full); !s)
            Log::Warning("Notifications: " + s.error());
    }

    DesktopNotificationOptions opt_;
    std::map<int, LocalNotification> pending_;
    bool checked_ = false, useSystem_ = false;
    std::string why_, systemdRun_, systemctl_, notifySend_;
};

}  // namespace

// The reference stays valid only until the next Install, which destroys the previous service.
NotificationService& Notifications::Get() {
    if (!Installed_()) {
        std::fprintf(stderr, "velmora: Notifications::Get() before Notifications::Install()\n");
        std::abort();
    }
    return *Installed_();
}

void Notifications::Install(std::unique_ptr<NotificationService> service) { Installed_() = std::move(service); }

bool Notifications::Installed() { return Installed_() != nullptr; }

std::unique_ptr<NotificationService> MakeDesktopNotifications(DesktopNotificationOptions options) {
    return std::make_unique<DesktopNotifications>(std::move(options));
}

// The explicit UTC suffix stops systemd from reading the time in the local zone: 86400 gives
// "1970-01-02 00:00:00 UTC".
std::string SystemdCalendarUtc(int64_t epochSeconds) {
    return Format(epochSeconds, true, "%Y-%m-%d %H:%M:%S UTC");
}

}  // namespace eng
