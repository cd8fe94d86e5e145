// VersionController: reads the installed version at start and records the version of
// the first start once.
#include "settings/version_controller.h"

#include "platform/base/log.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs.h"

namespace {
constexpr const char* kStartVersion = "start_version";
}

void VersionController::OnCreate() {
    CURRENT_VERSION = GetCurrentVersion();
    if (CURRENT_VERSION <= 0) {
        // Without a readable version nothing is recorded; a later start records it.
        eng::Log::Error("VersionController: the installed version code could not be read");
        return;
    }
    SetVersionStarted();
}

int VersionController::GetCurrentVersion() { return eng::Device::Get().VersionCode(); }

std::string VersionController::GetCurrentVersionName() { return eng::Device::Get().VersionName(); }

int VersionController::GetStartVersion() { return eng::Prefs::GetInt(kStartVersion, 0); }

bool VersionController::IsStartVersionAfterInclude(int compareVersion) { return GetStartVersion() >= compareVersion; }

bool VersionController::IsStartVersionBeforeExclude(int compareVersion) { return GetStartVersion() < compareVersion; }

bool VersionController::IsLatestVersion() { return CURRENT_VERSION == GetStartVersion(); }

void VersionController::LogujZaTest() { eng::Log::Info("<color=red>LOGUJ ZA TEST</color>"); }

void VersionController::SetVersionStarted() {
    if (eng::Prefs::HasKey(kStartVersion)) return;
    FIRST_ENTER = true;
    eng::Prefs::SetInt(kStartVersion, CURRENT_VERSION);
}
