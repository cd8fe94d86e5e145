// MiscellaneousHelper: the device bridge. One long-lived component whose static
// operations front the device services (image picker, share sheet, device gallery,
// installed packages, network, URL opener, Wi-Fi settings, moving to the background,
// runtime permissions) reached through eng::Device::Get().
#pragma once

#include <functional>
#include <string>

#include "platform/engine/object.h"

class MiscellaneousHelper : public eng::Component {
public:
    static inline MiscellaneousHelper* _instance = nullptr;

    ~MiscellaneousHelper() override;
    void OnCreate() override;  // singleton; hands the device library the activity

    // Hands the device library the current activity (the desktop has none: a log line).
    static void SetMyActivity(const std::string& activity);

    // The picker's title in the current language (the texts live above this folder, so
    // the scene gives it); empty or unset: the device's own title.
    std::function<std::string()> naslov_biraca;

    // Gallery picker for one image; a non-empty path goes to the hub's ZapamtiPutanju.
    static void OdaberiSliku();
    // Share sheet with one file; "default_share" opens the chooser, "" sets no target.
    static void Share_Image(const std::string& imagePath, const std::string& packageName);
    // Puts the picture into the device gallery's album `folderName`.
    static void OsveziGaleriju(const std::string& filePath, const std::string& folderName);
    static bool IsPackageInstalled(const std::string& name);
    static bool HasNetworkConnection();
    // The last picture of the device gallery (or ""), also stored under
    // "putanja_do_zadnje_slike".
    static std::string GetZadnjiFajlSrediIPosaljiPoruku();
    // Opens an address; a failure is logged, never passed on.
    static void OpenURL(const std::string& url);
    static void OpenSettingsWifi();
    static void MoveAppToBackground(const std::string& reason);

    using PermissionHandler = std::function<void(const std::string&)>;
    // A held permission runs `permissionGranted("")` at once; otherwise the permission is
    // requested and the handler of the outcome runs with "" (a missing handler: nothing).
    static void CheckAndRequestPermission(const std::string& permission, PermissionHandler permissionGranted,
                                          PermissionHandler permissionDenied = {},
                                          PermissionHandler permissionDeniedAndDontAskAgain = {});
};
