// Built only by the PlatformBoundary test, which expects this include to stop the build.
#include <SDL.h>
