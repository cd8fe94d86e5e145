// The desktop device: what a phone's system services would answer, decided by the device
// profile, the XDG pictures folder and a few desktop programs. Answers that a phone gives
// later (permission results, picker results, backgrounding) are posted to the engine and
// arrive between frames. In headless mode nothing is started: shares and addresses are
// appended to log files in the data directory and the picker is answered by the script.
#include "platform/device/device.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include "platform/base/log.h"
#include "platform/device/desktop_share.h"
#include "platform/device/spawn.h"
#include "platform/engine/engine.h"
#include "platform/files/files.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

// Runs fn on the logic thread between frames; without an engine there is nobody to
// deliver to, and the answer is dropped with an error line.
void PostToLogic(std::function<void()> fn, const std::string& what) {
    if (!Engine::Exists()) {
        Log::Error("Device: no engine to deliver " + what + " to; dropped");
        return;
    }
    Engine::Get().Post(std::move(fn));
}

// The picker that a headless script answers, and whether a window picker is running.
struct PickerState {
    std::mutex mu;
    std::function<void(const std::string&)> pending;
    std::atomic<int> windowPickers{0};
};
// Never destroyed: the device (a static of its own) may still clear a pending answer at
// exit, after function-local statics such as this one would have gone.
PickerState& Picker() {
    static PickerState* p = new PickerState;
    return *p;
}

// A system screen (picker, permission prompt, share sheet) covers the application: it
// is paused before the screen opens and resumed after it closes, as on a phone.
void PauseForSystemScreen() {
    PostToLogic([] { Engine::Get().SetPaused(true); }, "the pause for a system screen");
}
void ResumeAfterSystemScreen() {
    PostToLogic([] { Engine::Get().SetPaused(false); }, "the return from a system screen");
}

const char* ResultName(PermissionResult r) {
    switch (r) {
        case PermissionResult::Granted: return "granted";
        case PermissionResult::Denied: return "denied";
        default: return "denied, don't ask again";
    }
}

bool IsImageName(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "webp";
}

using device_detail::AppendLine;

