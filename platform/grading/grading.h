// Colour grading by a 3D lookup table, and the post effect that applies it on a camera.
//
// A table of N steps per channel is stored as an (N·N) × N image: N square tiles of
// N × N side by side; tile t holds blue = t/(N−1); inside a tile column i holds
// red = i/(N−1) and row j counted from the bottom holds green = j/(N−1). The output is
// the table read with trilinear interpolation at the input colour; alpha is unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/image.h"
#include "platform/base/result.h"
#include "platform/base/thread_pool.h"
#include "platform/engine/camera.h"
#include "platform/engine/resources.h"

namespace eng {

class Lut3D {
public:
    // From a strip image; rejected unless width / height (whole-number division)
    // equals height.
    static Result<Lut3D> FromStrip(const Image& strip);
    static Lut3D Identity(int n = 32);
    int size() const { return n_; }
    // Entry (r, g, b) as RGB bytes.
    const uint8_t* entry(int r, int g, int b) const { return &rgb_[(size_t(b) * n_ * n_ + size_t(g) * n_ + r) * 3]; }
    Image ToStrip() const;
    const std::vector<uint8_t>& data() const { return rgb_; }
    static Lut3D FromData(int n, std::vector<uint8_t> rgb);

private:
    int n_ = 0;
    std::vector<uint8_t> rgb_;  // b-major, then g, then r; 3 bytes per entry
};

// The fast kernel: grades `rect` (top-first rows) of `img` in place.
void GradeImage(Image& img, IntRect rect, const Lut3D& lut, ThreadPool* pool = nullptr);
// The straightforward floating-point trilinear reference (for tests and benchmarks).
void GradeImageReference(Image& img, IntRect rect, const Lut3D& lut);

// A table made ready for the fast kernel once: grading many parts of pictures with it
// (a frame in bands) skips the look-up of the widened table GradeImage makes per call.
// Grade may run on several threads at once.
class GradingTable {
public:
    explicit GradingTable(std::shared_ptr<const Lut3D> lut);
    const Lut3D& lut() const { return *lut_; }
    // The same bytes as GradeImage with the table.
    void Grade(Image& img, IntRect rect, ThreadPool* pool = nullptr) const;

private:
    std::shared_ptr<const Lut3D> lut_;
    std::shared_ptr<const void> prepared_;  // the widened table, when the fast kernel takes it
};

// The colour-grading post effect. With no table, or a rejected one, the picture passes
// unchanged.
class ColorGrading : public Component, public PostEffect {
public:
    // Sets the table from a texture (nullptr clears it). A rejected table logs an error
    // once and leaves the picture unchanged.
    void SetLookupTexture(TexturePtr lut);
    TexturePtr lookupTexture() const { return lutTexture_; }
    bool effectEnabled = false;  // set by the effect controller
    bool hasValidTable() const { return lut_ != nullptr; }
    void PreparePostEffect() override;
    void ApplyPostEffect(Image& frame, IntRect rectTopFirst, ThreadPool& pool) override;
    bool postEffectActive() const override;
    bool PostEffectKey(uint64_t& key) const override;
    bool PostEffectPointwise() const override { return true; }

private:
    void UseTable();
    TexturePtr lutTexture_;
    std::shared_ptr<Lut3D> lut_;
    std::shared_ptr<const GradingTable> table_;  // lut_ made ready, by PreparePostEffect
};

}  // namespace eng
