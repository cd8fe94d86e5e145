// Files: atomic writes that leave nothing behind on failure, reads that refuse what is
// not a file, listing rules, stale temporaries, and the data and pictures folders.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "tests/support/temp_dir.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Runs the static functions of Files against a real temporary folder and judges them by what is
// then on disk: the names in the folder, the contents read back and the error text. SetUp copies
// the folder's path into dir before a test body starts, and Entries lists hidden names too, which
// is how a forgotten temporary is found. EnvTest adds environment changes to the same fixture: Set
// remembers a variable's first value, and TearDown restores it and resets the persistent data
// path. The tests of Join and FileName work on plain strings and need no fixture.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running. With an empty dir, a path such as
        // dir + "/plain" would point into the root of the file system.
        ASSERT_FALSE(folder_.path().empty());
        dir = folder_.path();
    }
    // Every entry in `d`, hidden ones included.
    static std::vector<std::string> Entries(const std::string& d) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
        // A directory iterator gives names in no fixed order; sorting lets the tests compare whole
        // lists.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The stream is a temporary, flushed and closed at the end of the statement, so the next line
    // can already read the text. An existing file is truncated, which the pictures test uses to
    // rewrite its settings.
    static void Touch(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }
    static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

    testsupport::TempDir folder_{"files"};
    std::string dir;
};

TEST_F(FilesTest, WriteAllReplacesTheFileAndLeavesNoTemporary) {
    const std::string path = dir + "/Photo0240131235907.png";
    ASSERT_TRUE(Files::WriteAll(path, Bytes("first version")).ok());
    // The second content is shorter, 6 bytes against 13, so a tail left from the first version
    // would show in the content and in the size.
    ASSERT_TRUE(Files::WriteAll(path, Bytes("second")).ok());
    auto back = Files::ReadAll(path);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, Bytes("second"));
    EXPECT_EQ(Files::FileSize(path), 6);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"Photo0240131235907.png"});

    // Empty data is valid: it makes a file of size 0, which FileSize tells apart from the -1 of a
    // missing file.
    ASSERT_TRUE(Files::WriteAll(dir + "/empty", {}).ok());
    EXPECT_EQ(Files::FileSize(dir + "/empty"), 0);
}

// The gallery lists a folder while pictures are written into it: the temporary must be
// in the same folder (so the rename is atomic) and its name must not contain the target's.
TEST_F(FilesTest, TemporaryIsHiddenAndNeverCarriesTheTargetsName) {
    // Non-blocking, so that the read loop below ends with -1 when the queue is empty instead of
    // waiting for another event.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The watch must stand before the first write. A write through a temporary then gives two
    // events: IN_CREATE with the temporary's name and IN_MOVED_TO with the target's.
    ASSERT_GE(inotify_add_watch(fd, dir.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    // Digits: whatever the process id, some of them occur in it.
    const std::string targets[] = {"Photo0240131235907.png", "Photo1240131235907.png", "settings.db",
                                   "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const std::string& name : targets) ASSERT_TRUE(Files::WriteAll(dir + "/" + name, Bytes(name)).ok());

    std::vector<std::string> created, renamedTo;
    // The buffer is read as inotify_event structures, so it needs their alignment.
    alignas(inotify_event) char buf[8192];
    // One read returns as many whole events as fit, and the outer loop goes on until nothing is
    // queued.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            (e->mask & IN_CREATE ? created : renamedTo).push_back(e->len ? e->name : "");
            // Events vary in length: len counts the name bytes after the header, padding included,
            // so the next event starts past both. A len of 0 means there is no name to read.
            p += sizeof(inotify_event) + e->len;
        }
    close(fd);
    // One creation per target. Events arrive in the order of the writes, so index i below pairs a
    // temporary with its target.
    ASSERT_EQ(created.size(), std::size(targets));
    for (size_t i = 0; i < created.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(created[i].rfind(".velmora-write-", 0), 0u) << created[i];
        // For the target "7", a temporary with the digit 7 anywhere in its name fails here.
        EXPECT_EQ(created[i].find(targets[i]), std::string::npos) << created[i];
        EXPECT_EQ(renamedTo[i], targets[i]);
    }
    // ListFiles also gives hidden files, so thirteen names for thirteen targets means that no
    // temporary is left.
    EXPECT_EQ(Files::ListFiles(dir).size(), std::size(targets));
}

TEST_F(FilesTest, FailedWritesNameThePathAndLeaveNothing) {
    Touch(dir + "/plain");
    fs::create_directory(dir + "/folder");
    const std::string cases[] = {
        dir + "/plain/x.png",          // the parent is a regular file
        dir + "/missing/x.png",        // the parent does not exist
        dir + "/folder",               // the target is a folder
        dir + "/",                     // not a file path
    };
    // Taken after the setup and compared after each failure, so it catches a leftover temporary as
    // well as a "missing" folder created on the way.
    const std::vector<std::string> before = Entries(dir);
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        const Status s = Files::WriteAll(path, Bytes("data"));
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.error().find(path), std::string::npos) << s.error();
        EXPECT_EQ(Entries(dir), before);
        // When the target is itself a folder, a temporary could also have been left inside it.
        EXPECT_TRUE(Entries(dir + "/folder").empty());
    }
}

