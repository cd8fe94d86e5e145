// The preference store on SQLite. Reads come from an in-memory map; Set* update the map
// and mark the key dirty with a generation number; a background thread saves every dirty
// key a short moment after the first change (so a run killed at any time loses at most
// the last fraction of a second), and Save() does the same at once. The database runs in
// WAL mode with synchronous=FULL: a commit is on disk when it returns, and a process
// killed at any moment leaves either the old or the new state, never a torn one.
//
// What goes wrong when opening is told apart: a file SQLite reports as damaged or not a
// database is moved aside and the run starts with defaults; anything else (busy, locked,
// read-only, full, a symbolic link) leaves the file alone, keeps what could be read in
// memory and retries the save later.
#include "platform/prefs/prefs.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "platform/base/log.h"

namespace eng {

namespace {

using Value = std::variant<int, float, std::string>;
using Clock = std::chrono::steady_clock;

// How long a change waits for companions before the background save writes it.
constexpr auto kSaveDelay = std::chrono::milliseconds(250);
// A failed save is retried after this, doubling up to kRetryMax.
constexpr auto kRetryFirst = std::chrono::seconds(1);
constexpr auto kRetryMax = std::chrono::seconds(30);
// Another process holding the store: a statement waits this long for its lock, and
// opening is given up after kOpenPatience.
constexpr int kBusyTimeoutMs = 1000;
constexpr auto kOpenPatience = std::chrono::milliseconds(2000);

struct Store {
    // Lock order: dbMu before mu. Readers and writers of values take mu only.
    std::mutex dbMu;  // the connection and the file
    sqlite3* db = nullptr;
    std::string path;      // "" = in memory
    bool giveUp = false;   // the file is never to be written (a link, or damaged and stuck)

    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    std::map<std::string, Value> values;
    std::map<std::string, uint64_t> dirty;  // changed or deleted since the last save
    uint64_t generation = 0;
    bool clearAll = false;                  // DeleteAll since the last save
    uint64_t clearGeneration = 0;
    Clock::time_point firstDirty{};
    Clock::time_point retryAt{};
    Clock::duration retryDelay = kRetryFirst;
    int batches = 0;
    bool stop = false;
    std::thread saver;

    // A process that ends without Close: the saver stops (a thread left running would
    // end the process abnormally); Close is where the last changes are saved.
    ~Store() {
        {
            std::lock_guard lock(mu);
            stop = true;
        }
        cv.notify_all();
        if (saver.joinable()) saver.join();
        if (db) sqlite3_close(db);
    }
};

Store& S() {
    static Store s;
    return s;
}

// A prepared statement that finalises itself.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return rc_ == SQLITE_OK && st_ != nullptr; }
    sqlite3_stmt* get() { return st_; }

private:
    sqlite3_stmt* st_ = nullptr;
    int rc_ = SQLITE_OK;
};

// A failure: SQLite's (extended) result code and its message.
struct DbFail {
    int rc = SQLITE_OK;
    std::string msg;
    bool damaged = false;  // SQLite says damaged / not a database, or the table is not ours
};

DbFail FailOf(sqlite3* db, int rc) {
    DbFail f;
    f.rc = db ? sqlite3_extended_errcode(db) : rc;
    if (f.rc == SQLITE_OK) f.rc = rc;
    f.msg = db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
    const int primary = f.rc & 0xff;
    f.damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    return f;
}

bool Busy(const DbFail& f) {
    const int primary = f.rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Runs a statement without parameters that returns no rows we need.
bool Exec(sqlite3* db, const char* sql, DbFail& fail) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        fail = FailOf(db, rc);
        if (msg) fail.msg = msg;
        sqlite3_free(msg);
        return false;
    }
    return true;
}

const char* TypeName(const Value& v) {
    switch (v.index()) {
        case 0: return "int";
        case 1: return "float";
        default: return "string";
    }
}

