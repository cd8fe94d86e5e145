// Synthetic camera: a photo-like outdoor scene (sky, clouds, sun, hills, textured
// ground, a colour chart with skin tones) with a few shapes that move with the frame
// number; the front variant shows a face close up.
//
// Cost per frame is restoring, from the cached still background, the boxes the moving
// parts covered in the previous frame (the whole frame the first time), plus the moving
// parts themselves: small shapes are drawn per pixel, the large ones (the sun with its glow, the face) are
// pre-drawn once into sprites that are only moved by whole pixels and blended. As a
// webcam's driver does, the camera draws on a thread of its own, one frame ahead, into
// the back one of two buffers; a frame's update hands that buffer to the texture and
// sets the thread on the next frame, so the logic thread only swaps. The background is drawn in
// the upright scene with per-column tables and then turned; it is kept in a small cache
// so that switching between the rear and front camera does not draw it again.
//
// The scene is drawn upright and stored turned into the sensor's orientation: with a
// rotation of 90 the upright scene's top is the frame's left edge, so turning the
// picture clockwise by 90 degrees, as the app does for a rear camera, stands it up.
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/thread_pool.h"
#include "platform/camera/sources.h"
#include "platform/render/raster.h"

namespace eng::camera {
namespace {

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Smooth(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
uint8_t ToByte(float v) { return uint8_t(Clamp01(v) * 255.0f + 0.5f); }

// Integer lattice hash in 0..1: the same everywhere, so frames are reproducible.
float Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return float(h & 0xffffff) / float(0xffffff);
}

float ValueNoise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    const float top = a + (b - a) * tx;
    return top + ((c + (d - c) * tx) - top) * ty;
}

float Fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * ValueNoise(x, y, seed + uint32_t(i) * 17u);
        norm += amp;
        amp *= 0.5f;
        x *= 2.03f;
        y *= 2.01f;
    }
    return sum / norm;
}

// Maps between sensor pixels (x right, y down) and the upright scene (u right, v down),
// both in pixels; the upright canvas is the sensor's size turned by the rotation.
struct Orientation {
    int rot = 0;         // 0, 90, 180 or 270
    float W = 0, H = 0;  // sensor size
    float Wu = 0, Hu = 0;

    Orientation(int rotation, int w, int h) : W(float(w)), H(float(h)) {
        rot = ((rotation % 360) + 360) % 360;
        rot = (rot + 45) / 90 * 90 % 360;
        const bool swap = rot == 90 || rot == 270;
        Wu = swap ? H : W;
        Hu = swap ? W : H;
    }
    void ToUpright(float x, float y, float& u, float& v) const {
        switch (rot) {
            case 90: u = H - y; v = x; break;
            case 180: u = W - x; v = H - y; break;
            case 270: u = y; v = W - x; break;
            default: u = x; v = y; break;
        }
    }
    void ToSensor(float u, float v, float& x, float& y) const {
        switch (rot) {
            case 90: x = v; y = H - u; break;
            case 180: x = W - u; y = H - v; break;
            case 270: x = W - v; y = u; break;
            default: x = u; y = v; break;
        }
    }
    // The same for displacements.
    void DeltaToSensor(float du, float dv, float& dx, float& dy) const {
        switch (rot) {
            case 90: dx = dv; dy = -du; break;
            case 180: dx = -du; dy = -dv; break;
            case 270: dx = -dv; dy = du; break;
            default: dx = du; dy = dv; break;
        }
    }
    void DeltaToUpright(float dx, float dy, float& du, float& dv) const {
        switch (rot) {
            case 90: du = -dy; dv = dx; break;
            case 180: du = -dx; dv = -dy; break;
            case 270: du = dy; dv = -dx; break;
            default: du = dx; dv = dy; break;
        }
    }
};

// ---- The still background -----------------------------------------------------------

constexpr float kHorizon = 0.06f;

