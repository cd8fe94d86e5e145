// The preference store: typed values and defaults, persistence without an explicit Save,
// a writer killed at random moments, damaged files that are moved aside, and stores that
// are merely unavailable (locked, full disk, read-only folder, a symbolic link, many
// first starts at once), which are left alone while the values live on in memory.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/log.h"
#include "platform/prefs/prefs.h"
#include "tests/support/log_expectations.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using eng::Log;
using eng::Prefs;

namespace {

class PrefsFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        dir_ = folder_.path();
        path_ = (dir_ / "prefs.sqlite").string();
        Log::ClearRecent();
    }
    void TearDown() override {
        Prefs::Close();
    }
    std::vector<fs::path> CorruptCopies() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir_)) {
            std::string n = e.path().filename().string();
            if (n.rfind("prefs.sqlite.corrupt-", 0) == 0 && n.find("-wal") == std::string::npos &&
                n.find("-shm") == std::string::npos)
                out.push_back(e.path());
        }
        return out;
    }
    static bool LoggedUnreadable() {
        for (const auto& l : Log::Recent()) {
            if (l.level == eng::LogLevel::Error && l.text.rfind("Prefs: store ", 0) == 0 &&
                l.text.find(" is unreadable (") != std::string::npos &&
                l.text.find("moved aside to ") != std::string::npos &&
                l.text.find("starting with defaults") != std::string::npos)
                return true;
        }
        return false;
    }
    // The value of a key as another program sees it in the file, or "" (no lock is kept).
    std::string ReadWithSqlite(const std::string& key) const {
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
                    out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    testsupport::TempDir folder_{"prefs"};
    fs::path dir_;
    std::string path_;
};

TEST(Prefs, TypedValuesDefaultsAndDeletion) {
    ASSERT_TRUE(Prefs::Open("").ok());
    EXPECT_TRUE(Prefs::IsOpen());
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_EQ(Prefs::GetInt("a", 7), 7);
    EXPECT_EQ(Prefs::GetString("a", "x"), "x");

    Prefs::SetInt("i", -123456);
    Prefs::SetFloat("f", 0.1f);
    Prefs::SetString("s", std::string("with\0nul", 8));
    EXPECT_EQ(Prefs::GetInt("i"), -123456);
    EXPECT_EQ(Prefs::GetFloat("f"), 0.1f);
    EXPECT_EQ(Prefs::GetString("s"), std::string("with\0nul", 8));

    // A value read as another type is the default, whatever its stored value.
    EXPECT_EQ(Prefs::GetFloat("i", 2.5f), 2.5f);
    EXPECT_EQ(Prefs::GetString("i", "d"), "d");
    EXPECT_EQ(Prefs::GetInt("f", 9), 9);
    EXPECT_EQ(Prefs::GetInt("s", 9), 9);

    // Setting another type replaces the value and its type.
    Prefs::SetString("i", "now text");
    EXPECT_EQ(Prefs::GetInt("i", 5), 5);
    EXPECT_EQ(Prefs::GetString("i"), "now text");

    Prefs::DeleteKey("i");
    EXPECT_FALSE(Prefs::HasKey("i"));
    EXPECT_TRUE(Prefs::HasKey("f"));
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("f"));
    EXPECT_FALSE(Prefs::HasKey("s"));
    EXPECT_TRUE(Prefs::Save().ok());
    Prefs::Close();
    EXPECT_FALSE(Prefs::IsOpen());
}

