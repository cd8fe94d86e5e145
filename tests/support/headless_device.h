// The desktop device and the reminders as a headless run has them: nothing is started,
// shares, addresses and reminders are only recorded in `dataDir`, the album is
// `picturesDir`.
#pragma once

#include <memory>
#include <string>

#include "platform/device/device.h"
#include "platform/device/notifications.h"

namespace testsupport {

inline void InstallHeadlessDevice(const std::string& dataDir, const std::string& picturesDir,
                                  eng::DeviceProfile profile = {}) {
    eng::DesktopDeviceOptions d;
    d.headless = true;
    d.dataDir = dataDir;
    d.picturesDir = picturesDir;
    d.profile = std::move(profile);
    eng::Device::Install(eng::MakeDesktopDevice(d));
    eng::Notifications::Install(eng::MakeDesktopNotifications({dataDir, true}));
}

}  // namespace testsupport
