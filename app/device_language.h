// The desktop side of the device language. A phone's device library delivers the device
// language to the text catalogue's PromeniJezikECL by name; on the desktop the entry point
// does it once the scene is loaded: on the first start (no "jezik_eclipse" yet) it hands
// over the desktop's language (LC_ALL, LC_MESSAGES, LANG; an unknown or C/POSIX locale is
// English) as an internal name. A language asked for on the command line is applied after
// it, for this run only: the stored language stays what it was.
#pragma once

#include <string>

#include "platform/engine/scene.h"

// `jezikZaPokretanje`: internal name for this run, "" for none.
void IsporuciJezikUredjaja(eng::Scene& scene, const std::string& jezikZaPokretanje);