TEST_F(PrefsFile, ValuesPersistThroughSaveAndCloseAndAreReadableWithPlainSqlite) {
    const std::string evilKey = "k'); DROP TABLE prefs; --";
    ASSERT_TRUE(Prefs::Open(path_).ok());
    Prefs::SetInt("sound_on", 1);
    Prefs::SetFloat("ratio", 2.1666667f);
    Prefs::SetString("putanja", "/home/u/Pictures/a b'c\".png");
    Prefs::SetString(evilKey, "v\"; DELETE FROM prefs;");
    Prefs::SetInt("doomed", 3);
    ASSERT_TRUE(Prefs::Save().ok());
    Prefs::DeleteKey("doomed");
    Prefs::SetInt("late", 4);
    Prefs::Close();  // saves first

    ASSERT_TRUE(Prefs::Open(path_).ok());
    EXPECT_EQ(Prefs::GetInt("sound_on"), 1);
    EXPECT_EQ(Prefs::GetFloat("ratio"), 2.1666667f);
    EXPECT_EQ(Prefs::GetString("putanja"), "/home/u/Pictures/a b'c\".png");
    EXPECT_EQ(Prefs::GetString(evilKey), "v\"; DELETE FROM prefs;");
    EXPECT_FALSE(Prefs::HasKey("doomed"));
    EXPECT_EQ(Prefs::GetInt("late"), 4);
    Prefs::DeleteAll();
    Prefs::SetString("only", "one");
    ASSERT_TRUE(Prefs::Save().ok());
    Prefs::Close();

    // The file is a plain table that the sqlite3 tool can read.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, type, typeof(value), value FROM prefs", -1, &st,
                                 nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < 4; ++c) {
            row += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            row += c < 3 ? "|" : "";
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(rows, std::vector<std::string>{"only|string|text|one"});

    ASSERT_TRUE(Prefs::Open(path_).ok());
    Prefs::SetInt("n", 42);
    Prefs::SetFloat("x", 0.5f);
    ASSERT_TRUE(Prefs::Save().ok());
    Prefs::Close();
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT type, typeof(value), value FROM prefs WHERE key = 'n' "
                                     "UNION ALL SELECT type, typeof(value), value FROM prefs "
                                     "WHERE key = 'x'",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "int");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "integer");
    EXPECT_EQ(sqlite3_column_int(st, 2), 42);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "float");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "real");
    EXPECT_EQ(sqlite3_column_double(st, 2), 0.5);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A run killed with -9 right after a change keeps it: the change reaches the disk on its
// own, without Save or Close.
TEST_F(PrefsFile, KillAfterASettingChangeKeepsIt) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!Prefs::Open(path_).ok()) _exit(2);
        Prefs::SetInt("saved", 1);
        if (!Prefs::Save().ok()) _exit(3);
        Prefs::SetInt("saved", 2);
        Prefs::SetString("changed", "after the save");
        char c = 'x';
        if (write(fds[1], &c, 1) != 1) _exit(4);
        pause();
        _exit(0);
    }
    close(fds[1]);
    char c = 0;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    close(fds[0]);
    // Watch the file from outside until the change is there (the bound is generous; the
    // store writes a fraction of a second after a change).
    bool onDisk = false;
    for (int i = 0; i < 200 && !onDisk; ++i) {
        usleep(50000);
        onDisk = ReadWithSqlite("changed") == "after the save";
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(onDisk) << "the change never reached the file";

    ASSERT_TRUE(Prefs::Open(path_).ok());
    EXPECT_EQ(Prefs::GetInt("saved"), 2);
    EXPECT_EQ(Prefs::GetString("changed"), "after the save");
    EXPECT_FALSE(LoggedUnreadable());
}

// The writer's state after save number c: every save i (1..c) set counter = i, k<i%8> = i,
// s<i%5> = "value <i>", f = i / 4, and "gone" = i unless i is a multiple of 7 (deleted).
void WriterStep(int i) {
    Prefs::SetInt("counter", i);
    Prefs::SetInt("k" + std::to_string(i % 8), i);
    Prefs::SetString("s" + std::to_string(i % 5), "value " + std::to_string(i));
    Prefs::SetFloat("f", float(i) * 0.25f);
    if (i % 7 == 0) Prefs::DeleteKey("gone");
    else Prefs::SetInt("gone", i);
}

void ExpectStateAfter(int c) {
    ASSERT_GE(c, 1);
    EXPECT_EQ(Prefs::GetInt("counter", -1), c);
    for (int j = 0; j < 8; ++j) {
        int last = c - ((c - j) % 8 + 8) % 8;  // largest i <= c with i % 8 == j
        if (last >= 1) EXPECT_EQ(Prefs::GetInt("k" + std::to_string(j), -1), last) << "k" << j;
        else EXPECT_FALSE(Prefs::HasKey("k" + std::to_string(j)));
    }
    for (int j = 0; j < 5; ++j) {
        int last = c - ((c - j) % 5 + 5) % 5;
        if (last >= 1)
            EXPECT_EQ(Prefs::GetString("s" + std::to_string(j)), "value " + std::to_string(last));
        else
            EXPECT_FALSE(Prefs::HasKey("s" + std::to_string(j)));
    }
    EXPECT_EQ(Prefs::GetFloat("f", -1), float(c) * 0.25f);
    if (c % 7 == 0) EXPECT_FALSE(Prefs::HasKey("gone"));
    else EXPECT_EQ(Prefs::GetInt("gone", -1), c);
}

