// The live camera screen's builder (BuildCameraScreen, declared in app/scene_context.h)
// and the geometry it lays the screen out by.
#pragma once

#include "app/scene_context.h"

// The square view (the effect camera's viewport) in the main camera's world units:
// left, bottom, right, top. Buttons that are not hidden during a capture stay outside it.
struct CameraScreenView {
    float left = 0, bottom = 0, right = 0, top = 0;
    float centreY() const { return (bottom + top) / 2; }
};
CameraScreenView CameraScreenViewInUi(int screenWidth, int screenHeight);
