// Sharing a picture on a desktop: the application's own share sheet offers what a desktop
// can do with a file — copy the picture to the clipboard, attach it to an e-mail, show it
// in the file manager, open it with another application — and only what the programs on
// this computer can do (wl-copy on Wayland or xclip on X11, xdg-email, the file manager's
// D-Bus interface or xdg-open, the desktop portal or xdg-open). Every program is started
// with an argument vector, never a shell. Headless runs start nothing: the chosen action
// is written to DATA/share-requests.log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace eng {

enum class ShareAction { CopyImage, Email, ShowInFolder, OpenWith };

// The name written to share-requests.log ("copy-image", "email", "show-in-folder", "open-with").
const char* ShareActionName(ShareAction action);

struct DesktopShareOptions {
    bool headless = false;
    std::string dataDir;  // share-requests.log goes here (headless)
};

class DesktopShare {
public:
    explicit DesktopShare(DesktopShareOptions options) : opt_(std::move(options)) {}
    // What this desktop can do, in the sheet's order.
    std::vector<ShareAction> Available() const;
    // Starts the action for the picture; the programs run on their own (a D-Bus call that
    // may wait for its service runs on a thread of its own and logs its outcome).
    Status Perform(ShareAction action, const std::string& path) const;

private:
    DesktopShareOptions opt_;
};

// The desktop sharing of this run: set once at start (headless runs only record);
// until then nothing is started.
void ConfigureDesktopShare(DesktopShareOptions options);
const DesktopShare& DesktopSharing();

// The sheet that "share without a target" opens. The scene registers a function that
// shows it (true when shown); without one the device falls back to the default viewer.
void SetShareSheet(std::function<bool(const std::string& path)> show);
bool ShowShareSheet(const std::string& path);

// "file://" + the absolute path, percent-encoded as a URI.
std::string FileUri(const std::string& absolutePath);

}  // namespace eng