TEST_F(PrefsFile, WriterKilledAtRandomMomentsKeepsEverySavedValue) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    int committed = 0;  // counter value verified after the previous round
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (!Prefs::Open(path_).ok()) _exit(2);
            int start = Prefs::GetInt("counter", 0) + 1;
            for (int i = start; i < start + 200000; ++i) {
                {
                    // One step's keys belong together; the background save never splits them.
                    Prefs::Batch batch;
                    WriterStep(i);
                }
                if (!Prefs::Save().ok()) _exit(3);
                if (write(fds[1], &i, sizeof i) != ssize_t(sizeof i)) _exit(4);
            }
            _exit(0);
        }
        close(fds[1]);
        // Let the writer get going, then kill it somewhere in its loop.
        pollfd p{fds[0], POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 10000), 1) << "the writer never saved";
        usleep(std::uniform_int_distribution<int>(0, 40000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "writer ended on its own, status " << status;

        int reported = committed, v = 0;
        ssize_t n;
        while ((n = read(fds[0], &v, sizeof v)) == ssize_t(sizeof v)) reported = v;
        close(fds[0]);
        EXPECT_GT(reported, committed);

        Log::ClearRecent();
        ASSERT_TRUE(Prefs::Open(path_).ok());
        EXPECT_FALSE(LoggedUnreadable());
        int c = Prefs::GetInt("counter", -1);
        // The save in flight at the kill may or may not have committed; nothing earlier is lost.
        EXPECT_TRUE(c == reported || c == reported + 1) << "counter " << c << ", reported " << reported;
        ExpectStateAfter(c);
        Prefs::Close();
        committed = c;
        if (HasFailure()) break;
    }
    EXPECT_TRUE(CorruptCopies().empty());
}

struct DamageCase {
    const char* name;
    void (*damage)(const std::string& path);
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const DamageCase kDamage[] = {
    {"garbage", [](const std::string& p) {
         std::mt19937 rng(7);
         std::string bytes(8192, '\0');
         for (char& ch : bytes) ch = char(rng());
         WriteBytes(p, bytes);
     }},
    {"text file", [](const std::string& p) { WriteBytes(p, std::string(3000, 'a') + "\nnot a db\n"); }},
    {"wrong table", [](const std::string& p) {
         sqlite3* db = nullptr;
         sqlite3_open(p.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, v INTEGER); INSERT INTO prefs VALUES('a', 1)",
                      nullptr, nullptr, nullptr);
         sqlite3_close(db);
     }},
    {"damaged pages", [](const std::string& p) {
         // A real store, then one of its b-tree pages overwritten.
         sqlite3* db = nullptr;
         sqlite3_open(p.c_str(), &db);
         sqlite3_exec(db, "PRAGMA page_size=1024; CREATE TABLE prefs(key TEXT PRIMARY KEY, "
                          "type TEXT NOT NULL, value)", nullptr, nullptr, nullptr);
         for (int i = 0; i < 400; ++i) {
             std::string sql = "INSERT INTO prefs VALUES('key" + std::to_string(i) +
                               "', 'string', '" + std::string(40, 'v') + "')";
             sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
         }
         sqlite3_close(db);
         std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(3 * 1024 + 10);
         f << std::string(900, '\x5a');
     }},
};

TEST_F(PrefsFile, UnreadableStoresAreMovedAsideAndDefaultsUsed) {
    testsupport::ExpectError expected1("is unreadable (file is not a database); moved aside");
    testsupport::ExpectError expected2("is unreadable (integrity check:");
    testsupport::ExpectError expected3("is unreadable (table prefs has the wrong columns); moved aside");
    for (const DamageCase& dc : kDamage) {
        SCOPED_TRACE(dc.name);
        for (auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
        Log::ClearRecent();
        dc.damage(path_);
        std::ifstream in(path_, std::ios::binary);
        std::string before((std::istreambuf_iterator<char>(in)), {});

        EXPECT_TRUE(Prefs::Open(path_).ok());
        EXPECT_TRUE(Prefs::IsOpen());
        EXPECT_TRUE(LoggedUnreadable());
        EXPECT_FALSE(Prefs::HasKey("a"));
        EXPECT_FALSE(Prefs::HasKey("key1"));
        EXPECT_EQ(Prefs::GetInt("sound_on", 1), 1);

        auto copies = CorruptCopies();
        ASSERT_EQ(copies.size(), 1u);
        std::ifstream moved(copies[0], std::ios::binary);
        std::string after((std::istreambuf_iterator<char>(moved)), {});
        EXPECT_EQ(after, before) << "the moved-aside file is the old one, untouched";

        // The fresh store works and keeps what is saved.
        Prefs::SetInt("sound_on", 0);
        ASSERT_TRUE(Prefs::Save().ok());
        Prefs::Close();
        Log::ClearRecent();
        ASSERT_TRUE(Prefs::Open(path_).ok());
        EXPECT_FALSE(LoggedUnreadable());
        EXPECT_EQ(Prefs::GetInt("sound_on", 1), 0);
        Prefs::Close();
    }
}

TEST_F(PrefsFile, OpenCreatesMissingFolders) {
    std::string nested = (dir_ / "a" / "b" / "prefs.sqlite").string();
    ASSERT_TRUE(Prefs::Open(nested).ok());
    Prefs::SetString("k", "v");
    ASSERT_TRUE(Prefs::Save().ok());
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(nested).ok());
    EXPECT_EQ(Prefs::GetString("k"), "v");
}

