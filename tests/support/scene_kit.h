// Pieces that component tests put into their hand-built scenes, and the input and clock
// steps they drive them with (a fixed 60 frames per second).
#pragma once

#include "platform/base/math.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"

class Zvuci;

namespace testsupport {

// "MainCamera": orthographic size 5 at (0, 0, −10), the camera rays go through.
eng::Camera* AddMainCamera(eng::Scene& s);
// "Zvuci" with its four audio sources (no clips).
Zvuci* AddSounds(eng::Scene& s);
// "AnimacijeNaslova" with the four titles (off) and their four 0.8 s clips.
eng::GameObject* AddTitles(eng::Scene& s);

void RunFrames(eng::Engine& e, int n);
// Frames for `seconds` of game time.
void RunSeconds(eng::Engine& e, double seconds);
// Where an object's position lands on the screen through `cam`.
eng::Vec2 OnScreen(const eng::Camera* cam, const eng::GameObject* o);
// One frame with the primary finger going down / moving there and coming up.
void Press(eng::Engine& e, eng::Vec2 p);
void Release(eng::Engine& e, eng::Vec2 p);
// A quick click on the object: press and release queued together, then two frames.
void Tap(eng::Engine& e, const eng::Camera* cam, const eng::GameObject* o);

}  // namespace testsupport
