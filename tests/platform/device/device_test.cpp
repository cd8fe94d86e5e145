// The desktop device: permissions answered between frames, the picture album, the
// newest-picture search, share and address requests (headless logs, and the window path
// through stand-in desktop programs that record their arguments), the picker, moving to
// the background and the process-wide instance.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/base/log.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison, not as an exception.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Creates the parent folders and replaces old content. The stream is a temporary that closes at
// the end of the statement, so the text is in the file when this returns.
void WriteText(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

// Polls every 5 ms and asks once more after the deadline, so a condition that came true during the
// last sleep still counts. The condition is called many times and may do work itself; the window
// picker test runs a frame in it.
bool WaitFor(const std::function<bool()>& cond, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
}

class DesktopDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With an empty folder path the paths below would become relative and the tests would
        // write into the current directory.
        ASSERT_FALSE(folder_.path().empty());
        dir_ = folder_.path();
        pictures_ = dir_ / "Pictures";
        data_ = dir_ / "data";
        fs::create_directories(pictures_);
        EngineConfig cfg;
        // The engine is needed for its frames, which deliver the device's answers, and not for
        // pictures.
        cfg.render = false;
        engine_.emplace(cfg);
        // Tests count log messages, so they must start from an empty list.
        Log::ClearRecent();
    }
    void TearDown() override {
        // An empty savedPath_ means that no test step changed PATH. The variable belongs to the
        // whole process and would otherwise stay changed for later tests.
        if (!savedPath_.empty()) setenv("PATH", savedPath_.c_str(), 1);
        engine_.reset();
    }

    // A profile that does not parse is reported as a failure, and the device is then made with the
    // default profile. Both folders point into the temporary directory, so nothing reaches the
    // user's own pictures or data.
    std::unique_ptr<DeviceServices> Make(const std::string& profileText, bool headless = true) {
        auto p = DeviceProfile::Parse(profileText);
        EXPECT_TRUE(p.ok()) << p.error();
        DesktopDeviceOptions o;
        o.profile = p.ok() ? *p : DeviceProfile{};
        o.headless = headless;
        o.dataDir = data_.string();
        o.picturesDir = pictures_.string();
        return MakeDesktopDevice(std::move(o));
    }

    // Puts stand-in programs first on $PATH; each records its arguments, one a line,
    // into <dir>/<name>.args and prints `output`.
    void FakeProgram(const std::string& name, const std::string& output = "", int exitCode = 0) {
        fs::path bin = dir_ / "bin";
        fs::create_directories(bin);
        fs::path script = bin / name;
        WriteText(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir_ / (name + ".args.tmp")).string() +
                              "\"\n/bin/mv \"" + (dir_ / (name + ".args.tmp")).string() + "\" \"" +
                              (dir_ / (name + ".args")).string() + "\"\nprintf '%s' '" + output +
                              "'\nexit " + std::to_string(exitCode) + "\n");
        fs::permissions(script, fs::perms::owner_all);
        OnlyPath(bin.string());
    }
    void OnlyPath(const std::string& path) {
        if (savedPath_.empty()) savedPath_ = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
        // /bin stays reachable for the stand-ins' own commands through their #! line only.
        setenv("PATH", path.c_str(), 1);
    }
    std::vector<std::string> RecordedArgs(const std::string& name) {
        fs::path f = dir_ / (name + ".args");
        // The program runs on its own, so its record may come late. If none appears within the
        // default ten seconds, the empty list makes the caller's comparison fail.
        if (!WaitFor([&] { return fs::exists(f); })) return {};
        std::vector<std::string> lines;
        std::ifstream in(f);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    void Frame() { engine_->Frame(); }

    testsupport::TempDir folder_{"device"};
    fs::path dir_, pictures_, data_;
    // Optional so that SetUp can build the engine and TearDown can end it at a chosen point, while
    // the temporary folder still exists.
    std::optional<Engine> engine_;
    std::string savedPath_;
};