// --- Stores that are merely unavailable: never moved aside, values kept. ---

bool Logged(const std::string& part) {
    for (const auto& l : Log::Recent())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Runs `body` in a child process; its return value is the child's exit status.
int InChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class PrefsUnavailable : public PrefsFile {
protected:
    // A store holding two values, closed cleanly.
    void MakeStore() {
        ASSERT_TRUE(Prefs::Open(path_).ok());
        Prefs::SetInt("sound_on", 0);
        Prefs::SetString("effect", "Sepia");
        ASSERT_TRUE(Prefs::Save().ok());
        Prefs::Close();
        Log::ClearRecent();
    }
    void ExpectStoreKept() {
        EXPECT_TRUE(CorruptCopies().empty());
        ASSERT_TRUE(Prefs::Open(path_).ok());
        EXPECT_EQ(Prefs::GetInt("sound_on", 1), 0);
        EXPECT_EQ(Prefs::GetString("effect"), "Sepia");
        EXPECT_FALSE(LoggedUnreadable());
    }
};

// Another process holds the store: at start (it cannot even be read) and during a save.
TEST_F(PrefsUnavailable, LockedStoreIsWaitedForAndNeverMovedAside) {
    testsupport::ExpectError cannotOpen("Prefs: cannot open the store");
    testsupport::ExpectError saveFailed("Prefs: save failed");
    MakeStore();
    const std::string before = Bytes(path_);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);

    EXPECT_FALSE(Prefs::Open(path_).ok());
    EXPECT_TRUE(Prefs::IsOpen());
    EXPECT_FALSE(Prefs::FileAvailable());
    EXPECT_FALSE(LoggedUnreadable());
    EXPECT_TRUE(Logged("database is locked"));
    EXPECT_TRUE(CorruptCopies().empty());
    Prefs::SetString("effect", "Noir");
    EXPECT_FALSE(Prefs::Save().ok());
    EXPECT_TRUE(Logged("Prefs: save failed (cannot open " + path_ + ": database is locked)"));
    EXPECT_EQ(Prefs::GetString("effect"), "Noir") << "the run goes on with its own value";
    EXPECT_EQ(Bytes(path_), before) << "the locked file is left as it is";

    // The lock goes; the waiting change is saved and nothing stored is lost.
    sqlite3_close(other);
    EXPECT_TRUE(Prefs::Save().ok());
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(path_).ok());
    EXPECT_EQ(Prefs::GetString("effect"), "Noir");
    EXPECT_EQ(Prefs::GetInt("sound_on", 1), 0);

    // A writer holding the store while we save: the save fails with SQLite's message,
    // the change waits and goes in once the writer is done.
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Log::ClearRecent();
    Prefs::SetInt("sound_on", 1);
    EXPECT_FALSE(Prefs::Save().ok());
    EXPECT_TRUE(Logged("Prefs: save failed (database is locked)"));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(Prefs::Save().ok());
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(path_).ok());
    EXPECT_EQ(Prefs::GetInt("sound_on"), 1);
    EXPECT_TRUE(CorruptCopies().empty());
}

// A file-size limit stands in for a full disk: at start (SQLite cannot make its side
// files) and part-way through a run (saves start failing).
TEST_F(PrefsUnavailable, FullDiskKeepsTheStoreAndTheValues) {
    struct Case {
        const char* name;
        rlim_t limit;
    };
    for (const Case& c : {Case{"full at start", 1}, Case{"full during the run", 40000}}) {
        SCOPED_TRACE(c.name);
        for (auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
        MakeStore();
        const int status = InChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{c.limit, c.limit};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 10;
            (void)Prefs::Open(path_);
            if (Prefs::GetString("effect") != "Sepia") return 11;  // what was stored is read
            bool failed = false;
            for (int i = 0; i < 2000 && !failed; ++i) {
                Prefs::SetString("filler" + std::to_string(i), std::string(3000, 'x'));
                failed = !Prefs::Save().ok();
            }
            if (!failed) return 12;
            if (!Logged("Prefs: save failed (")) return 13;
            if (LoggedUnreadable()) return 14;
            if (Prefs::GetString("effect") != "Sepia") return 15;
            Prefs::Close();
            return 0;
        });
        EXPECT_EQ(status, 0);
        ExpectStoreKept();
        Prefs::Close();
    }
}