// Tabs, line breaks and backslashes are escaped so that every request stays one line.
std::string EscapeField(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string AbsolutePath(const std::string& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return ec ? p : a.lexically_normal().string();
}

class DesktopDevice final : public DeviceServices {
public:
    explicit DesktopDevice(DesktopDeviceOptions o) : opt_(std::move(o)) {}

    ~DesktopDevice() override {
        if (pid_t pid = pickerPid_.load(); pid > 0) kill(pid, SIGTERM);
        if (pickerThread_.joinable()) pickerThread_.join();
        std::lock_guard lock(Picker().mu);
        Picker().pending = nullptr;
    }

    int ApiLevel() override { return opt_.profile.apiLevel; }

    bool HasPermission(const std::string& permission) override {
        if (grantedThisRun_.count(permission)) return true;
        auto it = opt_.profile.permissions.find(permission);
        return it == opt_.profile.permissions.end() || it->second == PermissionAnswer::Grant;
    }

    void RequestPermission(const std::string& permission,
                           std::function<void(PermissionResult)> done) override {
        PermissionResult r = PermissionResult::Granted;
        if (!grantedThisRun_.count(permission)) {
            auto it = opt_.profile.permissions.find(permission);
            if (it != opt_.profile.permissions.end()) {
                if (it->second == PermissionAnswer::Deny) r = PermissionResult::Denied;
                if (it->second == PermissionAnswer::DenyDontAskAgain)
                    r = PermissionResult::DeniedDontAskAgain;
            }
        }
        // Only a permission that is not held yet brings up the system's prompt.
        const bool prompt = !HasPermission(permission) || r != PermissionResult::Granted;
        if (r == PermissionResult::Granted) grantedThisRun_.insert(permission);
        Log::Info("Device: permission " + permission + " requested \u2192 " + ResultName(r));
        if (prompt) PauseForSystemScreen();
        if (done) PostToLogic([done = std::move(done), r] { done(r); }, "a permission answer");
        if (prompt) ResumeAfterSystemScreen();
    }

    bool IsPackageInstalled(const std::string& package) override {
        return opt_.profile.installedPackages.count(package) != 0;
    }

    bool IsNetworkAvailable() override {
        if (opt_.profile.networkOnAfter) {
            const double t = opt_.clock ? opt_.clock() : 0.0;
            return t >= *opt_.profile.networkOnAfter;
        }
        if (opt_.profile.networkAvailable) return *opt_.profile.networkAvailable;
        struct ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) {
            Log::Warning(std::string("Device: cannot list network interfaces (") +
                         std::strerror(errno) + ")");
            return false;
        }
        bool found = false;
        for (struct ifaddrs* i = list; i && !found; i = i->ifa_next) {
            if (!i->ifa_addr) continue;
            unsigned flags = i->ifa_flags;
            if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
            if (i->ifa_addr->sa_family == AF_INET) {
                auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
                uint32_t ip = ntohl(a->sin_addr.s_addr);
                // 169.254/16 is what an interface gets when nothing answered DHCP.
                found = ip != 0 && (ip >> 16) != 0xA9FE && (ip >> 24) != 127;
            } else if (i->ifa_addr->sa_family == AF_INET6) {
                auto* a = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
                found = !IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr) &&
                        !IN6_IS_ADDR_LOOPBACK(&a->sin6_addr) &&
                        !IN6_IS_ADDR_UNSPECIFIED(&a->sin6_addr);
            }
        }
        freeifaddrs(list);
        return found;
    }

    Status OsveziGaleriju(const std::string& filePath, const std::string& folderName) override {
        if (folderName.empty() || folderName == "." || folderName == ".." ||
            folderName.find('/') != std::string::npos) {
            return Fail("Device: bad album name \"" + folderName + "\"");
        }
        auto data = Files::ReadAll(filePath);
        if (!data) return Fail("Device: cannot add " + filePath + " to the gallery (" + data.error() + ")");
        std::string album = Files::Join(PicturesDir(), folderName);
        if (Status s = Files::CreateDir(album); !s) return s;

        std::string name = Files::FileName(filePath);
        size_t dot = name.rfind('.');
        std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
        // The same picture may have been added before under its own name or, when that
        // name was taken, under a numbered one: either way it is there already.
        for (int n = 0; n < 10000; ++n) {
            std::string candidate =
                Files::Join(album, n == 0 ? name : stem + "-" + std::to_string(n) + ext);
            std::error_code ec;
            if (!fs::exists(candidate, ec) && !ec) {
                // Claimed without replacing: another program may have put a file of that
                // name there a moment ago.
                auto written = Files::WriteNew(candidate, *data);
                if (!written) return Fail(written.error());
                if (written.value()) {
                    Log::Info("Device: picture " + filePath + " added to album " + folderName +
                              " as " + candidate);
                    return Status::Ok();
                }
            }
            if (Files::FileSize(candidate) == int64_t(data->size())) {
                auto existing = Files::ReadAll(candidate);
                if (existing && *existing == *data) {
                    Log::Info("Device: picture " + filePath + " is in album " + folderName +
                              " already (" + candidate + ")");
                    return Status::Ok();
                }
            }
        }
        return Fail("Device: no free name for " + name + " in album " + album);
    }

    int RemoveAlbumLeftovers(const std::string& folderName) override {
        const std::string album = Files::Join(PicturesDir(), folderName);
        const int removed = Files::DirExists(album) ? Files::RemoveStaleTemporaries(album) : 0;
        if (removed > 0)
            Log::Info("Device: removed " + std::to_string(removed) + " leftover temporary file(s) of an interrupted "
                      "copy from album " + album);
        return removed;
    }

    std::string GetZadnjiFajl() override {
        if (!opt_.profile.lastPicture.empty()) return opt_.profile.lastPicture;
        std::string best;
        fs::file_time_type bestTime{};
        int budget = 100000;  // entries looked at, so a huge tree cannot stall a frame
        Walk(PicturesDir(), 0, budget, best, bestTime);
        return best;
    }

    void OpenWiFiSettings(const std::string& arg) override {
        Log::Info("Device: Wi-Fi settings requested (" + arg + ")");
        if (opt_.headless) return;
        const std::vector<std::vector<std::string>> candidates = {
            {"nm-connection-editor"}, {"gnome-control-center", "wifi"}};
        for (const auto& argv : candidates) {
            if (device_detail::FindProgram(argv[0]).empty()) continue;
            if (Status s = device_detail::SpawnDetached(argv); !s) Log::Error(s.error());
            return;
        }
        Log::Warning("Device: no network settings program (nm-connection-editor, "
                     "gnome-control-center) is installed");
    }

    void MoveAppToBackground(const std::string& reason) override {
        Log::Info("Device: moving to the background (" + reason + ")");
        PostToLogic(
            [hook = opt_.onMoveToBackground] {
                Engine::Get().SetPaused(true);
                if (hook) hook();
            },
            "the move to the background");
    }

    Status OpenUrl(const std::string& url) override {
        size_t colon = url.find(':');
        std::string scheme = colon == std::string::npos ? "" : url.substr(0, colon);
        bool schemeOk = !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                        std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                            return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                        });
        if (!schemeOk) return Fail("Device: no scheme in address \"" + url + "\"");
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (scheme != "http" && scheme != "https" && scheme != "mailto") {
            return Fail("Device: no handler for " + scheme);
        }
        if (std::any_of(url.begin(), url.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
            return Fail("Device: control characters in address");
        }
        if (opt_.headless) {
            Log::Info("Device: open " + url + " (headless: logged)");
            return AppendLine(DataDir(), "url-requests.log", "url " + url);
        }
        Log::Info("Device: open " + url);
        if (device_detail::FindProgram("xdg-open").empty()) {
            return Fail("Device: no handler for " + scheme + " (xdg-open is not installed)");
        }
        return device_detail::SpawnDetached({"xdg-open", url});
    }

    void PickImage(const std::string& title, const std::string& mime,
                   std::function<void(const std::string&)> done) override {
        const std::vector<std::string> argv = ImagePickerArguments(title, mime, PicturesDir());
        Log::Info("Device: image picker opened (title \"" + PickerTitle(title) + "\", type " + mime + ", in " +
                  PicturesDir() + ")");
        // The answer comes before the return to the application, as on a phone.
        PauseForSystemScreen();
        done = [done](const std::string& path) {
            if (done) done(path);
            Engine::Get().SetPaused(false);
        };
        if (opt_.headless) {
            std::function<void(const std::string&)> replaced;
            {
                std::lock_guard lock(Picker().mu);
                replaced = std::move(Picker().pending);
                Picker().pending = std::move(done);
            }
            if (replaced) {
                Log::Warning("Device: a new image picker replaces the open one (cancelled)");
                PostToLogic([replaced] { replaced(""); }, "a picker answer");
            }
            return;
        }
        if (pickerBusy_.exchange(true)) {
            Log::Warning("Device: the image picker is open already; this request is cancelled");
            PostToLogic([done] { done(""); }, "a picker answer");
            return;
        }
        if (pickerThread_.joinable()) pickerThread_.join();  // the previous one has finished
        ++Picker().windowPickers;
        pickerThread_ = std::thread([this, argv, done] {
            std::string chosen;
            if (device_detail::FindProgram("zenity").empty()) {
                Log::Warning("Device: zenity is not installed; the image picker answers cancel");
            } else {
                auto r = device_detail::RunAndCapture(argv, &pickerPid_);
                if (!r) {
                    Log::Error(r.error());
                } else if (r->exitCode == 0) {
                    chosen = r->stdoutText;
                    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r'))
                        chosen.pop_back();
                }
            }
            Log::Info(chosen.empty() ? std::string("Device: image picker cancelled")
                                     : "Device: image picker chose " + chosen);
            --Picker().windowPickers;
            pickerBusy_ = false;
            PostToLogic([done, chosen] { done(chosen); }, "a picker answer");
        });
    }

    void ShareImage(const std::string& path, const std::string& package) override {
        Log::Info("Device: share " + path + " via " + package);
        if (opt_.headless) {
            Status s = AppendLine(DataDir(), "share-requests.log",
                                  EscapeField(path) + "\t" + EscapeField(package));
            if (!s) Log::Error(s.error());
        }
        // Sharing without a target opens the application's own share sheet, as a phone
        // opens its share chooser.
        if ((package.empty() || package == "default_share") && ShowShareSheet(path)) return;
        // Sharing elsewhere covers the application, as a phone's share target does; the
        // desktop hands the picture over at once, so the return follows straight away.
        PauseForSystemScreen();
        ResumeAfterSystemScreen();
        if (opt_.headless) return;
        if (!package.empty() && package != "default_share") {
            Log::Info("Device: " + package +
                      " is not available on the desktop; opening the picture with the "
                      "default application");
        }
        if (!Files::FileExists(path)) {
            Log::Error("Device: cannot share " + path + ": no such file");
            return;
        }
        if (Status s = device_detail::SpawnDetached({"xdg-open", AbsolutePath(path)}); !s)
            Log::Error(s.error());
    }

    int VersionCode() override {
        return opt_.profile.versionCode > 0 ? opt_.profile.versionCode : VELMORA_VERSION_CODE;
    }
    std::string VersionName() override {
        return opt_.profile.versionName.empty() ? std::string(VELMORA_VERSION_NAME)
                                                : opt_.profile.versionName;
    }

