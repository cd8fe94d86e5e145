// The preference store: integer, float and string values under string keys, kept in
// SQLite ("prefs.sqlite" in the data directory, table prefs(key TEXT PRIMARY KEY,
// type TEXT, value)). Set* change the values at once for readers; Save() makes every
// change durable in one transaction. A crash never corrupts the file nor loses a value
// that was saved. A store that cannot be opened, or is corrupt, is moved aside
// ("prefs.sqlite.corrupt-<time>") with an error line and the run starts with defaults.
#pragma once

#include <string>

#include "platform/base/result.h"

namespace eng {

class Prefs {
public:
    // Opens the store file (creating it); with an empty path the store lives in memory.
    static Status Open(const std::string& path);
    static void Close();  // saves first
    static bool IsOpen();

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
};

}  // namespace eng