// The still scene at (dx, dy): upright offsets from the centre in units of the shorter
// side. `far` and `near` are the hill lines of this column.
Rgb Scenery(float dx, float dy, float far, float near) {
    // Colour chart: saturated primaries and secondaries, skin tones and greys.
    if (dy > 0.27f && dy < 0.45f && dx > -0.46f && dx < 0.46f) {
        static constexpr std::array<Rgb, 12> chart = {{
            {0.86f, 0.10f, 0.10f}, {0.95f, 0.85f, 0.08f}, {0.10f, 0.70f, 0.20f},
            {0.10f, 0.75f, 0.85f}, {0.12f, 0.20f, 0.85f}, {0.80f, 0.15f, 0.75f},
            {0.96f, 0.80f, 0.69f}, {0.80f, 0.60f, 0.45f}, {0.45f, 0.30f, 0.22f},
            {0.06f, 0.06f, 0.06f}, {0.50f, 0.50f, 0.50f}, {0.95f, 0.95f, 0.95f},
        }};
        const float cx = (dx + 0.45f) / 0.15f, cy = (dy - 0.28f) / 0.085f;
        const int col = int(std::floor(cx)), row = int(std::floor(cy));
        const float fx = cx - float(col), fy = cy - float(row);
        if (col >= 0 && col < 6 && row >= 0 && row < 2 && fx > 0.06f && fx < 0.94f && fy > 0.08f && fy < 0.92f)
            return chart[size_t(row * 6 + col)];
        return {0.12f, 0.11f, 0.10f};  // the chart's frame
    }

    if (dy < kHorizon) {
        if (dy > far) {
            const float n = Fbm(dx * 30.0f, dy * 30.0f, 7, 3);
            if (dy > near) return Scale(Mix(Rgb{0.22f, 0.50f, 0.16f}, Rgb{0.30f, 0.58f, 0.20f}, n), 0.85f + 0.3f * n);
            return Scale(Mix(Rgb{0.36f, 0.50f, 0.50f}, Rgb{0.42f, 0.56f, 0.55f}, n), 0.9f + 0.2f * n);
        }
        const float up = Clamp01((kHorizon - dy) / 0.9f);
        Rgb sky = Mix(Rgb{0.80f, 0.86f, 0.92f}, Rgb{0.16f, 0.38f, 0.80f}, Smooth(0, 1, up));
        sky = Mix(sky, Rgb{0.98f, 0.80f, 0.62f}, 0.35f * (1 - Smooth(0, 0.15f, up)));  // warm haze
        const float high = Smooth(0.1f, 0.3f, up);
        if (high <= 0) return sky;
        const float cloud = Smooth(0.55f, 0.75f, Fbm(dx * 4.0f + 3.0f, dy * 9.0f, 11, 4));
        return Mix(sky, Rgb{0.97f, 0.97f, 0.98f}, cloud * high);
    }

    // Ground: grass near the horizon turning to soil, with a path, fine texture.
    const float depth = Clamp01((dy - kHorizon) / 0.5f);
    const float grain = Fbm(dx * 60.0f / (0.3f + depth), dy * 90.0f, 23, 3);
    Rgb g = Mix(Rgb{0.30f, 0.55f, 0.18f}, Rgb{0.45f, 0.36f, 0.22f}, Smooth(0.2f, 0.9f, depth));
    const float path = 1 - Smooth(0.02f, 0.05f, std::fabs(dx - 0.12f * std::sin(dy * 9.0f)) - depth * 0.1f);
    g = Mix(g, Rgb{0.70f, 0.62f, 0.48f}, path);
    return Scale(g, 0.7f + 0.6f * grain);
}

int Parts(int rows, int rowsPerPart, int maxParts) { return std::clamp(rows / rowsPerPart, 1, maxParts); }

