// Device services: runtime permissions and the API level, installed packages, network,
// the device photo gallery, the image picker, the share sheet, the URL opener, moving to
// the background, version code and name. On this desktop build they are real: a device
// profile file sets what a phone would decide (API level, installed packages, permission
// answers, cameras), the picture album is a folder under the XDG pictures folder, and
// external programs (xdg-open, zenity) are started with argument vectors, never a shell.
//
// Answers that arrive later (permission results, picker results) are queued with
// Engine::Post and delivered between frames on the logic thread.
#pragma once

#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace eng {

enum class PermissionAnswer { Grant, Deny, DenyDontAskAgain };
enum class PermissionResult { Granted, Denied, DeniedDontAskAgain };

struct CameraSpec {
    std::string name;
    bool frontFacing = false;
    std::vector<std::pair<int, int>> sizes;  // offered frame sizes (width, height)
    int rotation = 90;          // degrees the picture is turned, as a phone reports it
    bool tinyFrames = false;    // never delivers frames taller than 50 pixels
    bool failsToOpen = false;
    std::string source = "synthetic";  // "synthetic", "v4l2:/dev/videoN", "image:PATH"
};

// The device profile: a small "key = value" file; see docs/device-profile.md.
struct DeviceProfile {
    int apiLevel = 33;
    std::set<std::string> installedPackages;
    std::map<std::string, PermissionAnswer> permissions;  // missing: granted
    std::optional<bool> networkAvailable;                 // missing: asked of the system
    // The network is off until this many seconds of the application's clock, then on.
    std::optional<double> networkOnAfter;
    // Local date and time at the start of the run (seconds since 1970); missing: the real one.
    std::optional<int64_t> clockStart;
    // Whether the first start asks the user's age and shows the consent form; missing:
    // yes in a window, no in an unattended (headless) run.
    std::optional<bool> firstStartQuestions;
    std::optional<std::vector<CameraSpec>> cameras;       // missing: the --camera choice
    int versionCode = 0;          // 0: the build's
    std::string versionName;      // "": the build's
    std::string lastPicture;      // overrides the newest-picture search when set

    static Result<DeviceProfile> Parse(const std::string& text);
    static Result<DeviceProfile> LoadFile(const std::string& path);
};

// Desktop realisation; one instance, reached through the static Device functions.
class DeviceServices {
public:
    virtual ~DeviceServices() = default;
    virtual int ApiLevel() = 0;
    virtual bool HasPermission(const std::string& permission) = 0;
    // The answer is delivered later (between frames) through `done`.
    virtual void RequestPermission(const std::string& permission,
                                   std::function<void(PermissionResult)> done) = 0;
    virtual bool IsPackageInstalled(const std::string& package) = 0;
    virtual bool IsNetworkAvailable() = 0;
    // Copies the picture into album `folderName` under the pictures folder; a file of
    // the same name with the same content is left as it is (no second copy); a different
    // file of that name is never overwritten (the copy gets a new name).
    virtual Status OsveziGaleriju(const std::string& filePath, const std::string& folderName) = 0;
    // Removes what an interrupted copy into album `folderName` left behind (only the
    // temporaries of our own writes); returns how many.
    virtual int RemoveAlbumLeftovers(const std::string& folderName) {
        (void)folderName;
        return 0;
    }
    // Newest image file in the pictures folder tree, or "".
    virtual std::string GetZadnjiFajl() = 0;
    virtual void OpenWiFiSettings(const std::string& arg) = 0;
    virtual void MoveAppToBackground(const std::string& reason) = 0;
    // Opens an address with the desktop's handler; an error when nothing handles it.
    virtual Status OpenUrl(const std::string& url) = 0;
    // Opens the image picker; `done` gets the chosen path or "" on cancel (later).
    virtual void PickImage(const std::string& title, const std::string& mime,
                           std::function<void(const std::string&)> done) = 0;
    virtual void ShareImage(const std::string& path, const std::string& package) = 0;
    virtual int VersionCode() = 0;
    virtual std::string VersionName() = 0;
};

class Device {
public:
    // Get without an Install first is a programming error: it logs and stops the program.
    static DeviceServices& Get();
    static void Install(std::unique_ptr<DeviceServices> services);
    static bool Installed();
};

// Options of the desktop device.
struct DesktopDeviceOptions {
    DeviceProfile profile;
    bool headless = false;          // picker answered by the script; shares logged to a file
    // Headless mode writes share-requests.log and url-requests.log here;
    // "" = Files::PersistentDataPath().
    std::string dataDir;
    std::string picturesDir;        // "" = Files::PicturesDir()
    // Seconds of the application's clock (for the profile's network_on_after).
    std::function<double()> clock;
    // Runs on the logic thread after MoveAppToBackground paused the engine (the window
    // frontend minimises its window here).
    std::function<void()> onMoveToBackground;
};
std::unique_ptr<DeviceServices> MakeDesktopDevice(DesktopDeviceOptions options);

// The title the picker shows ("Choose a picture" when the caller gives none).
std::string PickerTitle(const std::string& title);
// The desktop picker's command: titled, opening in `folder` (the user's pictures folder),
// filtered to the picture types the application reads when `mime` asks for images.
std::vector<std::string> ImagePickerArguments(const std::string& title, const std::string& mime,
                                              const std::string& folder);

// Headless scripts answer an open image picker through this (false: none is open).
bool AnswerPendingPicker(const std::string& pathOrEmpty);
bool PickerOpen();

}  // namespace eng