// A write that fails half way (here the file size limit, which binds root too, standing
// in for a full disk) keeps the old file and removes the temporary.
TEST_F(FilesTest, WriteFailingMidwayKeepsTheOldFile) {
    const std::string path = dir + "/settings.db";
    ASSERT_TRUE(Files::WriteAll(path, Bytes("old")).ok());
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with EFBIG, the error expected below.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status s = Files::WriteAll(path, std::vector<uint8_t>(5000, 7));
    // Limit and handler go back before the first check, because a failed ASSERT leaves the
    // function and later tests would inherit both.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find(path), std::string::npos) << s.error();
    // The system's own text for EFBIG shows that the write failed at the limit and not for some
    // other reason.
    EXPECT_NE(s.error().find(std::strerror(EFBIG)), std::string::npos) << s.error();
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"settings.db"});
    EXPECT_EQ(*Files::ReadAll(path), Bytes("old"));
}

TEST_F(FilesTest, WriteIntoReadOnlyFolderFailsCleanly) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const std::string ro = dir + "/ro";
    fs::create_directory(ro);
    Touch(ro + "/old.png", "old");
    // Read and execute without write: the folder can be listed and old.png opened, but no new name
    // can be made in it. The write must fail although the file itself is still writable.
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
    const Status s = Files::WriteAll(ro + "/old.png", Bytes("new"));
    // Given back before the checks, so that the folder can be emptied again even when an ASSERT
    // ends the test.
    fs::permissions(ro, fs::perms::owner_all);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("Permission denied"), std::string::npos) << s.error();
    EXPECT_EQ(Entries(ro), std::vector<std::string>{"old.png"});
    EXPECT_EQ(*Files::ReadAll(ro + "/old.png"), Bytes("old"));
}

TEST_F(FilesTest, ReadAllRefusesWhatIsNotAReadableFile) {
    Touch(dir + "/big", std::string(100, 'a'));
    EXPECT_FALSE(Files::ReadAll(dir).ok());
    EXPECT_FALSE(Files::ReadAll(dir + "/none").ok());
    EXPECT_FALSE(Files::ReadAll("").ok());
    // The limit is inclusive: 100 bytes are refused at 99 and read at 100. A file over the limit
    // is an error, not a shortened result.
    auto limited = Files::ReadAll(dir + "/big", 99);
    ASSERT_FALSE(limited.ok());
    EXPECT_NE(limited.error().find(dir + "/big"), std::string::npos);
    EXPECT_EQ(Files::ReadAll(dir + "/big", 100)->size(), 100u);
    // Nobody has this pipe open for writing, so an ordinary blocking open for reading would hang
    // the test.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    EXPECT_FALSE(Files::ReadAll(dir + "/fifo").ok());  // refused, without blocking
    if (geteuid() != 0) {
        Touch(dir + "/secret");
        fs::permissions(dir + "/secret", fs::perms::none);
        EXPECT_FALSE(Files::ReadAll(dir + "/secret").ok());
    }
}