void ParallelRows(int rows, int rowsPerPart, int maxParts, const std::function<void(int, int)>& fn) {
    const int parts = Parts(rows, rowsPerPart, maxParts);
    auto band = [&](int part, int count) {
        fn(int(int64_t(rows) * part / count), int(int64_t(rows) * (part + 1) / count));
    };
    if (parts == 1) band(0, 1);
    else ThreadPool::Shared().ParallelFor(parts, band);
}

// Draws the background for a sensor size and orientation.
Image DrawBackground(int w, int h, const Orientation& o) {
    const int wu = int(o.Wu), hu = int(o.Hu);
    const float S = std::min(o.Wu, o.Hu);
    std::vector<float> far(static_cast<size_t>(wu)), near(static_cast<size_t>(wu));
    for (int u = 0; u < wu; ++u) {
        const float dx = (float(u) + 0.5f - o.Wu * 0.5f) / S;
        far[size_t(u)] = kHorizon - 0.07f - 0.035f * std::sin(dx * 7.0f + 1.0f) - 0.02f * std::sin(dx * 15.0f + 2.0f);
        near[size_t(u)] = kHorizon - 0.02f - 0.05f * std::sin(dx * 4.0f + 0.3f);
    }
    Image upright(wu, hu);
    ParallelRows(hu, 32, 64, [&](int v0, int v1) {
        for (int v = v0; v < v1; ++v) {
            const float dy = (float(v) + 0.5f - o.Hu * 0.5f) / S;
            uint8_t* p = upright.row(v);
            for (int u = 0; u < wu; ++u, p += 4) {
                const float dx = (float(u) + 0.5f - o.Wu * 0.5f) / S;
                const Rgb c = Scenery(dx, dy, far[size_t(u)], near[size_t(u)]);
                p[0] = ToByte(c.r);
                p[1] = ToByte(c.g);
                p[2] = ToByte(c.b);
                p[3] = 255;
            }
        }
    });
    if (o.rot == 0) return upright;
    Image out(w, h);
    ParallelRows(h, 32, 64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* dst = reinterpret_cast<uint32_t*>(out.row(y));
            for (int x = 0; x < w; ++x) {
                float u, v;
                o.ToUpright(float(x) + 0.5f, float(y) + 0.5f, u, v);
                std::memcpy(dst + x, upright.at(int(u), int(v)), 4);
            }
        }
    });
    return out;
}

// Backgrounds by size and orientation; the rear and front cameras share theirs.
std::shared_ptr<const Image> Background(int w, int h, const Orientation& o) {
    struct Entry {
        int w, h, rot;
        std::shared_ptr<const Image> image;
    };
    static std::mutex mu;
    static std::vector<Entry> cache;
    std::lock_guard lock(mu);
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].w == w && cache[i].h == h && cache[i].rot == o.rot) {
            std::rotate(cache.begin() + long(i), cache.begin() + long(i) + 1, cache.end());  // most recent last
            return cache.back().image;
        }
    }
    auto img = std::make_shared<const Image>(DrawBackground(w, h, o));
    if (cache.size() >= 2) cache.erase(cache.begin());
    cache.push_back({w, h, o.rot, img});
    return img;
}

// ---- Moving parts -------------------------------------------------------------------

enum class Kind { Ellipse, Box, Glow };

// A shape in upright pixels. Ellipse: centre and radii; Box: centre, half sizes and
// corner radius; Glow: additive light that fades from the centre out to `ru`.
struct Shape {
    Kind kind = Kind::Ellipse;
    float cu = 0, cv = 0, ru = 1, rv = 1, corner = 0;
    Rgb color{1, 1, 1};
    float shade = 0;   // 0 flat, 1 lit from the upper left like a ball
    float stripe = 0;  // boxes: a band of `stripeColor` across the middle, this tall (0..1)
    Rgb stripeColor{1, 1, 1};
};

// Premultiplied colour: a shape's contribution at one point ("over" blending; a glow
// adds light with alpha 0).
struct Px {
    float r, g, b, a;
};

