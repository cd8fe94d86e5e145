// The CPU renderer: draws the scene through its cameras, in depth order, each into its
// viewport of an RGBA8 framebuffer, then applies the camera's post effects. The frame is
// split into horizontal bands drawn by the worker pool.
#pragma once

#include <memory>

#include "platform/base/image.h"
#include "platform/base/thread_pool.h"

namespace eng {

class Scene;

class SceneRenderer {
public:
    explicit SceneRenderer(int threads = 0);
    ~SceneRenderer();
    // Draws `scene` into `frame` (resized to width × height × magnification). Keeps its
    // buffers between frames: no heap allocation in the steady state.
    void Render(const Scene& scene, Image& frame, int screenWidth, int screenHeight,
                int magnification = 1);
    ThreadPool& pool();

    // cachedQuads: quads blended from their filtered copy kept from an earlier frame.
    struct Stats { int drawCalls = 0; int textGlyphs = 0; int cachedQuads = 0; };
    const Stats& lastStats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