private:
    std::string PicturesDir() const {
        return opt_.picturesDir.empty() ? Files::PicturesDir() : opt_.picturesDir;
    }
    std::string DataDir() const {
        return opt_.dataDir.empty() ? Files::PersistentDataPath() : opt_.dataDir;
    }

    static void Walk(const fs::path& dir, int depth, int& budget, std::string& best,
                     fs::file_time_type& bestTime) {
        constexpr int kMaxDepth = 6;
        std::error_code ec;
        fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        if (ec) return;
        for (; it != fs::directory_iterator() && budget > 0; it.increment(ec)) {
            if (ec) return;
            --budget;
            const fs::directory_entry& e = *it;
            std::string name = e.path().filename().string();
            if (name.empty() || name[0] == '.') continue;
            std::error_code e1;
            // Symbolic links to folders are not followed: no loops, no leaving the tree.
            if (e.is_directory(e1) && !e.is_symlink(e1)) {
                if (depth < kMaxDepth) Walk(e.path(), depth + 1, budget, best, bestTime);
                continue;
            }
            if (!e.is_regular_file(e1) || !IsImageName(name)) continue;
            fs::file_time_type t = e.last_write_time(e1);
            if (e1) continue;
            std::string p = e.path().string();
            if (best.empty() || t > bestTime || (t == bestTime && p > best)) {
                best = p;
                bestTime = t;
            }
        }
    }

    DesktopDeviceOptions opt_;
    std::set<std::string> grantedThisRun_;
    std::thread pickerThread_;
    std::atomic<pid_t> pickerPid_{0};
    std::atomic<bool> pickerBusy_{false};
};

