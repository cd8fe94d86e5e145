// The built-in demo, run headless when there is no display: start screen → camera → a
// capture with a random effect → gallery, as far as the screens exist. It never touches
// the user's folders: without --data-dir it works in a new temporary data folder, and
// its album is always a folder inside the data folder. Prints where everything landed.
#pragma once

#include <string>

#include "platform/engine/engine.h"

// A new temporary folder for the demo's data ($TMPDIR or /tmp); "" when none can be made.
std::string MakeDemoDataDir();
// The demo's album (what the device gallery would be): a folder inside its data folder.
std::string DemoAlbumDir(const std::string& dataDir);

int RunDemo(eng::Engine& engine, const std::string& dataDir);