TEST_F(DesktopDeviceTest, PermissionsAreAnsweredBetweenFramesFromTheProfile) {
    auto dev = Make(
        "permission android.permission.CAMERA = deny\n"
        "permission android.permission.READ_MEDIA_IMAGES = deny_dont_ask_again\n"
        "permission android.permission.POST_NOTIFICATIONS = grant\n");
    EXPECT_FALSE(dev->HasPermission("android.permission.CAMERA"));
    EXPECT_FALSE(dev->HasPermission("android.permission.READ_MEDIA_IMAGES"));
    EXPECT_TRUE(dev->HasPermission("android.permission.POST_NOTIFICATIONS"));
    EXPECT_TRUE(dev->HasPermission("android.permission.WRITE_EXTERNAL_STORAGE"));  // not listed

    std::vector<std::pair<std::string, PermissionResult>> answers;
    auto ask = [&](const std::string& perm) {
        // The permission name is copied into the callback, because the callback runs in a later
        // frame, when the argument of ask is gone.
        dev->RequestPermission(perm, [&answers, perm](PermissionResult r) { answers.push_back({perm, r}); });
    };
    ask("android.permission.CAMERA");
    ask("android.permission.READ_MEDIA_IMAGES");
    ask("android.permission.READ_MEDIA_IMAGES");
    ask("android.permission.WRITE_EXTERNAL_STORAGE");
    EXPECT_TRUE(answers.empty()) << "answers must wait for the next frame";
    Frame();
    // Each request gets its own answer, in the order asked, including the second request for the
    // same permission.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].second, PermissionResult::Denied);
    EXPECT_EQ(answers[1].second, PermissionResult::DeniedDontAskAgain);
    EXPECT_EQ(answers[2].second, PermissionResult::DeniedDontAskAgain);
    EXPECT_EQ(answers[3].second, PermissionResult::Granted);
    // Asking does not change what the profile decided.
    EXPECT_FALSE(dev->HasPermission("android.permission.CAMERA"));
    EXPECT_EQ(Log::Count("Device: permission android.permission.CAMERA requested \u2192 denied"), 1);
    EXPECT_EQ(Log::Count("Device: permission android.permission.READ_MEDIA_IMAGES requested \u2192 "
                         "denied, don't ask again"),
              2);
    EXPECT_TRUE(Log::Contains(
        "Device: permission android.permission.WRITE_EXTERNAL_STORAGE requested \u2192 granted"));
}

TEST_F(DesktopDeviceTest, NetworkComesUpAtTheProfilesTimeAndTheClockIsLocal) {
    auto p = DeviceProfile::Parse("network_on_after = 2.5\nclock = 2026-03-01 08:30:15\n");
    ASSERT_TRUE(p.ok()) << p.error();
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 mean March 2026.
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 1;
    t.tm_hour = 8;
    t.tm_min = 30;
    t.tm_sec = 15;
    // A negative value lets mktime work out whether daylight saving time applies, so the expected
    // value is right in the time zone of the machine running the test.
    t.tm_isdst = -1;
    ASSERT_TRUE(p->clockStart.has_value());
    EXPECT_EQ(*p->clockStart, int64_t(std::mktime(&t)));

    // The device reads its time through the clock function below, which refers to this variable,
    // so the test moves time by assigning to it. It is declared before the device and therefore
    // outlives it.
    double sada = 0;
    DesktopDeviceOptions o;
    o.profile = *p;
    o.headless = true;
    o.dataDir = data_.string();
    o.clock = [&sada] { return sada; };
    auto dev = MakeDesktopDevice(std::move(o));
    // 2.49 and 2.5 sit on either side of the limit: the network is already up at the exact moment
    // given in the profile.
    for (const auto& [vreme, mreza] : std::vector<std::pair<double, bool>>{{0, false}, {2.49, false}, {2.5, true}, {9, true}}) {
        sada = vreme;
        EXPECT_EQ(dev->IsNetworkAvailable(), mreza) << vreme;
    }
}

TEST_F(DesktopDeviceTest, ProfileAnswersQueries) {
    // The space after the comma in the package list must not become part of the second name.
    auto dev = Make("api_level = 32\ninstalled = com.viber.voip, com.whatsapp\nnetwork = off\n"
                    "version_code = 57\nversion_name = 0.57\n");
    EXPECT_EQ(dev->ApiLevel(), 32);
    EXPECT_TRUE(dev->IsPackageInstalled("com.whatsapp"));
    EXPECT_FALSE(dev->IsPackageInstalled("com.facebook.orca"));
    EXPECT_FALSE(dev->IsNetworkAvailable());
    EXPECT_EQ(dev->VersionCode(), 57);
    EXPECT_EQ(dev->VersionName(), "0.57");

    // A profile that leaves these settings out gets API level 33, no installed packages and the
    // build's own version constants.
    auto plain = Make("network = on\n");
    EXPECT_EQ(plain->ApiLevel(), 33);
    EXPECT_FALSE(plain->IsPackageInstalled("com.whatsapp"));
    EXPECT_TRUE(plain->IsNetworkAvailable());
    EXPECT_EQ(plain->VersionCode(), VELMORA_VERSION_CODE);
    EXPECT_EQ(plain->VersionName(), VELMORA_VERSION_NAME);
}

