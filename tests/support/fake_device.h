// A recording device for component tests: every request is written down, permission
// answers and the picker's result are delivered later through Engine::Post, like the
// real device layer does.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "tests/support/recording_notifications.h"

// Plays the device for a component: the test sets the state the component is told about, and reads
// back the requests it made. The lists grow in call order. Permission answers, and picks when
// pickAnswer is set, return through Engine::Post, so an engine must exist by then. Install has to
// run before the component turns to the device.
class FakeDevice : public eng::DeviceServices {
public:
    int apiLevel = 33;
    std::set<std::string> held;                                   // permissions already granted
    std::map<std::string, eng::PermissionResult> answers;         // missing: Granted
    std::set<std::string> installed;
    bool network = true;
    std::string lastPicture;
    bool urlFails = false;
    int versionCode = 57;
    std::string versionName = "5.7";
    // nullptr: the picker stays open until a test answers `pendingPick`.
    const char* pickAnswer = nullptr;

    std::vector<std::string> requests;  // permissions asked for
    std::vector<std::string> urls;
    // Pairs in argument order: image and package for shares, file and folder for refreshed.
    std::vector<std::pair<std::string, std::string>> shares, refreshed;
    std::vector<std::string> albumCleanups;
    std::vector<std::string> wifi, background;
    int picks = 0;
    // Keeps only the latest open pick: another one replaces it, and the earlier callback is
    // dropped. It is not cleared when a test calls it.
    std::function<void(const std::string&)> pendingPick;

    int ApiLevel() override { return apiLevel; }
    bool HasPermission(const std::string& p) override { return held.count(p) != 0; }
    void RequestPermission(const std::string& p, std::function<void(eng::PermissionResult)> done) override {
        requests.push_back(p);
        auto it = answers.find(p);
        const eng::PermissionResult r = it == answers.end() ? eng::PermissionResult::Granted : it->second;
        // The grant shows in HasPermission at once, before the callback runs. A refusal does not
        // take away a permission already held.
        if (r == eng::PermissionResult::Granted) held.insert(p);
        // The result is captured by value, so changing `answers` after the request does not alter
        // this reply.
        eng::Engine::Get().Post([done, r] { done(r); });
    }
    bool IsPackageInstalled(const std::string& p) override { return installed.count(p) != 0; }
    bool IsNetworkAvailable() override { return network; }
    eng::Status OsveziGaleriju(const std::string& f, const std::string& folder) override {
        refreshed.emplace_back(f, folder);
        return {};
    }
    int RemoveAlbumLeftovers(const std::string& folder) override {
        albumCleanups.push_back(folder);
        // Nothing is deleted, so the count is always 0; tests look at albumCleanups instead.
        return 0;
    }
    std::string GetZadnjiFajl() override { return lastPicture; }
    void OpenWiFiSettings(const std::string& a) override { wifi.push_back(a); }
    void MoveAppToBackground(const std::string& r) override { background.push_back(r); }
    eng::Status OpenUrl(const std::string& u) override {
        // Noted before the failure is decided, so `urls` also holds the attempts that fail.
        urls.push_back(u);
        if (urlFails) return eng::Fail("no handler");
        return {};
    }
    void PickImage(const std::string&, const std::string&, std::function<void(const std::string&)> done) override {
        ++picks;
        if (pickAnswer) {
            // Copied into a string, since pickAnswer may point elsewhere by the time the posted
            // callback runs.
            std::string a = pickAnswer;
            eng::Engine::Get().Post([done, a] { done(a); });
        } else {
            pendingPick = std::move(done);
        }
    }
    void ShareImage(const std::string& p, const std::string& pkg) override { shares.emplace_back(p, pkg); }
    int VersionCode() override { return versionCode; }
    std::string VersionName() override { return versionName; }

    // Installs a fresh fake as the device and returns it (owned by the device layer).
    static FakeDevice* Install() {
        auto d = std::make_unique<FakeDevice>();
        // Taken before the move, which leaves `d` null.
        FakeDevice* raw = d.get();
        eng::Device::Install(std::move(d));
        RecordingNotifications::Install();
        return raw;
    }
};