Px Sample(const Shape& s, float u, float v) {
    const float nu = (u - s.cu) / s.ru, nv = (v - s.cv) / s.rv;
    if (s.kind == Kind::Glow) {
        const float d2 = nu * nu + nv * nv;
        if (d2 >= 1) return {0, 0, 0, 0};
        const float k = (1 - std::sqrt(d2)) * (1 - std::sqrt(d2));
        return {s.color.r * k, s.color.g * k, s.color.b * k, 0};
    }
    float cover;
    Rgb c = s.color;
    if (s.kind == Kind::Ellipse) {
        const float d2 = nu * nu + nv * nv;
        const float edge = 1 + 1 / std::min(s.ru, s.rv);
        if (d2 >= edge * edge) return {0, 0, 0, 0};
        cover = Clamp01((1 - std::sqrt(d2)) * std::min(s.ru, s.rv) + 0.5f);
    } else {
        // Rounded box by its signed distance.
        const float qx = std::fabs(u - s.cu) - (s.ru - s.corner);
        const float qy = std::fabs(v - s.cv) - (s.rv - s.corner);
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        const float dist = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - s.corner;
        cover = Clamp01(0.5f - dist);
        if (s.stripe > 0 && std::fabs(nv) < s.stripe * 0.5f) c = s.stripeColor;
    }
    if (cover <= 0) return {0, 0, 0, 0};
    if (s.shade > 0) {
        // Light from the upper left, a highlight and a darker rim.
        const float lu = nu + 0.35f, lv = nv + 0.35f;
        const float lit = Clamp01(1 - 0.5f * (lu * lu + lv * lv));
        c = Mix(c, Scale(c, 0.45f + 0.75f * lit), s.shade);
        const float hv = nv + 0.4f;
        const float hl = Smooth(0.75f, 1.0f, 1 - std::sqrt(lu * lu + hv * hv) * 2.5f);
        c = Mix(c, Rgb{1, 1, 1}, 0.7f * hl * s.shade);
    }
    return {c.r * cover, c.g * cover, c.b * cover, cover};
}

// A group of shapes drawn once in the sensor's orientation, premultiplied RGBA; placed
// by whole-pixel offsets. (x0, y0): sensor position of its top-left at offset zero.
struct Sprite {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<uint8_t> px;
    // Per row, the columns [first, last) outside which every pixel is zero (a blend
    // that leaves the frame as it is), so that blitting skips the clear corners.
    std::vector<std::pair<int, int>> used;
};

// Sensor pixel box around a shape (one pixel of edge), not clipped.
void SensorBox(const Orientation& o, const Shape& s, int& x0, int& y0, int& x1, int& y1) {
    float xa, ya, xb, yb;
    o.ToSensor(s.cu - s.ru - 1, s.cv - s.rv - 1, xa, ya);
    o.ToSensor(s.cu + s.ru + 1, s.cv + s.rv + 1, xb, yb);
    x0 = int(std::floor(std::min(xa, xb)));
    x1 = int(std::ceil(std::max(xa, xb)));
    y0 = int(std::floor(std::min(ya, yb)));
    y1 = int(std::ceil(std::max(ya, yb)));
}