// An interrupted copy into the album leaves its temporary; the next start removes ours
// and nothing else.
TEST_F(DesktopDeviceTest, AlbumLeftoversOfOurOwnWritesAreRemoved) {
    auto dev = Make("");
    const fs::path album = pictures_ / "Velmora";
    // A missing album counts as nothing to remove, not as an error.
    EXPECT_EQ(dev->RemoveAlbumLeftovers("Velmora"), 0);  // no album yet
    fs::create_directories(album);
    // holiday.tmp has only the ending and .velmora-write-notes.txt only the beginning of a
    // temporary's name. Neither is enough for a file to be deleted.
    for (const char* name : {".velmora-write-999999999-3.tmp", "holiday.tmp", ".velmora-write-notes.txt", "Photo0.png"})
        WriteText(album / name, "x");
    EXPECT_EQ(dev->RemoveAlbumLeftovers("Velmora"), 1);
    EXPECT_FALSE(fs::exists(album / ".velmora-write-999999999-3.tmp"));
    for (const char* name : {"holiday.tmp", ".velmora-write-notes.txt", "Photo0.png"})
        EXPECT_TRUE(fs::exists(album / name)) << name;
}

TEST_F(DesktopDeviceTest, AlbumNeverDuplicatesNorOverwrites) {
    auto dev = Make("");
    // Three pictures with the same file name and different content, so that the name alone can
    // decide neither that a picture is already there nor that it is new.
    fs::path a = dir_ / "src1" / "Photo0.png", b = dir_ / "src2" / "Photo0.png",
             c = dir_ / "src3" / "Photo0.png";
    WriteText(a, "picture A");
    WriteText(b, "picture B, another one");
    WriteText(c, "picture C");
    fs::path album = pictures_ / "Velmora";

    ASSERT_TRUE(dev->OsveziGaleriju(a.string(), "Velmora").ok());
    ASSERT_TRUE(dev->OsveziGaleriju(a.string(), "Velmora").ok());
    EXPECT_EQ(std::distance(fs::directory_iterator(album), {}), 1);
    EXPECT_EQ(ReadText(album / "Photo0.png"), "picture A");

    ASSERT_TRUE(dev->OsveziGaleriju(b.string(), "Velmora").ok());
    ASSERT_TRUE(dev->OsveziGaleriju(b.string(), "Velmora").ok());  // found under its new name
    ASSERT_TRUE(dev->OsveziGaleriju(c.string(), "Velmora").ok());
    ASSERT_TRUE(dev->OsveziGaleriju(a.string(), "Velmora").ok());
    // Six calls leave three files. Equal content is found again whatever name it was stored under,
    // and different content takes the next number: Photo0.png, Photo0-1.png, Photo0-2.png.
    EXPECT_EQ(std::distance(fs::directory_iterator(album), {}), 3);
    EXPECT_EQ(ReadText(album / "Photo0.png"), "picture A");
    EXPECT_EQ(ReadText(album / "Photo0-1.png"), "picture B, another one");
    EXPECT_EQ(ReadText(album / "Photo0-2.png"), "picture C");

    // A link under the next free name (even one leading nowhere) is never replaced.
    fs::create_symlink(dir_ / "nowhere.png", album / "Photo0-3.png");
    WriteText(dir_ / "src4" / "Photo0.png", "picture D");
    // A check that follows links would report Photo0-3.png as free, and writing through it would
    // create nowhere.png outside the album. The name must count as taken, so the copy goes to
    // Photo0-4.png.
    ASSERT_TRUE(dev->OsveziGaleriju((dir_ / "src4" / "Photo0.png").string(), "Velmora").ok());
    EXPECT_TRUE(fs::is_symlink(album / "Photo0-3.png"));
    EXPECT_FALSE(fs::exists(dir_ / "nowhere.png"));
    EXPECT_EQ(ReadText(album / "Photo0-4.png"), "picture D");
    // Both are removed so that the count at the end of the test is back to the three pictures.
    fs::remove(album / "Photo0-3.png");
    fs::remove(album / "Photo0-4.png");

    EXPECT_FALSE(dev->OsveziGaleriju((dir_ / "missing.png").string(), "Velmora").ok());
    // The album name must stay below the pictures folder; this one would lead to a sibling of it.
    EXPECT_FALSE(dev->OsveziGaleriju(a.string(), "../outside").ok());
    EXPECT_FALSE(fs::exists(dir_ / "outside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(album), {}), 3);
}

TEST_F(DesktopDeviceTest, NewestPictureByModificationTime) {
    auto dev = Make("");
    EXPECT_EQ(dev->GetZadnjiFajl(), "");
    auto now = fs::file_time_type::clock::now();
    // Sets the modification time explicitly, all counted back from one moment, so the order in
    // which the files are written does not matter. A smaller age means a newer file.
    auto put = [&](const fs::path& rel, int ageSeconds) {
        WriteText(pictures_ / rel, "x");
        fs::last_write_time(pictures_ / rel, now - std::chrono::seconds(ageSeconds));
    };
    put("old.png", 500);
    put("Velmora/mid.JPG", 100);
    put("trips/2024/rome/newer.jpeg", 50);
    put(".thumbnails/newest.png", 1);  // hidden folders are not pictures of the user
    put("trips/notes.txt", 2);         // not an image
    put("a/b/c/d/e/f/g/h/too-deep.png", 3);
    // Three newer files are passed over: the hidden one (1 second), the text file (2) and the one
    // eight folders deep (3). The newest left is 50 seconds old and three folders deep, which is
    // still within reach.
    EXPECT_EQ(dev->GetZadnjiFajl(), (pictures_ / "trips/2024/rome/newer.jpeg").string());
    put("Velmora/fresh.webp", 10);
    EXPECT_EQ(dev->GetZadnjiFajl(), (pictures_ / "Velmora/fresh.webp").string());

    // A picture named in the profile is returned as it stands, and the search results above play
    // no part.
    auto pinned = Make("last_picture = /somewhere/else.png\n");
    EXPECT_EQ(pinned->GetZadnjiFajl(), "/somewhere/else.png");
}

TEST_F(DesktopDeviceTest, HeadlessSharesAreLoggedOneLineEach) {
    auto dev = Make("");
    dev->ShareImage("/p/Photo0250101120000.png", "com.whatsapp");
    dev->ShareImage("/p/b.png", "default_share");
    // An empty target still gives a line, which ends right after the tab.
    dev->ShareImage("/p/c.png", "");
    EXPECT_EQ(ReadText(data_ / "share-requests.log"),
              "/p/Photo0250101120000.png\tcom.whatsapp\n/p/b.png\tdefault_share\n/p/c.png\t\n");
    EXPECT_TRUE(Log::Contains("Device: share /p/Photo0250101120000.png via com.whatsapp"));
    EXPECT_TRUE(Log::Contains("Device: share /p/b.png via default_share"));
}

TEST_F(DesktopDeviceTest, AddressesWithoutADesktopHandlerAreRefused) {
    for (bool headless : {true, false}) {
        // With an opener on PATH, a refusal can only come from the address itself, not from a
        // missing program.
        FakeProgram("xdg-open");
        auto dev = Make("", headless);
        for (const char* url : {"market://details?id=com.example", "fb://page/12345",
                                "intent://scan/#Intent;scheme=zxing;end", "MARKET://x"}) {
            Status s = dev->OpenUrl(url);
            ASSERT_FALSE(s.ok()) << url;
            std::string scheme = std::string(url).substr(0, std::string(url).find(':'));
            for (char& ch : scheme) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_NE(s.error().find("no handler for " + scheme), std::string::npos) << s.error();
        }
        EXPECT_FALSE(dev->OpenUrl("no scheme at all").ok());
        // Gives a program that was started by mistake time to leave its record before the check
        // that there is none.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(fs::exists(dir_ / "xdg-open.args")) << "nothing may be started";
        EXPECT_FALSE(fs::exists(data_ / "url-requests.log"));
    }
}

TEST_F(DesktopDeviceTest, HeadlessAddressesAreLoggedVerbatimAndNothingRuns) {
    FakeProgram("xdg-open");
    auto dev = Make("");
    fs::path marker = dir_ / "marker", pwned = dir_ / "pwned";
    WriteText(marker, "keep me");
    // Text that a shell would act on: a command substitution, separators, backquotes and a pipe.
    // The log must hold it unchanged, and the two files checked below show that none of it ran.
    const std::string urls[] = {
        "https://example.com/?q=$(touch " + pwned.string() + ")",
        "http://example.com/a; rm -f " + marker.string() + "; `touch " + pwned.string() + "`",
        "mailto:someone@example.com?subject=Hi there&body=a|b",
    };
    for (const auto& u : urls) EXPECT_TRUE(dev->OpenUrl(u).ok()) << u;
    EXPECT_EQ(ReadText(data_ / "url-requests.log"),
              "url " + urls[0] + "\nurl " + urls[1] + "\nurl " + urls[2] + "\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(dir_ / "xdg-open.args")) << "headless mode starts nothing";
    EXPECT_FALSE(fs::exists(pwned));
    EXPECT_TRUE(fs::exists(marker));
    // The log has one line per request, and a line break in the address would add a second entry,
    // so such an address is refused.
    EXPECT_FALSE(dev->OpenUrl("https://example.com/\nurl injected").ok());
}

TEST_F(DesktopDeviceTest, WindowModeHandsTheAddressOverAsOneArgument) {
    FakeProgram("xdg-open");
    auto dev = Make("", /*headless=*/false);
    fs::path marker = dir_ / "marker", pwned = dir_ / "pwned";
    WriteText(marker, "keep me");
    std::string url = "https://example.com/?q=$(touch " + pwned.string() + ")&x=1; rm -f " +
                      marker.string() + " 'quoted' \"dq\"";
    ASSERT_TRUE(dev->OpenUrl(url).ok());
    // The list has exactly one element, equal to the whole address: no shell split it, expanded it
    // or took off its quotes.
    EXPECT_EQ(RecordedArgs("xdg-open"), std::vector<std::string>{url});
    EXPECT_FALSE(fs::exists(pwned));
    EXPECT_TRUE(fs::exists(marker));

    // This folder is never created, so no program can be found on PATH.
    OnlyPath((dir_ / "empty-bin").string());
    Status s = dev->OpenUrl("https://example.com/");
    EXPECT_FALSE(s.ok()) << "no xdg-open on the system is an error the caller can handle";
}

TEST_F(DesktopDeviceTest, WindowModeSharesOpenThePictureWithTheDefaultApplication) {
    fs::path pic = dir_ / "pics" / "Photo0 with space.png";
    WriteText(pic, "png");
    // In window mode the target makes no difference: a named package, the default and an empty one
    // all open the picture with xdg-open.
    for (const char* package : {"default_share", "com.whatsapp", ""}) {
        SCOPED_TRACE(package);
        // Without this, RecordedArgs would find the record of the previous round and return at
        // once.
        fs::remove(dir_ / "xdg-open.args");
        FakeProgram("xdg-open");
        auto dev = Make("", /*headless=*/false);
        dev->ShareImage(pic.string(), package);
        EXPECT_EQ(RecordedArgs("xdg-open"), std::vector<std::string>{pic.string()});
    }
    EXPECT_FALSE(fs::exists(data_ / "share-requests.log"));
}

TEST_F(DesktopDeviceTest, HeadlessPickerIsAnsweredByTheScript) {
    auto dev = Make("");
    std::vector<std::string> got;
    EXPECT_FALSE(PickerOpen());
    // With no picker open there is nothing to answer, and the call says so by returning false.
    EXPECT_FALSE(AnswerPendingPicker("/nothing.png"));

    dev->PickImage("", "image/*", [&](const std::string& p) { got.push_back("first:" + p); });
    EXPECT_TRUE(PickerOpen());
    // A frame alone must not answer the picker; it stays open until the script does.
    Frame();
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(AnswerPendingPicker("/home/u/a.png"));
    // The picker counts as closed as soon as it is answered, although the callback runs only in
    // the next frame.
    EXPECT_FALSE(PickerOpen());
    EXPECT_TRUE(got.empty()) << "the answer arrives between frames";
    Frame();
    EXPECT_EQ(got, std::vector<std::string>{"first:/home/u/a.png"});

    // A second picker replaces an open one, which is cancelled.
    dev->PickImage("", "image/*", [&](const std::string& p) { got.push_back("second:" + p); });
    dev->PickImage("", "image/*", [&](const std::string& p) { got.push_back("third:" + p); });
    // Answers the third picker, as the second was cancelled when the third opened. An empty path
    // means cancelled, so both callbacks get an empty string, in the order in which the pickers
    // were opened.
    ASSERT_TRUE(AnswerPendingPicker(""));
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"first:/home/u/a.png", "second:", "third:"}));
    EXPECT_FALSE(AnswerPendingPicker("/x.png"));
}

