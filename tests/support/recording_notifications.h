// A notification service for component tests: keeps what is pending, like a phone's
// notification manager (the same identifier replaces the earlier one), and counts calls.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/device/notifications.h"

class RecordingNotifications : public eng::NotificationService {
public:
    std::vector<eng::NotificationChannel> channels;
    std::map<int, eng::LocalNotification> pending;
    std::vector<eng::LocalNotification> scheduled;  // every Schedule call, in order
    int cancels = 0;
    std::map<int, eng::NotificationStatus> status;  // extra answers for StatusAll
    std::optional<eng::LocalNotification> openedApp;

    void RegisterChannel(const eng::NotificationChannel& c) override { channels.push_back(c); }
    eng::Status Schedule(const eng::LocalNotification& n) override {
        scheduled.push_back(n);
        pending[n.id] = n;
        return eng::Status::Ok();
    }
    void CancelAll() override {
        ++cancels;
        pending.clear();
    }
    std::map<int, eng::NotificationStatus> StatusAll() override {
        auto out = status;
        for (const auto& [id, n] : pending) out.emplace(id, eng::NotificationStatus::Scheduled);
        return out;
    }
    std::optional<eng::LocalNotification> LastOpenedApp() override { return openedApp; }

    static RecordingNotifications* Install() {
        auto n = std::make_unique<RecordingNotifications>();
        RecordingNotifications* raw = n.get();
        eng::Notifications::Install(std::move(n));
        return raw;
    }
};
