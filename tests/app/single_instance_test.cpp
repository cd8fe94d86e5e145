// One run per data folder: a later start hands its picture to the running one and exits,
// hostile hand-over lines are refused, and the lock of a killed run never blocks a start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/image.h"
#include "platform/imaging/codec.h"
#include "tests/support/run_app.h"

using testsupport::AppRun;
using testsupport::RunVelmora;
using testsupport::TempDir;

namespace {

// Starts velmora in the background with its output in `log`.
pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
    // The child never returns into the test: it either becomes velmora or leaves through _exit.
    // The parent gets the child's pid, or -1 when fork fails, which callers check for before using
    // it.
    const pid_t pid = fork();
    if (pid == 0) {
        // Both output streams share this one open file and its write position, so they interleave
        // instead of overwriting each other.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        // Keeps SDL off the real sound device and desktop. The caller's entries are applied
        // afterwards and can override these.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const auto& kv : env) {
            // Splits at the first '=', so a value may contain more of them: "A=b=c" sets A to
            // "b=c". An entry must have at least one.
            const auto eq = kv.find('=');
            setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
        }
        std::vector<std::string> all{testsupport::VelmoraBinary()};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of `all`, which therefore must not change from here
        // on. execv needs the closing null pointer.
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process; 127 is the shell's status for a command that was not found.
        _exit(127);
    }
    return pid;
}

// Polls `done` for up to a minute (a bound for a loaded machine, not a speed goal).
bool WaitFor(const std::function<bool()>& done) {
    // The steady clock is not moved by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last look, in case the condition came true during the final sleep.
    return done();
}