Sprite MakeSprite(const Orientation& o, const std::vector<Shape>& shapes) {
    Sprite sp;
    if (shapes.empty()) return sp;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    for (const Shape& s : shapes) {
        int a, b, c, d;
        SensorBox(o, s, a, b, c, d);
        x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, c), y1 = std::max(y1, d);
    }
    sp.x0 = x0, sp.y0 = y0, sp.w = x1 - x0, sp.h = y1 - y0;
    sp.px.assign(size_t(sp.w) * size_t(sp.h) * 4, 0);
    ParallelRows(sp.h, 16, 64, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            uint8_t* p = sp.px.data() + size_t(r) * size_t(sp.w) * 4;
            for (int i = 0; i < sp.w; ++i, p += 4) {
                float u, v;
                o.ToUpright(float(x0 + i) + 0.5f, float(y0 + r) + 0.5f, u, v);
                Px acc{0, 0, 0, 0};
                for (const Shape& s : shapes) {
                    const Px q = Sample(s, u, v);
                    acc = {q.r + acc.r * (1 - q.a), q.g + acc.g * (1 - q.a), q.b + acc.b * (1 - q.a),
                           q.a + acc.a * (1 - q.a)};
                }
                p[0] = ToByte(acc.r);
                p[1] = ToByte(acc.g);
                p[2] = ToByte(acc.b);
                p[3] = ToByte(acc.a);
            }
        }
    });
    sp.used.assign(size_t(sp.h), {0, 0});
    for (int r = 0; r < sp.h; ++r) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(sp.px.data() + size_t(r) * size_t(sp.w) * 4);
        int a = 0, b = sp.w;
        while (a < b && row[a] == 0) ++a;
        while (b > a && row[b - 1] == 0) --b;
        sp.used[size_t(r)] = {a, b};
    }
    return sp;
}

class SyntheticCapture final : public CaptureBase {
public:
    SyntheticCapture(const CameraSpec& spec, Size size, int64_t firstFrame)
        : CaptureBase(spec.name, spec.rotation), w_(size.first), h_(size.second),
          front_(spec.frontFacing), orient_(spec.rotation, size.first, size.second),
          S_(std::min(orient_.Wu, orient_.Hu)), frame_(std::max<int64_t>(0, firstFrame)) {
        shapes_.reserve(16);
        covered_.reserve(16);
    }
    ~SyntheticCapture() override {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stop_ = true;
        }
        cv_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    double FramesPerSecond() const override { return kSyntheticFramesPerSecond; }
    void Play() override { playing_ = true; }
    void Pause() override { playing_ = false; }
    void Stop() override { playing_ = false; }

    // Hands over the frame the camera's thread drew ahead (waiting for it when it is not
    // done yet, as on the first frame) and sets the thread on the next one.
    void Update() override {
        if (!playing_) return;
        if (!background_) {
            Prepare();
            FrameBuffer(w_, h_);
            back_.px.assign(size_t(w_) * size_t(h_) * 4, 0);
            worker_ = std::thread([this] { Work(); });
            pthread_setname_np(worker_.native_handle(), "velmora-camera");
        }
        {
            std::unique_lock<std::mutex> lock(mu_);
            if (want_ != frame_) {
                want_ = frame_;
                cv_.notify_all();
            }
            cv_.wait(lock, [&] { return ready_ == frame_; });
            std::swap(texture_->image.pixels, back_.px);
            std::swap(frontState_, back_.state);
            ++frame_;
            want_ = frame_;
            ready_ = -1;
        }
        cv_.notify_all();
        FrameDelivered(true);
    }

private:
    struct Box {
        int x0, y0, x1, y1;
    };
    // What a buffer holds besides the background: the boxes its last frame drew into.
    struct BufferState {
        bool known = false;  // false: not drawn by us yet, restored in full
        std::vector<Box> drawn;
    };
    struct Buffer {
        std::vector<uint8_t> px;
        BufferState state;
    };