// Checks the file: integrity, and the prefs table's shape (created when absent, which
// is safe when several first starts race: the loser finds the winner's table).
bool CheckAndPrepare(sqlite3* db, bool writable, DbFail& fail) {
    // Only reads until the file is known to be ours, so that a file moved aside is
    // exactly what was found. Reading the header is where a non-database file shows up.
    {
        Stmt st(db, "PRAGMA integrity_check(3)");
        if (!st.ok()) { fail = FailOf(db, SQLITE_ERROR); return false; }
        const int rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW) { fail = FailOf(db, rc); return false; }
        const unsigned char* t = sqlite3_column_text(st.get(), 0);
        std::string first = t ? reinterpret_cast<const char*>(t) : "";
        if (first != "ok") {
            // Keep the log line on one line.
            for (char& c : first) if (c == '\n' || c == '\r') c = ' ';
            fail = {SQLITE_CORRUPT, "integrity check: " + first, true};
            return false;
        }
    }
    // Expected columns: key TEXT PRIMARY KEY, type TEXT NOT NULL, value.
    struct Col { std::string type; bool notNull; int pk; };
    std::map<std::string, Col> cols;
    {
        Stmt st(db, "PRAGMA table_info(prefs)");
        if (!st.ok()) { fail = FailOf(db, SQLITE_ERROR); return false; }
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            auto text = [&](int i) {
                const unsigned char* p = sqlite3_column_text(st.get(), i);
                return std::string(p ? reinterpret_cast<const char*>(p) : "");
            };
            cols[text(1)] = Col{text(2), sqlite3_column_int(st.get(), 3) != 0,
                                sqlite3_column_int(st.get(), 5)};
        }
        if (rc != SQLITE_DONE) { fail = FailOf(db, rc); return false; }
    }
    auto has = [&](const char* name) { return cols.count(name) != 0; };
    if (!cols.empty() &&
        (cols.size() != 3 || !has("key") || !has("type") || !has("value") ||
         cols["key"].pk != 1 || cols["type"].pk != 0 || cols["value"].pk != 0)) {
        fail = {SQLITE_CORRUPT, "table prefs has the wrong columns", true};
        return false;
    }
    if (!writable) return true;
    // WAL with synchronous=FULL: a commit is durable when it returns, and a crash at any
    // point leaves the last committed state.
    if (!Exec(db, "PRAGMA journal_mode=WAL", fail)) return false;
    if (!Exec(db, "PRAGMA synchronous=FULL", fail)) return false;
    return Exec(db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)",
                fail);
}

bool LoadAll(sqlite3* db, std::map<std::string, Value>& out, DbFail& fail) {
    Stmt st(db, "SELECT key, type, value FROM prefs");
    if (!st.ok()) { fail = FailOf(db, SQLITE_ERROR); return false; }
    int rc;
    int skipped = 0;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = st.get();
        const unsigned char* k = sqlite3_column_text(s, 0);
        const unsigned char* t = sqlite3_column_text(s, 1);
        if (!k || !t) { ++skipped; continue; }
        std::string key(reinterpret_cast<const char*>(k), size_t(sqlite3_column_bytes(s, 0)));
        std::string type(reinterpret_cast<const char*>(t));
        int vt = sqlite3_column_type(s, 2);
        if (type == "int" && vt == SQLITE_INTEGER) {
            out[key] = int(sqlite3_column_int64(s, 2));
        } else if (type == "float" && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER)) {
            out[key] = float(sqlite3_column_double(s, 2));
        } else if (type == "string" && vt == SQLITE_TEXT) {
            const unsigned char* v = sqlite3_column_text(s, 2);
            out[key] = std::string(reinterpret_cast<const char*>(v),
                                   size_t(sqlite3_column_bytes(s, 2)));
        } else {
            ++skipped;
        }
    }
    if (rc != SQLITE_DONE) { fail = FailOf(db, rc); return false; }
    if (skipped > 0) {
        Log::Warning("Prefs: skipped " + std::to_string(skipped) +
                     " entries of an unknown type or with a mismatched value");
    }
    return true;
}

// Moves the store and its side files aside under a name that is not taken yet. On
// failure nothing is changed and the reason is returned.
Result<std::string> MoveAside(const std::string& path) {
    namespace fs = std::filesystem;
    std::string base = path + ".corrupt-" + std::to_string(long(std::time(nullptr)));
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n) target = base + "." + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) return Fail(ec.message());
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        std::error_code e;
        if (fs::exists(path + side, e)) fs::rename(path + side, target + side, e);
    }
    return target;
}

