// The preference store on SQLite. Reads come from an in-memory map; Set* update the map
// and mark the key dirty; Save() writes every dirty key (and every deletion) in one
// transaction. The database runs in WAL mode with synchronous=FULL: a commit is on disk
// when Save() returns, and a process killed at any moment leaves either the old or the
// new state, never a torn one. A file that cannot be read as our store is moved aside
// and the run starts with defaults.
#include "platform/prefs/prefs.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <variant>

#include "platform/base/log.h"

namespace eng {

namespace {

using Value = std::variant<int, float, std::string>;

struct Store {
    std::mutex mu;
    sqlite3* db = nullptr;
    bool open = false;
    std::string path;                       // "" = in memory
    std::map<std::string, Value> values;
    std::set<std::string> dirty;            // changed or deleted since the last Save
    bool clearAll = false;                  // DeleteAll since the last Save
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

std::string DbError(sqlite3* db) {
    return db ? std::string(sqlite3_errmsg(db)) : std::string("out of memory");
}

// Runs a statement without parameters that returns no rows we need.
bool Exec(sqlite3* db, const char* sql, std::string& err) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        err = msg ? msg : DbError(db);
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

// Checks the file: integrity, and the prefs table's shape (created when absent).
bool CheckAndPrepare(sqlite3* db, std::string& err) {
    // Only reads until the file is known to be ours, so that a file moved aside is
    // exactly what was found. Reading the header is where a non-database file shows up.
    {
        Stmt st(db, "PRAGMA integrity_check(3)");
        if (!st.ok()) { err = DbError(db); return false; }
        int rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW) { err = DbError(db); return false; }
        const unsigned char* t = sqlite3_column_text(st.get(), 0);
        std::string first = t ? reinterpret_cast<const char*>(t) : "";
        if (first != "ok") {
            // Keep the log line on one line.
            for (char& c : first) if (c == '\n' || c == '\r') c = ' ';
            err = "integrity check: " + first;
            return false;
        }
    }
    // Expected columns: key TEXT PRIMARY KEY, type TEXT NOT NULL, value.
    struct Col { std::string type; bool notNull; int pk; };
    std::map<std::string, Col> cols;
    {
        Stmt st(db, "PRAGMA table_info(prefs)");
        if (!st.ok()) { err = DbError(db); return false; }
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            auto text = [&](int i) {
                const unsigned char* p = sqlite3_column_text(st.get(), i);
                return std::string(p ? reinterpret_cast<const char*>(p) : "");
            };
            cols[text(1)] = Col{text(2), sqlite3_column_int(st.get(), 3) != 0,
                                sqlite3_column_int(st.get(), 5)};
        }
        if (rc != SQLITE_DONE) { err = DbError(db); return false; }
    }
    auto has = [&](const char* name) { return cols.count(name) != 0; };
    if (!cols.empty() &&
        (cols.size() != 3 || !has("key") || !has("type") || !has("value") ||
         cols["key"].pk != 1 || cols["type"].pk != 0 || cols["value"].pk != 0)) {
        err = "table prefs has the wrong columns";
        return false;
    }
    // WAL with synchronous=FULL: a commit is durable when it returns, and a crash at any
    // point leaves the last committed state.
    if (!Exec(db, "PRAGMA journal_mode=WAL", err)) return false;
    if (!Exec(db, "PRAGMA synchronous=FULL", err)) return false;
    if (cols.empty()) {
        return Exec(db,
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)",
                    err);
    }
    return true;
}

bool LoadAll(sqlite3* db, std::map<std::string, Value>& out, std::string& err) {
    Stmt st(db, "SELECT key, type, value FROM prefs");
    if (!st.ok()) { err = DbError(db); return false; }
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
    if (rc != SQLITE_DONE) { err = DbError(db); return false; }
    if (skipped > 0) {
        Log::Warning("Prefs: skipped " + std::to_string(skipped) +
                     " entries of an unknown type or with a mismatched value");
    }
    return true;
}

// Moves the store and its side files aside under a name that is not taken yet.
std::string MoveAside(const std::string& path) {
    namespace fs = std::filesystem;
    std::string base = path + ".corrupt-" + std::to_string(long(std::time(nullptr)));
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n) target = base + "." + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec && fs::exists(path)) {
        // Could not rename (e.g. read-only folder): try removing so a fresh store can start.
        std::error_code ec2;
        fs::remove(path, ec2);
        target = "(nowhere: " + ec.message() + ")";
    }
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        std::error_code e;
        if (fs::exists(path + side, e)) fs::rename(path + side, target + side, e);
        if (e) fs::remove(path + side, e);
    }
    return target;
}

