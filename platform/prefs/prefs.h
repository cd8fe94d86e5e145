// The preference store: integer, float and string values under string keys, kept in
// SQLite ("prefs.sqlite" in the data directory, table prefs(key TEXT PRIMARY KEY,
// type TEXT, value)). Set* change the values at once for readers and reach the disk a
// moment later on their own (a background save a fraction of a second after the first
// unsaved change); Save() makes every change durable at once. A crash never corrupts the
// file nor loses a value that was saved.
//
// Only a store SQLite reports as damaged or not a database (or a table of another
// shape) is moved aside ("prefs.sqlite.corrupt-<time>") and the run starts with
// defaults. A store that is merely unavailable (locked by another process past the busy
// timeout, a read-only folder, a full disk, a symbolic link) is left exactly as it is:
// the run keeps what could be read (or the defaults) in memory, says so in the log, and
// tries to save again later.
#pragma once

#include <string>

#include "platform/base/result.h"

namespace eng {

class Prefs {
public:
    // Opens the store file (creating it); with an empty path the store lives in memory.
    // Fails when the file could not be used; the store is then open in memory all the same.
    static Status Open(const std::string& path);
    static void Close();  // saves first
    static bool IsOpen();
    // False while the file could not be opened for writing (changes wait in memory).
    static bool FileAvailable();

    static bool HasKey(const std::string& key);
    // A key of another type reads as the default.
    static int GetInt(const std::string& key, int def = 0);
    static float GetFloat(const std::string& key, float def = 0);
    static std::string GetString(const std::string& key, const std::string& def = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes every change since the last Save to disk.
    static Status Save();

    // Changes made while a Batch lives are saved together: the background save waits
    // until the last Batch ends, so a group of related keys is never half written.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
};

}  // namespace eng