TEST_F(DesktopDeviceTest, WindowPickerRunsZenityAndPostsItsAnswer) {
    struct Case {
        std::string output;
        int exitCode;
        bool installed;
        std::string expected;
    };
    const Case cases[] = {
        {"/home/u/Pictures/cat.jpg\n", 0, true, "/home/u/Pictures/cat.jpg"},
        {"", 1, true, ""},        // cancelled
        {"", 0, false, ""},       // zenity missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected + (c.installed ? " installed" : " missing"));
        fs::remove(dir_ / "zenity.args");
        // The check for the missing program reads the log, so messages from earlier rounds must be
        // gone.
        Log::ClearRecent();
        if (c.installed) FakeProgram("zenity", c.output, c.exitCode);
        else OnlyPath((dir_ / "empty-bin").string());
        auto dev = Make("", /*headless=*/false);
        // Optional, because an empty string is a valid answer here and must be told apart from no
        // answer yet.
        std::optional<std::string> got;
        dev->PickImage("Pick one", "image/*", [&](const std::string& p) { got = p; });
        // The answer is delivered between frames, so the wait has to run frames itself; sleeping
        // alone would never bring it.
        ASSERT_TRUE(WaitFor([&] {
            Frame();
            return got.has_value();
        }));
        // The line break that zenity prints after the path must not be part of the answer.
        EXPECT_EQ(*got, c.expected);
        if (c.installed) {
            // Titled, opening in the pictures folder, showing only what the app decodes.
            EXPECT_EQ(RecordedArgs("zenity"),
                      (std::vector<std::string>{
                          "--file-selection", "--title=Pick one", "--filename=" + pictures_.string() + "/",
                          "--file-filter=Pictures (PNG, JPEG) | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.jpe *.JPE"}));
        } else {
            bool logged = false;
            for (const auto& l : Log::Recent())
                logged |= l.text.find("zenity is not installed") != std::string::npos;
            EXPECT_TRUE(logged);
        }
    }
}

