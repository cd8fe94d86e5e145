// The start screen's builder, by a name of its own (BuildStartScreen calls it), so code
// that assembles part of the scene can build the start screen alone.
#pragma once

#include "app/scene_context.h"
#include "platform/engine/object.h"

// "PocetniEkran" with its background, name, the three buttons and the controller
// "kontrolaPocetniEkran"; registers the wiring of the working screens' object lists.
eng::GameObject* BuildStartScreenObjects(SceneContext& ctx);
