// Builders of the long-lived single objects that BuildCoreObjects assembles, usable on
// their own (tests, tools): the UI sound player and the title animator.
#pragma once

#include "app/scene_context.h"
#include "platform/engine/object.h"

// "Zvuci": the sound player with four child objects carrying the audio sources of the
// click, shutter, strip tick and shuffle sounds (a missing clip: an error line, silence).
eng::GameObject* BuildUiSounds(SceneContext& ctx);
// "AnimacijeNaslova": the title animator at the top of the screen with its four titles
// (children: crop, camera, photo, gallery), each with the four slide clips; titles off.
eng::GameObject* BuildTitleAnimator(SceneContext& ctx);