TEST_F(FilesTest, ListFilesGivesRegularFilesSortedByName) {
    for (const char* name : {"b.png", "a10.png", "B.png", "a2.png", ".hidden"}) Touch(dir + "/" + name);
    fs::create_directory(dir + "/a1-folder");
    Touch(dir + "/a1-folder/inner.png");
    fs::create_directory_symlink(dir + "/a1-folder", dir + "/a3-link");
    // The order is by byte value: '.' before 'B' before 'a', and "a10" before "a2" because '1' is
    // less than '2'. The folder, the link to it and the file inside are left out.
    EXPECT_EQ(Files::ListFiles(dir), (std::vector<std::string>{dir + "/.hidden", dir + "/B.png", dir + "/a10.png",
                                                               dir + "/a2.png", dir + "/b.png"}));
    // A slash at the end of the folder must not be doubled in the resulting paths.
    EXPECT_EQ(Files::ListFiles(dir + "/"), Files::ListFiles(dir));
    EXPECT_TRUE(Files::ListFiles(dir + "/none").empty());
    EXPECT_TRUE(Files::ListFiles(dir + "/b.png").empty());
}

// A name claimed with WriteNew is never replaced: not by a later call, and when threads
// race for one name, exactly one wins each round and the file is the winner's, whole.
TEST_F(FilesTest, WriteNewNeverReplacesEvenUnderARace) {
    const std::string path = dir + "/Photo0240131235907.png";
    auto first = Files::WriteNew(path, Bytes("first"));
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_TRUE(first.value());
    auto second = Files::WriteNew(path, Bytes("second"));
    ASSERT_TRUE(second.ok()) << second.error();
    // A taken name is not an error: the result is ok and holds false, while true means that this
    // call made the file.
    EXPECT_FALSE(second.value());
    EXPECT_EQ(*Files::ReadAll(path), Bytes("first"));
    fs::create_symlink(dir + "/nowhere", dir + "/link.png");  // a dangling link is taken, too
    EXPECT_FALSE(Files::WriteNew(dir + "/link.png", Bytes("x")).value());
    // exists follows the link, so false means that nothing was written through it to the missing
    // target.
    EXPECT_FALSE(fs::exists(dir + "/nowhere"));

    constexpr int kThreads = 6, kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        const std::string target = dir + "/race" + std::to_string(round);
        std::vector<std::thread> writers;
        std::atomic<int> wins{0}, losses{0};
        std::atomic<bool> go{false};
        for (int t = 0; t < kThreads; ++t) {
            // The number t is copied because the loop changes it. The rest is captured by
            // reference and outlives the threads, which are joined in the same round.
            writers.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                // Each writer's content is its own, and large enough to take a while.
                const std::vector<uint8_t> mine(200000 + size_t(t), uint8_t('a' + t));
                auto r = Files::WriteNew(target, mine);
                // A failed write counts on neither side, so one win and five losses together also
                // prove that no writer met an error.
                if (r.ok() && r.value()) ++wins;
                else if (r.ok()) ++losses;
            });
        }
        // The threads spin until this moment, so that their writes overlap instead of following
        // the order of creation.
        go = true;
        for (auto& w : writers) w.join();
        ASSERT_EQ(wins.load(), 1) << "round " << round;
        ASSERT_EQ(losses.load(), kThreads - 1);
        auto back = Files::ReadAll(target);
        ASSERT_TRUE(back.ok());
        // The length tells the winner: 200003 bytes belong to writer 3, whose bytes are all 'd'. A
        // shorter file makes the unsigned subtraction wrap, and the next check fails.
        const size_t t = back->size() - 200000;
        ASSERT_LT(t, size_t(kThreads));
        EXPECT_EQ(*back, std::vector<uint8_t>(200000 + t, uint8_t('a' + t)));
    }
    // No temporary of a losing writer stays behind.
    for (const auto& name : Entries(dir)) EXPECT_EQ(name.find(".velmora-write-"), std::string::npos) << name;
}

