// The desktop's share actions and the hook of the application's share sheet.
#include "platform/device/desktop_share.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/base/log.h"
#include "platform/device/spawn.h"
#include "platform/files/files.h"

namespace eng {

namespace {

// Empty until SetShareSheet fills it, which ShowShareSheet takes as "not shown".
std::function<bool(const std::string&)>& Sheet() {
    static std::function<bool(const std::string&)> f;
    return f;
}

bool Has(const std::string& program) { return !device_detail::FindProgram(program).empty(); }

// A variable that is set but empty counts as missing.
bool Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Resolves against the working directory and tidies the text only, so "/a/b/../c.png" becomes
// "/a/c.png" without looking at symbolic links. On an error the path is returned as given.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// A GVariant string literal: single quotes, with quotes and backslashes escaped.
std::string VariantString(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        // For example, it's becomes 'it\'s'. Unescaped, the quote would end the literal early.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// Runs a D-Bus call through gdbus on a thread of its own; when it fails, `fallback` is
// started instead. Either way the outcome is logged.
void CallOrFallBack(std::vector<std::string> call, std::vector<std::string> fallback, std::string what) {
    // The D-Bus call can block, so the caller does not wait for it. The thread is detached and
    // owns its strings, as it may outlive the caller's.
    std::thread([call = std::move(call), fallback = std::move(fallback), what = std::move(what)] {
        auto r = device_detail::RunAndCapture(call);
        // A program that could not be run and one that exited with an error both lead to the
        // fallback.
        if (r && r.value().exitCode == 0) {
            Log::Info("Share: " + what + " through D-Bus");
            return;
        }
        if (fallback.empty()) {
            Log::Warning("Share: " + what + " failed and nothing else can do it");
            return;
        }
        if (Status s = device_detail::SpawnDetached(fallback); !s) Log::Warning("Share: " + what + ": " + s.error());
        else Log::Info("Share: " + what + " with " + fallback[0]);
    }).detach();
}

}  // namespace

const char* ShareActionName(ShareAction action) {
    switch (action) {
        case ShareAction::CopyImage: return "copy-image";
        case ShareAction::Email: return "email";
        case ShareAction::ShowInFolder: return "show-in-folder";
        case ShareAction::OpenWith: return "open-with";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

std::string FileUri(const std::string& absolutePath) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out = "file://";
    // Unsigned, so that bytes above 127 give valid indexes into `kHex`. A space (0x20) becomes
    // "%20", and a two-byte letter such as C4 8D becomes "%C4%8D". Slashes stay, so the path keeps
    // its structure.
    for (unsigned char c : absolutePath) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) out += char(c);
        else out += '%', out += kHex[c >> 4], out += kHex[c & 15];
    }
    return out;
}

std::vector<ShareAction> DesktopShare::Available() const {
    // All four are offered whatever is installed, because a headless Perform only records the
    // choice.
    if (opt_.headless) return {ShareAction::CopyImage, ShareAction::Email, ShareAction::ShowInFolder, ShareAction::OpenWith};
    std::vector<ShareAction> out;
    // Both halves are needed: a clipboard tool is of no use without a session of its kind to talk
    // to.
    if ((Env("WAYLAND_DISPLAY") && Has("wl-copy")) || (Env("DISPLAY") && Has("xclip")))
        out.push_back(ShareAction::CopyImage);
    if (Has("xdg-email")) out.push_back(ShareAction::Email);
    if (Has("gdbus") || Has("xdg-open")) out.push_back(ShareAction::ShowInFolder);
    if (Has("gdbus") || Has("xdg-open")) out.push_back(ShareAction::OpenWith);
    return out;
}

Status DesktopShare::Perform(ShareAction action, const std::string& path) const {
    const std::string abs = Absolute(path);
    // Returns before the check that the picture exists, so a request for a missing file is
    // recorded as well.
    if (opt_.headless) {
        const std::string dir = opt_.dataDir.empty() ? Files::PersistentDataPath() : opt_.dataDir;
        std::string field;
        // The log line is path, tab, action. A tab or line break in the path would break that
        // shape, so it becomes a space.
        for (char c : abs) field += (c == '\t' || c == '\n') ? ' ' : c;
        return device_detail::AppendLine(dir, "share-requests.log", field + "\t" + ShareActionName(action));
    }
    // Checked up front, because a detached program has no way to report a missing file to the
    // caller.
    if (!Files::FileExists(abs)) return Fail("Share: no picture at " + abs);
    switch (action) {
        case ShareAction::CopyImage:
            // Both tools stay in the background and serve the clipboard until it changes.
            if (Env("WAYLAND_DISPLAY") && Has("wl-copy"))
                return device_detail::SpawnDetached({"wl-copy", "--type", "image/png"}, abs);
            if (Env("DISPLAY") && Has("xclip"))
                return device_detail::SpawnDetached({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", abs});
            return Fail("Share: no clipboard tool (wl-copy or xclip) is installed");
        case ShareAction::Email:
            return device_detail::SpawnDetached({"xdg-email", "--attach", abs});
        case ShareAction::ShowInFolder: {
            std::vector<std::string> folder;
            // The fallback opens only the containing folder, whereas the D-Bus call names the
            // picture itself. It stays empty without xdg-open.
            if (Has("xdg-open")) folder = {"xdg-open", std::filesystem::path(abs).parent_path().string()};
            // Without gdbus, xdg-open is started directly, and the caller gets its start error
            // instead of just a log line.
            if (!Has("gdbus")) {
                if (folder.empty()) return Fail("Share: neither gdbus nor xdg-open is installed");
                return device_detail::SpawnDetached(folder);
            }
            CallOrFallBack({"gdbus", "call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1",
                            "--object-path", "/org/freedesktop/FileManager1", "--method",
                            "org.freedesktop.FileManager1.ShowItems", "[" + VariantString(FileUri(abs)) + "]", "''"},
                           folder, "show " + abs + " in the file manager");
            // Ok means that the attempt is under way; its outcome appears only in the log.
            return Status::Ok();
        }
        case ShareAction::OpenWith: {
            std::vector<std::string> open;
            // The fallback leaves the choice of application to the desktop's default for the file.
            if (Has("xdg-open")) open = {"xdg-open", abs};
            if (!Has("gdbus")) {
                if (open.empty()) return Fail("Share: neither gdbus nor xdg-open is installed");
                return device_detail::SpawnDetached(open);
            }
            // The portal asks the user which application to use.
            CallOrFallBack({"gdbus", "call", "--session", "--timeout", "10", "--dest", "org.freedesktop.portal.Desktop",
                            "--object-path", "/org/freedesktop/portal/desktop", "--method",
                            "org.freedesktop.portal.OpenURI.OpenURI", "''", VariantString(FileUri(abs)),
                            "{'ask': <true>}"},
                           open, "open " + abs + " with another application");
            return Status::Ok();
        }
    }
    return Fail("Share: unknown action");
}

namespace {
// Starts out headless, so an action performed before ConfigureDesktopShare is written to the log
// file and starts no program.
DesktopShare& Sharing() {
    static DesktopShare s(DesktopShareOptions{true, ""});
    return s;
}
}  // namespace

// Assigns over the same object, so references from DesktopSharing stay valid and see the new
// options. Nothing locks it, so it belongs before other threads use sharing.
void ConfigureDesktopShare(DesktopShareOptions options) { Sharing() = DesktopShare(std::move(options)); }

const DesktopShare& DesktopSharing() { return Sharing(); }

void SetShareSheet(std::function<bool(const std::string& path)> show) { Sheet() = std::move(show); }

// False means either that no sheet is registered or that the sheet reported it was not shown; the
// caller cannot tell which.
bool ShowShareSheet(const std::string& path) { return Sheet() && Sheet()(path); }

}  // namespace eng