// A folder the run may not write to: the stored values are read and used, the file is left
// alone, and a damaged store there says it could not be moved aside.
TEST_F(PrefsUnavailable, ReadOnlyFolderIsReadAndLeftAlone) {
    MakeStore();
    const std::string before = Bytes(path_);
    auto readOnly = [&](const std::function<int()>& body) {
        return InChild([&] {
            // Root writes anywhere; a root run becomes an ordinary user first.
            if (geteuid() == 0) {
                for (auto& e : fs::directory_iterator(dir_))
                    if (chown(e.path().c_str(), 65534, 65534) != 0) return 20;
                if (chown(dir_.c_str(), 65534, 65534) != 0) return 21;
                if (setgid(65534) != 0 || setuid(65534) != 0) return 22;
            }
            if (chmod(dir_.c_str(), 0555) != 0) return 23;
            return body();
        });
    };
    EXPECT_EQ(readOnly([&] {
                  const bool opened = Prefs::Open(path_).ok();
                  if (opened || Prefs::FileAvailable()) return 1;
                  if (Prefs::GetString("effect") != "Sepia" || Prefs::GetInt("sound_on", 1) != 0) return 2;
                  if (!Logged("running with the 2 stored value(s) read from it")) return 3;
                  Prefs::SetString("effect", "Noir");
                  if (Prefs::Save().ok() || !Logged("Prefs: save failed (cannot open ")) return 4;
                  Prefs::Close();
                  return LoggedUnreadable() ? 5 : 0;
              }),
              0);
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(Bytes(path_), before);
    ExpectStoreKept();
    Prefs::Close();

    // Damaged, and no way to move it aside: the log says so plainly.
    WriteBytes(path_, std::string(3000, 'a'));
    EXPECT_EQ(readOnly([&] {
                  (void)Prefs::Open(path_);
                  if (!Logged("could not be moved aside (Permission denied); it is left as it is")) return 1;
                  if (Logged("nowhere")) return 2;
                  Prefs::SetInt("k", 1);
                  (void)Prefs::Save();
                  Prefs::Close();
                  return 0;
              }),
              0);
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(Bytes(path_), std::string(3000, 'a'));
}

TEST_F(PrefsUnavailable, DanglingSymlinkCreatesNoStoreOutsideTheFolder) {
    testsupport::ExpectError symlink("is a symbolic link");
    const fs::path outside = dir_ / "elsewhere" / "prefs.sqlite";
    fs::create_directories(outside.parent_path());
    fs::create_symlink(outside, path_);
    EXPECT_FALSE(Prefs::Open(path_).ok());
    EXPECT_TRUE(Logged("is a symbolic link"));
    Prefs::SetInt("k", 1);
    EXPECT_FALSE(Prefs::Save().ok());
    EXPECT_EQ(Prefs::GetInt("k"), 1);
    Prefs::Close();
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_TRUE(CorruptCopies().empty());
}

// Twenty fresh starts at once on a folder with no store: one creates it, every one keeps
// its value, nothing is moved aside.
TEST_F(PrefsUnavailable, ConcurrentFirstStartsAllKeepTheirValues) {
    constexpr int kStarts = 20;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> kids;
    for (int i = 0; i < kStarts; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(gate[1]);
            char c;
            if (read(gate[0], &c, 1) != 0) _exit(9);  // all start together when the gate closes
            Log::ClearRecent();
            if (!Prefs::Open(path_).ok()) _exit(2);
            Prefs::SetInt("start" + std::to_string(i), i);
            if (!Prefs::Save().ok()) _exit(3);
            Prefs::Close();
            _exit(LoggedUnreadable() ? 4 : 0);
        }
        kids.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_TRUE(CorruptCopies().empty());
    ASSERT_TRUE(Prefs::Open(path_).ok());
    for (int i = 0; i < kStarts; ++i) EXPECT_EQ(Prefs::GetInt("start" + std::to_string(i), -1), i) << i;
}

}  // namespace