    // The camera's own thread, as a webcam's driver has: it draws frame `want_` into the
    // back buffer, one frame ahead of the one shown, and waits for the next request. It
    // draws alone (no worker pool), so it never takes the pool from the renderer.
    void Work() {
        std::unique_lock<std::mutex> lock(mu_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || (want_ >= 0 && ready_ != want_); });
            if (stop_) return;
            const int64_t n = want_;
            lock.unlock();
            Draw(n, back_);
            lock.lock();
            ready_ = n;
            cv_.notify_all();
        }
    }

    // Frame n into `buf`: outside the boxes its last frame drew into, the buffer still
    // holds the background; a buffer not drawn by us yet is restored in full.
    void Draw(int64_t n, Buffer& buf) {
        uint8_t* out = buf.px.data();
        Layout(double(n) / kSyntheticFramesPerSecond);
        const bool whole = !buf.state.known;
        covered_.clear();
        AddBox(sun_.x0 + sunAt_[0], sun_.y0 + sunAt_[1], sun_.w, sun_.h);
        for (const Shape& sh : shapes_) {
            int bx0, by0, bx1, by1;
            SensorBox(orient_, sh, bx0, by0, bx1, by1);
            AddBox(bx0, by0, bx1 - bx0, by1 - by0);
        }
        if (front_) AddBox(face_.x0 + faceAt_[0], face_.y0 + faceAt_[1], face_.w, face_.h);
        const size_t stride = size_t(w_) * 4;
        const uint8_t* bg = background_->pixels.data();
        const int y0 = 0, y1 = h_;
        if (whole) {
            std::memcpy(out, bg, size_t(h_) * stride);
        } else {
            for (const Box& b : buf.state.drawn)
                for (int y = b.y0; y < b.y1; ++y) {
                    const size_t at = size_t(y) * stride + size_t(b.x0) * 4;
                    std::memcpy(out + at, bg + at, size_t(b.x1 - b.x0) * 4);
                }
        }
        Blit(sun_, sunAt_[0], sunAt_[1], out, y0, y1);
        for (size_t i = 0; i < faceLayer_; ++i) DrawShape(shapes_[i], out, y0, y1);
        if (front_) Blit(face_, faceAt_[0], faceAt_[1], out, y0, y1);
        for (size_t i = faceLayer_; i < shapes_.size(); ++i) DrawShape(shapes_[i], out, y0, y1);
        buf.state.drawn.swap(covered_);
        buf.state.known = true;
    }

    // Records the sensor box [x, x + w) × [y, y + h), clipped to the frame, as drawn into.
    void AddBox(int x, int y, int w, int h) {
        const Box b{std::max(x, 0), std::max(y, 0), std::min(x + w, w_), std::min(y + h, h_)};
        if (b.x0 < b.x1 && b.y0 < b.y1) covered_.push_back(b);
    }

    // A shape centred at (dx, dy) with radii (rx, ry), in units of the shorter side.
    Shape At(Shape s, float dx, float dy, float rx, float ry) const {
        s.cu = orient_.Wu * 0.5f + dx * S_;
        s.cv = orient_.Hu * 0.5f + dy * S_;
        s.ru = std::max(rx * S_, 0.5f);
        s.rv = std::max(ry * S_, 0.5f);
        s.corner *= S_;
        return s;
    }

    void Prepare() {
        background_ = Background(w_, h_, orient_);
        sun_ = MakeSprite(orient_, {At({Kind::Glow, 0, 0, 0, 0, 0, {0.55f, 0.45f, 0.25f}}, 0, 0, 0.16f, 0.16f),
                                    At({Kind::Ellipse, 0, 0, 0, 0, 0, {1.0f, 0.93f, 0.62f}}, 0, 0, 0.05f, 0.05f)});
        if (front_) {
            // Hair, shirt, face and cheeks; eyes and mouth move on their own.
            face_ = MakeSprite(orient_, {
                At({Kind::Ellipse, 0, 0, 0, 0, 0, {0.22f, 0.14f, 0.09f}, 0.3f}, 0, -0.06f, 0.25f, 0.29f),
                At({Kind::Box, 0, 0, 0, 0, 0.06f, {0.15f, 0.45f, 0.75f}}, 0, 0.38f, 0.26f, 0.14f),
                At({Kind::Ellipse, 0, 0, 0, 0, 0, {0.90f, 0.70f, 0.56f}, 0.5f}, 0, 0.02f, 0.20f, 0.26f),
                At({Kind::Ellipse, 0, 0, 0, 0, 0, {0.93f, 0.55f, 0.50f}}, -0.12f, 0.07f, 0.035f, 0.02f),
                At({Kind::Ellipse, 0, 0, 0, 0, 0, {0.93f, 0.55f, 0.50f}}, 0.12f, 0.07f, 0.035f, 0.02f),
            });
        }
    }

    // Whole-pixel sensor offset for an upright offset (dx, dy) in units of the shorter
    // side; `snapped` gets the upright offset that offset really stands for.
    void Snap(float dx, float dy, int out[2], float snapped[2]) const {
        float sx, sy;
        orient_.DeltaToSensor(dx * S_, dy * S_, sx, sy);
        out[0] = int(std::lround(sx));
        out[1] = int(std::lround(sy));
        float du, dv;
        orient_.DeltaToUpright(float(out[0]), float(out[1]), du, dv);
        snapped[0] = du / S_;
        snapped[1] = dv / S_;
    }

    // Where everything is at time t (seconds of camera time).
    void Layout(double t) {
        shapes_.clear();
        const float tf = float(t);
        float snapped[2];

        // Sun drifting across the sky.
        Snap(-0.30f + 0.6f * (0.5f + 0.5f * std::sin(tf * 0.2f)), -0.30f + 0.03f * std::cos(tf * 0.2f), sunAt_, snapped);

        // A magenta balloon floating, a blue box with a yellow band sliding, a red ball bouncing.
        shapes_.push_back(At({Kind::Ellipse, 0, 0, 0, 0, 0, {0.85f, 0.15f, 0.65f}, 0.8f},
                             0.26f + 0.05f * std::sin(tf * 0.9f), -0.12f + 0.05f * std::sin(tf * 1.3f), 0.045f, 0.055f));
        shapes_.push_back(At({Kind::Box, 0, 0, 0, 0, 0.015f, {0.10f, 0.30f, 0.90f}, 0, 0.3f, {0.98f, 0.85f, 0.10f}},
                             0.30f * std::sin(tf * 0.5f), 0.13f, 0.08f, 0.05f));
        const float bounce = std::fabs(std::sin(tf * 2.2f));
        const float ballX = -0.22f + 0.2f * std::sin(tf * 0.7f);
        shapes_.push_back(At({Kind::Ellipse, 0, 0, 0, 0, 0, {0.10f, 0.08f, 0.06f}}, ballX, 0.235f,
                             0.05f * (1 - 0.4f * bounce), 0.012f));  // its shadow
        shapes_.push_back(At({Kind::Ellipse, 0, 0, 0, 0, 0, {0.90f, 0.12f, 0.10f}, 1.0f}, ballX, 0.18f - 0.2f * bounce,
                             0.05f, 0.05f));
        faceLayer_ = shapes_.size();

        if (front_) {
            // The face sways a little; its eyes look around and blink now and then.
            Snap(0.02f * std::sin(tf * 0.6f), -0.02f + 0.015f * std::sin(tf * 0.8f), faceAt_, snapped);
            const float fx = snapped[0], fy = snapped[1];
            const bool blink = std::fmod(tf, 4.0f) < 0.12f;
            for (float side : {-1.0f, 1.0f}) {
                shapes_.push_back(At({Kind::Ellipse, 0, 0, 0, 0, 0, {0.96f, 0.96f, 0.94f}}, fx + side * 0.08f,
                                     fy - 0.03f, 0.045f, blink ? 0.004f : 0.025f));
                if (!blink)
                    shapes_.push_back(At({Kind::Ellipse, 0, 0, 0, 0, 0, {0.20f, 0.35f, 0.15f}},
                                         fx + side * 0.08f + 0.01f * std::sin(tf), fy - 0.03f, 0.017f, 0.017f));
            }
            shapes_.push_back(At({Kind::Ellipse, 0, 0, 0, 0, 0, {0.75f, 0.18f, 0.22f}}, fx, fy + 0.14f, 0.06f,
                                 0.018f + 0.008f * std::fabs(std::sin(tf * 1.7f))));  // mouth
        }
    }

    // Blends a sprite at a sensor offset into rows [y0, y1).
    void Blit(const Sprite& sp, int ox, int oy, uint8_t* out, int y0, int y1) const {
        const int top = sp.y0 + oy, left = sp.x0 + ox;
        const int ya = std::max(y0, top), yb = std::min(y1, top + sp.h);
        for (int y = ya; y < yb; ++y) {
            const auto [first, last] = sp.used[size_t(y - top)];
            const int xa = std::max(0, left + first), xb = std::min(w_, left + last);
            if (xa >= xb) continue;
            const uint8_t* s = sp.px.data() + (size_t(y - top) * size_t(sp.w) + size_t(xa - left)) * 4;
            raster::BlendPremultipliedRow(out + (size_t(y) * size_t(w_) + size_t(xa)) * 4, s, xb - xa);
        }
    }

    // Draws one shape into sensor rows [y0, y1) of `out`.
    void DrawShape(const Shape& s, uint8_t* out, int y0, int y1) const {
        int bx0, by0, bx1, by1;
        SensorBox(orient_, s, bx0, by0, bx1, by1);
        bx0 = std::max(bx0, 0), bx1 = std::min(bx1, w_);
        by0 = std::max(by0, y0), by1 = std::min(by1, y1);
        // Along a sensor row the upright point moves by a fixed step.
        float u0, v0, u1, v1;
        orient_.ToUpright(0.5f, 0.5f, u0, v0);
        orient_.ToUpright(1.5f, 0.5f, u1, v1);
        const float su = u1 - u0, sv = v1 - v0;
        for (int y = by0; y < by1; ++y) {
            float u, v;
            orient_.ToUpright(float(bx0) + 0.5f, float(y) + 0.5f, u, v);
            uint8_t* p = out + (size_t(y) * size_t(w_) + size_t(bx0)) * 4;
            for (int x = bx0; x < bx1; ++x, p += 4, u += su, v += sv) {
                const Px q = Sample(s, u, v);
                if (q.a <= 0 && q.r <= 0 && q.g <= 0 && q.b <= 0) continue;
                const float keep = 1 - q.a;
                p[0] = ToByte(q.r + p[0] / 255.0f * keep);
                p[1] = ToByte(q.g + p[1] / 255.0f * keep);
                p[2] = ToByte(q.b + p[2] / 255.0f * keep);
            }
        }
    }

    int w_, h_;
    bool front_;
    Orientation orient_;
    float S_;  // the upright scene's shorter side in pixels
    int64_t frame_ = 0;
    std::shared_ptr<const Image> background_;
    Sprite sun_, face_;
    int sunAt_[2] = {0, 0}, faceAt_[2] = {0, 0};
    size_t faceLayer_ = 0;  // shapes from this index on are drawn over the face
    // Once the camera's thread runs, the layout (the offsets above, shapes_, covered_)
    // and the back buffer's pixels while a frame is wanted are its own; the logic thread
    // swaps the buffers under the lock when the wanted frame is ready.
    std::vector<Shape> shapes_;
    std::vector<Box> covered_;  // boxes drawn into by the frame being drawn
    BufferState frontState_;   // of the pixels in the texture
    Buffer back_;               // drawn by the camera's thread
    std::mutex mu_;
    std::condition_variable cv_;
    int64_t want_ = -1;   // the frame the back buffer is to hold
    int64_t ready_ = -1;  // the frame it holds, complete
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace

std::shared_ptr<CaptureBase> MakeSyntheticCapture(const CameraSpec& spec, Size size, int64_t firstFrame) {
    return std::make_shared<SyntheticCapture>(spec, size, firstFrame);
}

}  // namespace eng::camera