TEST_F(FilesTest, RemoveStaleTemporariesDeletesOnlyLeftovers) {
    // A temporary with the number of the running process counts as a leftover, too.
    const std::string mine = ".velmora-write-" + std::to_string(getpid()) + "-77.tmp";
    for (const std::string& name : {std::string(".velmora-write-999999999-1.tmp"), mine,
                                    std::string(".velmora-write-ppppppppp-h.tmp"),
                                    std::string(".velmora-write-5"), std::string("Photo0.tmp"),
                                    std::string("keep.png")})
        Touch(dir + "/" + name);
    fs::create_directory(dir + "/.velmora-write-1-1.tmp");  // a folder is never touched
    // The three are the two numbered names and the one in letters. ".velmora-write-5" lacks the
    // ".tmp" ending and "Photo0.tmp" the prefix, so both stay.
    EXPECT_EQ(Files::RemoveStaleTemporaries(dir), 3);
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{".velmora-write-1-1.tmp", ".velmora-write-5",
                                                      "Photo0.tmp", "keep.png"}));
    EXPECT_EQ(Files::RemoveStaleTemporaries(dir), 0);
    EXPECT_EQ(Files::RemoveStaleTemporaries(dir + "/none"), 0);
}

TEST_F(FilesTest, FoldersFilesAndDeletion) {
    const std::string nested = dir + "/a/b/c";
    EXPECT_FALSE(Files::DirExists(nested));
    // Missing parents are created along with the last folder.
    ASSERT_TRUE(Files::CreateDir(nested).ok());
    EXPECT_TRUE(Files::DirExists(nested));
    EXPECT_TRUE(Files::CreateDir(nested).ok());  // already there
    EXPECT_FALSE(Files::FileExists(nested));

    Touch(dir + "/f");
    // A regular file in the way is an error, both as the folder itself and as its parent, and the
    // file survives.
    EXPECT_FALSE(Files::CreateDir(dir + "/f").ok());
    EXPECT_FALSE(Files::CreateDir(dir + "/f/sub").ok());
    EXPECT_TRUE(Files::FileExists(dir + "/f"));
    EXPECT_FALSE(Files::DirExists(dir + "/f"));

    EXPECT_FALSE(Files::Delete(nested));  // folders are not deleted as files
    EXPECT_TRUE(Files::Delete(dir + "/f"));
    EXPECT_FALSE(Files::Delete(dir + "/f"));
    EXPECT_FALSE(Files::FileExists(dir + "/f"));
    // -1 stands for a missing file and for a folder alike.
    EXPECT_EQ(Files::FileSize(dir + "/f"), -1);
    EXPECT_EQ(Files::FileSize(nested), -1);
}

TEST(FilesPaths, JoinAndFileName) {
    struct Case {
        const char *a, *b, *joined;
    };
    // Exactly one slash joins the parts, whether the first ends with one or the second begins with
    // one.
    for (const Case& c : {Case{"/data", "Velmora", "/data/Velmora"}, Case{"/data/", "x.png", "/data/x.png"},
                          Case{"/data", "/x.png", "/data/x.png"}, Case{"/", "x", "/x"},
                          Case{"", "x", "x"}, Case{"d", "", "d"}})
        EXPECT_EQ(Files::Join(c.a, c.b), c.joined) << c.a << " + " << c.b;
    struct NameCase {
        const char *path, *name;
    };
    // A trailing slash is skipped before the last name is taken: "/a/b/" gives "b".
    for (const NameCase& c : {NameCase{"/a/b/Photo0.png", "Photo0.png"}, NameCase{"Photo0.png", "Photo0.png"},
                              NameCase{"/a/b/", "b"}, NameCase{"/", ""}, NameCase{"", ""}})
        EXPECT_EQ(Files::FileName(c.path), c.name) << c.path;
}

