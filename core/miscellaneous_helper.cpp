// MiscellaneousHelper: the device bridge over eng::Device. Answers that come later
// (picker, permissions) arrive between frames on the logic thread.
#include "core/miscellaneous_helper.h"

#include "core/komunikacija.h"
#include "platform/base/log.h"
#include "platform/device/device.h"
#include "platform/engine/scene.h"
#include "platform/prefs/prefs.h"

// Clears the shared pointer only when it still points at this object. A duplicate that OnCreate
// turned away is destroyed too, and without the test its end would wipe the pointer to the
// surviving instance.
MiscellaneousHelper::~MiscellaneousHelper() {
    if (_instance == this) _instance = nullptr;
}

void MiscellaneousHelper::OnCreate() {
    if (!TakeSingleInstance(_instance, "MiscellaneousHelper: a second instance destroys its own object")) return;
    SetMyActivity("VelmoraActivity");
}

void MiscellaneousHelper::SetMyActivity(const std::string& activity) {
    // The desktop device library needs no activity; it is only recorded.
    eng::Log::Info("MiscellaneousHelper: SetMyActivity(" + activity + ") - desktop device, nothing to hand over");
}

// The title is worked out before the picker opens; with no instance or no title function it is an
// empty string. The callback captures nothing and looks up the hub only when the answer arrives.
void MiscellaneousHelper::OdaberiSliku() {
    const std::string naslov = _instance && _instance->naslov_biraca ? _instance->naslov_biraca() : std::string();
    eng::Device::Get().PickImage(naslov, "image/*", [](const std::string& path) {
        if (path.empty()) return;  // cancelled: the hub's back check deals with it
        // Tested here and not before the picker opens, because the hub may have come or gone while
        // the user was choosing. Without a hub the picked path is logged and dropped.
        if (!Komunikacija::Sistem) {
            eng::Log::Error("MiscellaneousHelper: picked " + path + " but there is no Komunikacija");
            return;
        }
        Komunikacija::Sistem->ZapamtiPutanju(path);
    });
}

void MiscellaneousHelper::Share_Image(const std::string& imagePath, const std::string& packageName) {
    eng::Device::Get().ShareImage(imagePath, packageName);
}

void MiscellaneousHelper::OsveziGaleriju(const std::string& filePath, const std::string& folderName) {
    eng::Status st = eng::Device::Get().OsveziGaleriju(filePath, folderName);
    // A failed copy returns before the refresh below, so the stored last-picture path keeps its
    // earlier value.
    if (!st) {
        eng::Log::Error("MiscellaneousHelper: OsveziGaleriju " + filePath + " failed: " + st.error());
        return;
    }
    // The device gallery's newest picture is now this one: the stored last-picture path
    // (the gallery button's thumbnail) follows at once, not one capture later.
    GetZadnjiFajlSrediIPosaljiPoruku();
}

bool MiscellaneousHelper::IsPackageInstalled(const std::string& name) {
    return eng::Device::Get().IsPackageInstalled(name);
}

bool MiscellaneousHelper::HasNetworkConnection() {
    const bool ima = eng::Device::Get().IsNetworkAvailable();
    eng::Log::Developer(eng::LogLevel::Error,
                        std::string("HAS NETWORK CONNECTION - ANDROID : ") + (ima ? "True" : "False"));
    return ima;
}

std::string MiscellaneousHelper::GetZadnjiFajlSrediIPosaljiPoruku() {
    std::string putanja = eng::Device::Get().GetZadnjiFajl();
    // Stored without a test for empty: when the device reports no picture, the earlier path is
    // overwritten with "".
    eng::Prefs::SetString("putanja_do_zadnje_slike", putanja);
    return putanja;
}

void MiscellaneousHelper::OpenURL(const std::string& url) {
    eng::Status st = eng::Device::Get().OpenUrl(url);
    if (!st) eng::Log::Developer(eng::LogLevel::Error, "URL: " + url + ", cought an error!");
}

void MiscellaneousHelper::OpenSettingsWifi() { eng::Device::Get().OpenWiFiSettings("AAAA"); }

void MiscellaneousHelper::MoveAppToBackground(const std::string& reason) {
    eng::Device::Get().MoveAppToBackground(reason);
}

// The outcome can arrive in two orders. A permission already held runs its handler before this
// call returns, while a requested one answers later, so callers must not count on code after the
// call running first.
void MiscellaneousHelper::CheckAndRequestPermission(const std::string& permission, PermissionHandler permissionGranted,
                                                    PermissionHandler permissionDenied,
                                                    PermissionHandler permissionDeniedAndDontAskAgain) {
    eng::DeviceServices& d = eng::Device::Get();
    if (d.HasPermission(permission)) {
        if (permissionGranted) permissionGranted("");
        return;
    }
    // The handlers move into the callback because the parameters are gone by the time the answer
    // comes. Moving permissionGranted is fine here, since the branch that calls it has already
    // returned.
    d.RequestPermission(permission, [permission, granted = std::move(permissionGranted),
                                     denied = std::move(permissionDenied),
                                     never = std::move(permissionDeniedAndDontAskAgain)](eng::PermissionResult r) {
        // Points at one of the callback's own captures, or stays null for a result outside the
        // three cases. The test before the call covers that and also an empty handler, which would
        // throw if called.
        const PermissionHandler* h = nullptr;
        switch (r) {
            case eng::PermissionResult::Granted: h = &granted; break;
            case eng::PermissionResult::Denied: h = &denied; break;
            case eng::PermissionResult::DeniedDontAskAgain: h = &never; break;
        }
        if (r != eng::PermissionResult::Granted) eng::Log::Info("MiscellaneousHelper: " + permission + " refused");
        if (h && *h) (*h)("");
    });
}