sqlite3* OpenDb(const std::string& path, bool writable, DbFail& fail) {
    sqlite3* db = nullptr;
    int flags = (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                SQLITE_OPEN_NOMUTEX;
    if (!path.empty()) flags |= SQLITE_OPEN_NOFOLLOW;
    const int rc = sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        fail = FailOf(db, rc);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    return db;
}

// Opens and validates; with `values` the stored values are loaded into it.
sqlite3* OpenValid(const std::string& path, bool writable, std::map<std::string, Value>* values,
                   DbFail& fail) {
    sqlite3* db = OpenDb(path, writable, fail);
    if (!db) return nullptr;
    std::map<std::string, Value> loaded;
    if (!CheckAndPrepare(db, writable, fail) || (values && !LoadAll(db, loaded, fail))) {
        sqlite3_close(db);
        return nullptr;
    }
    if (values) *values = std::move(loaded);
    return db;
}

// Opens for writing, waiting out another process's lock. SQLite reports some conflicts
// at once without waiting (a change of journal mode while another start reads), so the
// whole opening is tried again after a short pause until the time is up.
sqlite3* OpenWithRetry(const std::string& path, std::map<std::string, Value>* values, DbFail& fail) {
    const auto end = Clock::now() + kOpenPatience;
    for (int attempt = 0;; ++attempt) {
        sqlite3* db = OpenValid(path, true, values, fail);
        if (db || !Busy(fail) || Clock::now() >= end) return db;
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + (attempt * 7 + ::getpid()) % 20));
    }
}

bool IsSymlink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct Entry {
    std::string key;
    std::optional<Value> value;  // none: deleted
    uint64_t generation;
};

void ScheduleRetry(Store& s) {
    s.retryAt = Clock::now() + s.retryDelay;
    s.retryDelay = std::min<Clock::duration>(s.retryDelay * 2, kRetryMax);
}