// Sets environment variables for one test and puts the old values back.
class EnvTest : public FilesTest {
protected:
    void Set(const char* name, const std::optional<std::string>& value) {
        // Only the first change of a variable saves its value. A test may set XDG_DATA_HOME three
        // times and still get the original back.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // nullopt records that the variable was not set, so TearDown removes it again. The
            // text is copied because setenv may invalidate the pointer from getenv.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        // Drops a path set by the test, so that it does not carry over into later ones.
        Files::SetPersistentDataPath("");
        FilesTest::TearDown();
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(EnvTest, PersistentDataPathFollowsXdgDataHome) {
    Set("HOME", dir);
    Set("XDG_DATA_HOME", dir + "/data");
    // The reset after each change of the environment makes the next call work the path out anew.
    Files::SetPersistentDataPath("");
    EXPECT_EQ(Files::PersistentDataPath(), dir + "/data/velmora");
    // A relative value does not count, and the path falls back to the one under HOME, as when the
    // variable is unset.
    Set("XDG_DATA_HOME", "relative/ignored");
    Files::SetPersistentDataPath("");
    EXPECT_EQ(Files::PersistentDataPath(), dir + "/.local/share/velmora");
    Set("XDG_DATA_HOME", std::nullopt);
    Files::SetPersistentDataPath("");
    EXPECT_EQ(Files::PersistentDataPath(), dir + "/.local/share/velmora");
    // A path set by hand wins over the environment and loses its trailing slash.
    Files::SetPersistentDataPath("/srv/velmora/");
    EXPECT_EQ(Files::PersistentDataPath(), "/srv/velmora");
}

TEST_F(EnvTest, PicturesDirFromEnvironmentUserDirsOrHome) {
    Set("HOME", dir);
    Set("XDG_CONFIG_HOME", dir + "/config");
    // This variable wins over the file, so a value from the tester's own session would decide the
    // checks below.
    Set("XDG_PICTURES_DIR", std::nullopt);
    EXPECT_EQ(Files::PicturesDir(), dir + "/Pictures");  // no user-dirs.dirs yet

    fs::create_directory(dir + "/config");
    const std::string userDirs = dir + "/config/user-dirs.dirs";
    Touch(userDirs, "# written by xdg-user-dirs-update\n"
                    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                    "XDG_PICTURES_DIR=\"$HOME/Slike\"\n");
    // $HOME is expanded, and the comment and the desktop entry are passed over.
    EXPECT_EQ(Files::PicturesDir(), dir + "/Slike");
    Touch(userDirs, "XDG_PICTURES_DIR=\"/media/photos/\"\n");
    EXPECT_EQ(Files::PicturesDir(), "/media/photos");
    // Neither a commented entry nor a relative one counts, so the default under HOME returns.
    Touch(userDirs, "# XDG_PICTURES_DIR=\"/commented\"\nXDG_PICTURES_DIR=relative\n");
    EXPECT_EQ(Files::PicturesDir(), dir + "/Pictures");

    Set("XDG_CONFIG_HOME", std::nullopt);  // then ~/.config is read
    fs::create_directory(dir + "/.config");
    Touch(dir + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(Files::PicturesDir(), dir + "/Bilder");

    // The file still names Bilder, so this shows that the environment comes first.
    Set("XDG_PICTURES_DIR", "/from/env");
    EXPECT_EQ(Files::PicturesDir(), "/from/env");
}

}  // namespace