struct InstalledDevice {
    std::mutex mu;
    std::unique_ptr<DeviceServices> services;
};
InstalledDevice& Inst() {
    static InstalledDevice i;
    return i;
}

}  // namespace

std::unique_ptr<DeviceServices> MakeDesktopDevice(DesktopDeviceOptions options) {
    return std::make_unique<DesktopDevice>(std::move(options));
}

DeviceServices& Device::Get() {
    InstalledDevice& i = Inst();
    std::lock_guard lock(i.mu);
    // The entry point installs the device it runs on and every test installs its own; a
    // silent stand-in here would reach the user's real folders and programs.
    if (!i.services) Log::Fatal("Device: Device::Get() called before a device was installed");
    return *i.services;
}

void Device::Install(std::unique_ptr<DeviceServices> services) {
    std::unique_ptr<DeviceServices> old;
    {
        std::lock_guard lock(Inst().mu);
        old = std::move(Inst().services);
        Inst().services = std::move(services);
    }
    // `old` ends here, outside the lock: its destructor may wait for a picker thread.
}

bool Device::Installed() {
    std::lock_guard lock(Inst().mu);
    return Inst().services != nullptr;
}

std::string PickerTitle(const std::string& title) { return title.empty() ? "Choose a picture" : title; }

std::vector<std::string> ImagePickerArguments(const std::string& title, const std::string& mime,
                                              const std::string& folder) {
    std::vector<std::string> argv = {"zenity", "--file-selection", "--title=" + PickerTitle(title)};
    // A trailing slash opens the folder itself rather than pre-selecting a file in it.
    if (!folder.empty()) argv.push_back("--filename=" + (folder.back() == '/' ? folder : folder + "/"));
    // Only the kinds of file this application decodes (whatever the letter case).
    if (mime.rfind("image/", 0) == 0)
        argv.push_back("--file-filter=Pictures (PNG, JPEG) | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.jpe *.JPE");
    return argv;
}

bool AnswerPendingPicker(const std::string& pathOrEmpty) {
    std::function<void(const std::string&)> done;
    {
        std::lock_guard lock(Picker().mu);
        if (!Picker().pending) return false;
        done = std::move(Picker().pending);
        Picker().pending = nullptr;
    }
    Log::Info(pathOrEmpty.empty() ? std::string("Device: image picker cancelled")
                                  : "Device: image picker chose " + pathOrEmpty);
    PostToLogic([done, pathOrEmpty] { done(pathOrEmpty); }, "a picker answer");
    return true;
}

bool PickerOpen() {
    std::lock_guard lock(Picker().mu);
    return Picker().pending != nullptr || Picker().windowPickers.load() > 0;
}

}  // namespace eng