// Writes the pending changes in one transaction. Needs dbMu, not mu.
Status SaveWithDb(Store& s) {
    std::vector<Entry> entries;
    bool clearAll = false;
    uint64_t clearGeneration = 0;
    {
        std::lock_guard lock(s.mu);
        if (!s.open) return Fail("Prefs: the store is not open");
        if (s.dirty.empty() && !s.clearAll) return Status::Ok();
        clearAll = s.clearAll;
        clearGeneration = s.clearGeneration;
        entries.reserve(s.dirty.size());
        for (const auto& [key, gen] : s.dirty) {
            auto v = s.values.find(key);
            entries.push_back({key, v == s.values.end() ? std::nullopt : std::optional<Value>(v->second), gen});
        }
    }
    auto failed = [&](const std::string& what) -> Status {
        Log::Error("Prefs: save failed (" + what + "); the changes stay in memory and saving is retried later");
        std::lock_guard lock(s.mu);
        ScheduleRetry(s);
        return Fail("Prefs: save failed (" + what + ")");
    };
    if (!s.db) {
        if (s.giveUp) {
            std::lock_guard lock(s.mu);
            s.retryAt = Clock::time_point::max();
            return Fail("Prefs: " + s.path + " is not used in this run; the changes stay in memory");
        }
        DbFail fail;
        s.db = OpenWithRetry(s.path, nullptr, fail);
        if (!s.db) return failed("cannot open " + s.path + ": " + fail.msg);
        Log::Info("Prefs: the store " + s.path + " can be written again");
    }
    sqlite3* db = s.db;
    DbFail fail;
    if (!Exec(db, "BEGIN IMMEDIATE", fail)) return failed(fail.msg);
    bool ok = true;
    if (clearAll) ok = Exec(db, "DELETE FROM prefs", fail);
    if (ok) {
        Stmt up(db, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
        Stmt del(db, "DELETE FROM prefs WHERE key = ?1");
        ok = up.ok() && del.ok();
        if (!ok) fail = FailOf(db, SQLITE_ERROR);
        for (auto it = entries.begin(); ok && it != entries.end(); ++it) {
            sqlite3_stmt* st = it->value ? up.get() : del.get();
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            sqlite3_bind_text(st, 1, it->key.data(), int(it->key.size()), SQLITE_TRANSIENT);
            if (it->value) {
                const Value& v = *it->value;
                sqlite3_bind_text(st, 2, TypeName(v), -1, SQLITE_STATIC);
                if (auto* i = std::get_if<int>(&v)) {
                    sqlite3_bind_int64(st, 3, *i);
                } else if (auto* f = std::get_if<float>(&v)) {
                    sqlite3_bind_double(st, 3, double(*f));
                } else {
                    const auto& str = std::get<std::string>(v);
                    sqlite3_bind_text(st, 3, str.data(), int(str.size()), SQLITE_TRANSIENT);
                }
            }
            if (const int rc = sqlite3_step(st); rc != SQLITE_DONE) {
                fail = FailOf(db, rc);
                ok = false;
            }
        }
    }
    if (ok) ok = Exec(db, "COMMIT", fail);
    if (!ok) {
        DbFail ignored;
        if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK", ignored);
        return failed(fail.msg);
    }
    std::lock_guard lock(s.mu);
    // Keys changed again while the transaction ran stay dirty for the next save.
    for (const Entry& e : entries) {
        auto it = s.dirty.find(e.key);
        if (it != s.dirty.end() && it->second == e.generation) s.dirty.erase(it);
    }
    if (clearAll && s.clearGeneration == clearGeneration) s.clearAll = false;
    s.retryAt = {};
    s.retryDelay = kRetryFirst;
    return Status::Ok();
}

void SaverLoop(Store& s) {
    std::unique_lock lock(s.mu);
    while (!s.stop) {
        if ((s.dirty.empty() && !s.clearAll) || s.batches > 0) {
            s.cv.wait(lock);
            continue;
        }
        const auto due = std::max(s.firstDirty + kSaveDelay, s.retryAt);
        if (due == Clock::time_point::max()) {
            s.cv.wait(lock);
            continue;
        }
        if (Clock::now() < due) {
            s.cv.wait_until(lock, due);
            continue;
        }
        lock.unlock();
        {
            std::lock_guard db(s.dbMu);
            (void)SaveWithDb(s);  // logs its own failure and schedules the retry
        }
        lock.lock();
    }
}

void MarkDirty(Store& s, const std::string& key) {
    if (s.dirty.empty() && !s.clearAll) s.firstDirty = Clock::now();
    s.dirty[key] = ++s.generation;
    s.cv.notify_all();
}

void CloseStore(Store& s) {
    {
        std::lock_guard lock(s.mu);
        s.stop = true;
    }
    s.cv.notify_all();
    if (s.saver.joinable()) s.saver.join();
    std::lock_guard db(s.dbMu);
    {
        std::lock_guard lock(s.mu);
        if (!s.open) {
            s.stop = false;
            return;
        }
    }
    (void)SaveWithDb(s);  // logs a failure itself
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
    s.path.clear();
    s.giveUp = false;
    std::lock_guard lock(s.mu);
    s.open = false;
    s.values.clear();
    s.dirty.clear();
    s.clearAll = false;
    s.retryAt = {};
    s.retryDelay = kRetryFirst;
    s.batches = 0;
    s.stop = false;
}

template <typename T>
T GetTyped(const std::string& key, const T& def) {
    Store& s = S();
    std::lock_guard lock(s.mu);
    auto it = s.values.find(key);
    if (it == s.values.end()) return def;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return def;
}

void SetValue(const std::string& key, Value v) {
    Store& s = S();
    std::lock_guard lock(s.mu);
    s.values[key] = std::move(v);
    MarkDirty(s, key);
}

// Opens the file read-only without taking locks or creating side files.
sqlite3* OpenImmutable(const std::string& path) {
    std::string uri = "file:";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    uri += "?immutable=1";
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(uri.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// The store could not be opened for writing and is not damaged: read what can be read
// without changing the file, and say what happened.
std::map<std::string, Value> ReadWhatCan(const std::string& path, const DbFail& why) {
    std::map<std::string, Value> values;
    DbFail readFail;
    bool read = false;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        if (sqlite3* db = OpenValid(path, false, &values, readFail)) {
            sqlite3_close(db);
            read = true;
        } else if (sqlite3* frozen = OpenImmutable(path)) {
            // A read-only folder: SQLite cannot make its lock files there. Reading the file
            // as it is, without locks, is all that is left.
            DbFail ignored;
            read = CheckAndPrepare(frozen, false, ignored) && LoadAll(frozen, values, ignored);
            if (!read) values.clear();
            sqlite3_close(frozen);
        }
    }
    Log::Error("Prefs: cannot open the store " + path + " for writing (" + why.msg + "); " +
               (read ? "running with the " + std::to_string(values.size()) + " stored value(s) read from it"
                     : std::string("running with defaults")) +
               ", kept in memory; the file is left as it is and saving is retried later");
    return values;
}

}  // namespace

Status Prefs::Open(const std::string& path) {
    Store& s = S();
    CloseStore(s);
    std::lock_guard dbLock(s.dbMu);

    std::map<std::string, Value> values;
    sqlite3* db = nullptr;
    bool giveUp = false;
    Status result = Status::Ok();
    DbFail fail;
    if (path.empty()) {
        db = OpenValid("", true, &values, fail);
        if (!db) return Fail("Prefs: cannot open an in-memory store (" + fail.msg + ")");
    } else if (IsSymlink(path)) {
        // Following it could create or change a store outside the data folder.
        Log::Error("Prefs: the store " + path + " is a symbolic link; it is not followed and left as it is, "
                   "settings are kept in memory for this run");
        giveUp = true;
        result = Fail("Prefs: " + path + " is a symbolic link");
    } else {
        std::error_code ec;
        auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        db = OpenWithRetry(path, &values, fail);
        if (!db && fail.damaged) {
            auto moved = MoveAside(path);
            if (moved) {
                Log::Error("Prefs: store " + path + " is unreadable (" + fail.msg + "); moved aside to " +
                           moved.value() + ", starting with defaults");
                DbFail fresh;
                db = OpenWithRetry(path, &values, fresh);
                if (!db) {
                    values = {};
                    result = Fail("Prefs: cannot create " + path + " (" + fresh.msg + ")");
                    Log::Error("Prefs: cannot create a new store at " + path + " (" + fresh.msg +
                               "); settings are kept in memory and saving is retried later");
                }
            } else {
                Log::Error("Prefs: store " + path + " is unreadable (" + fail.msg +
                           ") and could not be moved aside (" + moved.error() +
                           "); it is left as it is, starting with defaults kept in memory for this run");
                giveUp = true;
                result = Fail("Prefs: " + path + " is damaged and could not be moved aside");
            }
        } else if (!db) {
            values = ReadWhatCan(path, fail);
            result = Fail("Prefs: cannot open " + path + " for writing (" + fail.msg + ")");
        }
    }
    s.db = db;
    s.path = path;
    s.giveUp = giveUp;
    {
        std::lock_guard lock(s.mu);
        s.values = std::move(values);
        s.dirty.clear();
        s.clearAll = false;
        s.open = true;
        s.stop = false;
    }
    s.saver = std::thread(SaverLoop, std::ref(s));
    return result;
}

void Prefs::Close() { CloseStore(S()); }

bool Prefs::IsOpen() {
    Store& s = S();
    std::lock_guard lock(s.mu);
    return s.open;
}

bool Prefs::FileAvailable() {
    Store& s = S();
    std::lock_guard db(s.dbMu);
    return s.db != nullptr && !s.path.empty();
}

bool Prefs::HasKey(const std::string& key) {
    Store& s = S();
    std::lock_guard lock(s.mu);
    return s.values.count(key) != 0;
}

int Prefs::GetInt(const std::string& key, int def) { return GetTyped<int>(key, def); }
float Prefs::GetFloat(const std::string& key, float def) { return GetTyped<float>(key, def); }
std::string Prefs::GetString(const std::string& key, const std::string& def) {
    return GetTyped<std::string>(key, def);
}

void Prefs::SetInt(const std::string& key, int value) { SetValue(key, value); }
void Prefs::SetFloat(const std::string& key, float value) { SetValue(key, value); }
void Prefs::SetString(const std::string& key, const std::string& value) { SetValue(key, value); }

void Prefs::DeleteKey(const std::string& key) {
    Store& s = S();
    std::lock_guard lock(s.mu);
    s.values.erase(key);
    MarkDirty(s, key);
}

void Prefs::DeleteAll() {
    Store& s = S();
    std::lock_guard lock(s.mu);
    if (s.dirty.empty() && !s.clearAll) s.firstDirty = Clock::now();
    s.values.clear();
    s.dirty.clear();
    s.clearAll = true;
    s.clearGeneration = ++s.generation;
    s.cv.notify_all();
}

Status Prefs::Save() {
    Store& s = S();
    std::lock_guard db(s.dbMu);
    return SaveWithDb(s);
}

Prefs::Batch::Batch() {
    Store& s = S();
    std::lock_guard lock(s.mu);
    ++s.batches;
}

Prefs::Batch::~Batch() {
    Store& s = S();
    std::lock_guard lock(s.mu);
    if (s.batches > 0) --s.batches;
    s.cv.notify_all();
}

}  // namespace eng
