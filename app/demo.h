// The built-in demo, run headless when there is no display: start screen → camera → a
// capture with a random effect → gallery, as far as the screens exist. Prints where the
// pictures and a screenshot landed.
#pragma once

#include <string>

#include "platform/engine/engine.h"

int RunDemo(eng::Engine& engine, const std::string& dataDir);