// The stored value of a preference as another program reads it, or "".
std::string StoredString(const std::string& dataDir, const char* key) {
    sqlite3* db = nullptr;
    std::string out;
    // Read-only mode does not create a missing database. Any failure here, such as a file that is
    // not there yet or is locked, gives "", so callers can simply poll again.
    if (sqlite3_open_v2((dataDir + "/prefs.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            // SQLITE_STATIC makes no copy, which is fine because `key` outlives the statement.
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            // A NULL column yields a null pointer, which must not be assigned to a std::string.
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        // Does nothing for a null statement, so a failed prepare needs no branch. It must come
        // before the close, which refuses while statements are open.
        sqlite3_finalize(st);
    }
    // Needed after a failed open too, since SQLite usually hands out a handle even then.
    sqlite3_close(db);
    return out;
}

// A small blue PNG written as dir/name, for a start to open; its path.
std::string BluePicture(const TempDir& dir, const char* name) {
    eng::Image blue(16, 16);
    blue.Fill(0, 0, 255, 255);
    const std::string picture = dir / name;
    EXPECT_TRUE(eng::WritePngFile(picture, blue).ok()) << picture;
    return picture;
}

// Counts overlapping matches as well, because the search resumes one character further on: "aa"
// occurs twice in "aaa". `part` must not be empty.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(SingleInstance, ALaterStartHandsItsPictureOverAndExits) {
    TempDir dir;
    const std::string data = dir / "data";
    // Points the home and picture folders into the temporary folder, so the runs stay out of the
    // user's own.
    const std::vector<std::string> env = {"HOME=" + dir.path(), "XDG_DATA_HOME=" + (dir / "xdg"),
                                          "XDG_PICTURES_DIR=" + (dir / "Pictures")};
    eng::Image red(32, 32);
    red.Fill(255, 0, 0, 255);
    // The spaces check that a path arrives whole.
    const std::string first = dir / "handed one.png", second = dir / "handed two.png";
    ASSERT_TRUE(eng::WritePngFile(first, red).ok());
    ASSERT_TRUE(eng::WritePngFile(second, red).ok());
    // A day's wait keeps the first run alive until the test kills it.
    testsupport::WriteFile(dir / "long.vms", "wait 86400\n");
    constexpr const char* kKey = "putanja_do_slike_iz_galerije_uredjaja";

    const pid_t running = Start({"--headless", "--data-dir", data, "--screen", "108x192", "--script", dir / "long.vms"},
                                env, dir / "running.out");
    ASSERT_GT(running, 0);
    struct stat st;
    // The FIFO's appearance is the sign that the first run is up; a later start made sooner could
    // become the running one itself. lstat does not follow links, so a symbolic link would fail
    // the type check below.
    ASSERT_TRUE(WaitFor([&] { return ::lstat((data + "/velmora.handover").c_str(), &st) == 0; }));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the owner may hand pictures over";

    AppRun later = RunVelmora({"--headless", "--data-dir", data, "--open", first}, env);
    EXPECT_EQ(later.status, 0) << later.output;
    EXPECT_NE(later.output.find("velmora: Velmora is already running on " + data +
                                "; the picture was handed to it: " + first),
              std::string::npos)
        << later.output;
    // The running one delivers it to the hub, which stores the chosen picture.
    EXPECT_TRUE(WaitFor([&] { return StoredString(data, kKey) == first; })) << StoredString(data, kKey);

    // Lines another program could write into the FIFO: each is refused, and a good one
    // after them still goes through.
    {
        // With O_NONBLOCK, opening for writing fails at once when nobody reads, instead of
        // hanging. A valid descriptor thus also shows that the running process has its end open.
        const int fd = open((data + "/velmora.handover").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        // Four lines are refused as pictures: a relative path, a folder, a missing file and a
        // 3900-letter relative name. "rm -rf /" counts as an unknown line instead.
        const std::string hostile = "open\trelative.png\nopen\t/\nopen\t" + dir.path() +
                                    "/missing.png\nrm -rf /\nopen\t" + std::string(3900, 'a') + "\n";
        ASSERT_EQ(write(fd, hostile.data(), hostile.size()), ssize_t(hostile.size()));
        // 5000 characters exceed the line limit, while the 3905 of the line before did not. The
        // good line right behind it shows that reading picks up again at the next newline.
        const std::string tooLong = std::string(5000, 'b') + "\nopen\t" + second + "\n";
        // A non-blocking write of more than PIPE_BUF bytes may be cut short, so the full count is
        // checked.
        ASSERT_EQ(write(fd, tooLong.data(), tooLong.size()), ssize_t(tooLong.size()));
        close(fd);
    }
    // A FIFO keeps its order, so once the second picture is stored, the bad lines ahead of it have
    // been read.
    EXPECT_TRUE(WaitFor([&] { return StoredString(data, kKey) == second; }));
    // Without --open there is no picture to hand over, only the request for the window.
    AppRun raise = RunVelmora({"--headless", "--data-dir", data}, env);
    EXPECT_EQ(raise.status, 0) << raise.output;
    EXPECT_NE(raise.output.find("its window was asked to come to the front"), std::string::npos) << raise.output;
    ASSERT_TRUE(WaitFor([&] {
        return testsupport::ReadFile(data + "/velmora.log").find("a later start asks for the window") !=
               std::string::npos;
    }));

    // The run is killed; its lock goes with it and the next start runs as usual.
    kill(running, SIGKILL);
    int status = 0;
    // Waiting until the process is really gone ensures that the kernel has released its files and
    // locks before the next start.
    ASSERT_EQ(waitpid(running, &status, 0), running);
    const std::string log = testsupport::ReadFile(data + "/velmora.log");
    EXPECT_EQ(Count(log, "starting; data in"), 1) << "the later starts ran no second copy";
    EXPECT_EQ(Count(log, "a handed-over picture is refused"), 4) << log;
    EXPECT_EQ(Count(log, "a hand-over line longer than"), 1) << log;
    EXPECT_EQ(Count(log, "an unknown hand-over line is ignored"), 1) << log;
    // Two pictures were accepted: the first from a later start, the second written straight into
    // the FIFO.
    EXPECT_EQ(Count(log, "InstanceLock: a later start hands over "), 2) << log;

    // SIGKILL leaves no chance to clean up, so this start meets the files of the killed run, and
    // must still run normally.
    AppRun next = RunVelmora({"--headless", "--data-dir", data, "--frames", "2"}, env);
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(next.output.find("already running"), std::string::npos) << next.output;
    // The log is carried on across runs: one start from the killed run and one from this.
    EXPECT_EQ(Count(testsupport::ReadFile(data + "/velmora.log"), "starting; data in"), 2);
}

// --open on a normal start delivers the picture as soon as the scene runs.
TEST(SingleInstance, OpenOnAFirstStartDeliversThePicture) {
    TempDir dir;
    const std::string data = dir / "data";
    const std::string picture = BluePicture(dir, "from elsewhere.png");
    AppRun r = RunVelmora({"--headless", "--data-dir", data, "--frames", "5", "--open", picture},
                          {"HOME=" + dir.path(), "XDG_PICTURES_DIR=" + (dir / "Pictures")});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(StoredString(data, "putanja_do_slike_iz_galerije_uredjaja"), picture);
}

// A picture opened with the application on its very first start (the age and consent
// questions first) or while it waits for a connection is kept until the screens start
// behind those questions, and is then shown as if it had just arrived.
TEST(SingleInstance, APictureOpenedBehindTheStartQuestionsIsDeliveredAfterThem) {
    struct Case {
        const char* what;
        const char* profile;
        const char* script;
    };
    const Case cases[] = {
        {"consent questions", "network = on\nfirst_start_questions = on\n",
         "wait 0.5\ntap @dugme_nastavi\nwait 0.3\ntap @dugme_prihvati\nwait 1\nquit\n"},
        {"no connection yet", "network_on_after = 1\n", "wait 2.5\nquit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string data = dir / "data";
        const std::string picture = BluePicture(dir, "opened.png");
        testsupport::WriteFile(dir / "profile.txt", c.profile);
        testsupport::WriteFile(dir / "s.vms", c.script);
        AppRun r = RunVelmora({"--headless", "--camera", "synthetic", "--log-level", "info", "--data-dir", data,
                               "--script", dir / "s.vms", "--device-profile", dir / "profile.txt", "--open", picture},
                              {"HOME=" + dir.path(), "XDG_PICTURES_DIR=" + (dir / "Pictures")});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("no hub"), std::string::npos) << r.output;
        EXPECT_EQ(StoredString(data, "putanja_do_slike_iz_galerije_uredjaja"), picture) << r.output;
    }
}

// Later starts while the running one takes ten pictures: every later start hands over and
// exits, and every capture is a picture of its own.
TEST(SingleInstance, LaterStartsDuringCapturesLoseNoPicture) {
    TempDir dir;
    const std::string data = dir / "data";
    const std::vector<std::string> env = {"HOME=" + dir.path(), "XDG_PICTURES_DIR=" + (dir / "Pictures")};
    std::string script = "tap @dugme_camera\nwait 1.5\ntap @screenshot_dugme\nwait 2\n";
    // The first capture also opens the camera screen; these nine go back and take another, which
    // makes ten in all.
    for (int i = 1; i < 10; ++i) script += "tap @dugme_back\nwait 0.3\ntap @screenshot_dugme\nwait 2\n";
    script += "quit\n";
    testsupport::WriteFile(dir / "captures.vms", script);
    const pid_t running = Start({"--headless", "--camera", "synthetic", "--screen", "270x480", "--data-dir", data,
                                 "--script", dir / "captures.vms"},
                                env, dir / "running.out");
    ASSERT_GT(running, 0);
    // Without this wait the first later start could take the lock and become the running one.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(data + "/velmora.handover"); }));
    int handedOver = 0;
    int status = 0;
    // WNOHANG returns 0 while the child still runs. The call that ends the loop also reaps the
    // child and fills `status`, so there must be no second wait.
    while (waitpid(running, &status, WNOHANG) == 0) {
        // A start that falls just after the running one ends becomes a normal run; one frame lets
        // it finish quickly, and it still exits with 0.
        AppRun later = RunVelmora({"--headless", "--data-dir", data, "--frames", "1"}, env);
        EXPECT_EQ(later.status, 0) << later.output;
        handedOver += later.output.find("already running") != std::string::npos;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testsupport::ReadFile(dir / "running.out");
    // Shows that at least one start really overlapped the captures; otherwise the test would prove
    // nothing.
    EXPECT_GT(handedOver, 0);
    std::vector<std::string> pictures;
    for (const auto& e : std::filesystem::directory_iterator(data + "/Velmora"))
        if (e.path().filename().string().rfind("Photo0", 0) == 0) pictures.push_back(e.path().string());
    EXPECT_EQ(pictures.size(), 10u);
    // Ten saves in the log and ten files on disk together show that no capture overwrote another.
    EXPECT_EQ(Count(testsupport::ReadFile(data + "/velmora.log"), "kontrolaKamere: picture saved: "), 10);
}

}  // namespace
