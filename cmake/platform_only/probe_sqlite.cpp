// Built only by the PlatformBoundary test, which expects this include to stop the build.
#include <sqlite3.h>
