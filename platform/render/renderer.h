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
    // How much drawing a loop over the frame's rows gives each thread it takes, in
    // milliseconds of one thread's work (default 1). Every thread that joins costs a
    // wake-up and a cold cache: a frame that has a whole display period to be drawn in
    // asks for more work per thread and so for fewer threads.
    void SetWorkPerThread(double milliseconds);
    // Whether an item leaves out the columns that a later opaque part of a picture paints
    // over in full in the rows drawn (default on; the frame is the same either way, which
    // tests compare).
    void SetSkipPaintedOver(bool skip);

    // cachedQuads: quads blended from their filtered copy kept from an earlier frame;
    // cachedPlanes: those of them kept as one colour and an alpha plane.
    // unchanged: nothing was drawn, the frame already holds exactly what this one shows
    // (the same items, textures, glyphs and post effects as the last frame drawn into it).
    // drawnRows: rows of the frame drawn; with keepUnchanged, only the areas in which the
    // frame can differ from the last one are drawn again (rows, and in them the columns
    // that changed). firstChangedRow, endChangedRow: the frame's rows (top first) that can
    // differ from the last frame drawn into it lie in [first, end); all of them after a
    // frame drawn in full, none when unchanged.
    struct Stats {
        int drawCalls = 0;
        int textGlyphs = 0;
        int cachedQuads = 0;
        int cachedPlanes = 0;
        bool unchanged = false;
        int drawnRows = 0;
        int firstChangedRow = 0, endChangedRow = 0;
        long long pixelsLeftOut = 0;  // of items, where a later opaque part paints over them
    };
    const Stats& lastStats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