sqlite3* OpenDb(const std::string& path, std::string& err) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        err = DbError(db);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_extended_result_codes(db, 1);
    return db;
}

// Opens and validates; on success the values are loaded.
sqlite3* OpenValid(const std::string& path, std::map<std::string, Value>& values,
                   std::string& err) {
    sqlite3* db = OpenDb(path, err);
    if (!db) return nullptr;
    if (!CheckAndPrepare(db, err) || !LoadAll(db, values, err)) {
        sqlite3_close(db);
        values.clear();
        return nullptr;
    }
    return db;
}

Status SaveLocked(Store& s) {
    if (!s.open) return Fail("Prefs: the store is not open");
    if (s.dirty.empty() && !s.clearAll) return Status::Ok();
    std::string err;
    sqlite3* db = s.db;
    if (!Exec(db, "BEGIN IMMEDIATE", err)) return Fail("Prefs: cannot save (" + err + ")");
    bool ok = true;
    if (s.clearAll) ok = Exec(db, "DELETE FROM prefs", err);
    if (ok) {
        Stmt up(db, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
        Stmt del(db, "DELETE FROM prefs WHERE key = ?1");
        ok = up.ok() && del.ok();
        if (!ok) err = DbError(db);
        for (auto it = s.dirty.begin(); ok && it != s.dirty.end(); ++it) {
            const std::string& key = *it;
            auto v = s.values.find(key);
            sqlite3_stmt* st = v == s.values.end() ? del.get() : up.get();
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            if (v != s.values.end()) {
                sqlite3_bind_text(st, 2, TypeName(v->second), -1, SQLITE_STATIC);
                if (auto* i = std::get_if<int>(&v->second)) {
                    sqlite3_bind_int64(st, 3, *i);
                } else if (auto* f = std::get_if<float>(&v->second)) {
                    sqlite3_bind_double(st, 3, double(*f));
                } else {
                    const auto& str = std::get<std::string>(v->second);
                    sqlite3_bind_text(st, 3, str.data(), int(str.size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(st) != SQLITE_DONE) {
                err = DbError(db);
                ok = false;
            }
        }
    }
    if (ok) ok = Exec(db, "COMMIT", err);
    if (!ok) {
        std::string ignored;
        Exec(db, "ROLLBACK", ignored);
        Log::Error("Prefs: save failed (" + err + "); the changes stay pending");
        return Fail("Prefs: save failed (" + err + ")");
    }
    s.dirty.clear();
    s.clearAll = false;
    return Status::Ok();
}

void CloseLocked(Store& s) {
    if (s.open) {
        Status st = SaveLocked(s);
        (void)st;  // SaveLocked logged a failure already
    }
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
    s.open = false;
    s.values.clear();
    s.dirty.clear();
    s.clearAll = false;
    s.path.clear();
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
    s.dirty.insert(key);
}

}  // namespace

Status Prefs::Open(const std::string& path) {
    Store& s = S();
    std::lock_guard lock(s.mu);
    CloseLocked(s);

    if (!path.empty()) {
        std::error_code ec;
        auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    }
    std::string err;
    sqlite3* db = OpenValid(path, s.values, err);
    Status result = Status::Ok();
    if (!db && !path.empty()) {
        std::string moved = MoveAside(path);
        Log::Error("Prefs: store " + path + " is unreadable (" + err + "); moved aside to " +
                   moved + ", starting with defaults");
        std::string err2;
        db = OpenValid(path, s.values, err2);
        if (!db) {
            // Keep the run going on a store that lives in memory only.
            Log::Error("Prefs: cannot create a new store at " + path + " (" + err2 +
                       "); settings of this run will not be kept");
            result = Fail("Prefs: cannot create " + path + " (" + err2 + ")");
            db = OpenValid("", s.values, err2);
        }
    }
    if (!db) return Fail("Prefs: cannot open an in-memory store (" + err + ")");
    s.db = db;
    s.open = true;
    s.path = path;
    return result;
}

void Prefs::Close() {
    Store& s = S();
    std::lock_guard lock(s.mu);
    CloseLocked(s);
}

bool Prefs::IsOpen() {
    Store& s = S();
    std::lock_guard lock(s.mu);
    return s.open;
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
    s.dirty.insert(key);
}

void Prefs::DeleteAll() {
    Store& s = S();
    std::lock_guard lock(s.mu);
    s.values.clear();
    s.dirty.clear();
    s.clearAll = true;
}

Status Prefs::Save() {
    Store& s = S();
    std::lock_guard lock(s.mu);
    return SaveLocked(s);
}

}  // namespace eng
