// Builder of the start-up stage (connection gate, no-internet dialog, consent screens).
#pragma once

#include "app/scene_context.h"
#include "platform/engine/object.h"

// Builds "SaglasnostEkran", "NoInternetDijalog" and "ProveraKonekcije". Call it after every
// other screen and its wiring: it decides which of the objects built so far wait.
eng::GameObject* BuildStartupGate(SceneContext& ctx);
