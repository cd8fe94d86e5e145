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
    // keepUnchanged: `frame` is the caller's own buffer that only this renderer writes,
    // always the same one; when the scene would come out exactly as it was last drawn
    // there, the frame is left as it is (lastStats().unchanged).
    void Render(const Scene& scene, Image& frame, int screenWidth, int screenHeight,
                int magnification = 1, bool keepUnchanged = false);
    ThreadPool& pool();

    // cachedQuads: quads blended from their filtered copy kept from an earlier frame.
    // unchanged: nothing was drawn, the frame already holds exactly what this one shows
    // (the same items, textures, glyphs and post effects as the last frame drawn into it).
    // drawnRows: rows of the frame drawn; with keepUnchanged, only the areas in which the
    // frame can differ from the last one are drawn again (rows, and in them the columns
    // that changed).
    struct Stats {
        int drawCalls = 0;
        int textGlyphs = 0;
        int cachedQuads = 0;
        bool unchanged = false;
        int drawnRows = 0;
    };
    const Stats& lastStats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