TEST_F(DesktopDeviceTest, MoveToBackgroundPausesBetweenFrames) {
    int hookCalls = 0;
    DesktopDeviceOptions o;
    o.headless = true;
    o.dataDir = data_.string();
    o.picturesDir = pictures_.string();
    o.onMoveToBackground = [&] { ++hookCalls; };
    auto dev = MakeDesktopDevice(std::move(o));
    dev->MoveAppToBackground("test");
    // The request only takes effect in the next frame, so the code that asked can finish its own
    // frame first. The hook then runs once.
    EXPECT_FALSE(engine_->paused());
    Frame();
    EXPECT_TRUE(engine_->paused());
    EXPECT_EQ(hookCalls, 1);
}

TEST_F(DesktopDeviceTest, ProcessWideInstance) {
    // The instance is shared by the whole process, so the test first clears whatever an earlier
    // one may have left.
    Device::Install(nullptr);
    EXPECT_FALSE(Device::Installed());
    Device::Install(Make("api_level = 28\n"));
    EXPECT_TRUE(Device::Installed());
    EXPECT_EQ(Device::Get().ApiLevel(), 28);
    // Removes the device before TearDown ends the engine and the temporary folder is deleted.
    Device::Install(nullptr);
}

// Asking for the device before one is installed is a programming error: the program stops
// with a message instead of reaching the user's desktop through a stand-in. (No fixture:
// the death test's child process ends without cleaning up.)
TEST(DeviceGet, BeforeAnInstallStopsWithAMessage) {
    Device::Install(nullptr);
    // In this style the child process starts the test program afresh and runs this test from its
    // beginning, so the line above also clears the device there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Device::Get(), "Device: Device::Get\\(\\) called before a device was installed");
    // The call ran in the child process, so this process must still have no device.
    EXPECT_FALSE(Device::Installed());
}

}  // namespace
