// Stand-in for the SQLite header outside platform/ (see the top CMakeLists.txt).
#error "SQLite is wrapped by platform/prefs: include its header instead of <sqlite3.h>"
