// FreeType fonts: loading by path (each file once), the fonts of each kind with their
// fallback to the normal font, bold faces, and the glyph bitmap cache.
//
// Bold text uses the font's bold sibling file when there is one ("DejaVuSans.ttf" →
// "DejaVuSans-Bold.ttf", "Garuda.ttf" → "Garuda-Bold.ttf"); otherwise the regular outlines
// are emboldened. Glyphs are rendered with light hinting (vertical only), which keeps
// the horizontal metrics close to the design and the stems crisp.
#include "platform/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <hb.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/base/log.h"
#include "platform/text/glyph_cache.h"

namespace eng {
namespace {

// Turns font files into glyph bitmaps and shaped runs for the text layout. Font::Load and
// Font::Get go through LoadLocked, which hands out one shared FtFont per path, and GlyphsOf
// exposes its glyph interface. Shape yields glyph indices that GetGlyphByIndex renders, while
// GetGlyph starts from a code point; both lookups end in Cached, which calls Render on a miss. The
// registry mutex guards the tables of fonts, and each font's own mutex guards its faces, HarfBuzz
// objects and bitmap cache. Glyph pointers point into that cache, so trimming must wait until none
// is in use.
constexpr const char* kNormalPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kThaiPath = "/usr/share/fonts/truetype/tlwg/Garuda.ttf";
constexpr const char* kCjkPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kIconsPath = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
// Largest em size the glyph lookups accept; larger requests are clamped to it. It must stay below
// 65536, because the cache key has 16 bits for the size.
constexpr int kMaxEmPixels = 1024;

// The FreeType library lives as long as the process: faces may be released by static
// destructors in any order, and each needs the library to still be there.
FT_Library Library() {
    // Runs once, even with several threads. A failed start leaves nullptr for the whole run, and
    // LoadLocked then returns nullptr for fonts not yet loaded.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::Error("Font: FreeType could not be initialised");
            l = nullptr;
        }
        return l;
    }();
    return lib;
}

// Guards Loaded() and the table of kinds in Font::Get. TrimGlyphCaches takes a font's mu_ while
// holding this one, so code holding mu_ must not take this mutex. It is not recursive either,
// which is why Font::Get calls LoadLocked and not Load.
std::mutex& RegistryMutex() {
    static std::mutex mu;
    return mu;
}

// Returns an empty string when the file is bold already or has no bold sibling. A "-Regular"
// suffix (8 characters) is cut first, so "X-Regular.ttf" looks for "X-Bold.ttf" and not
// "X-Regular-Bold.ttf".
std::string BoldSibling(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string stem = p.stem().string();
    if (stem.ends_with("-Bold") || stem.ends_with("Bold")) return {};
    const std::string base = stem.ends_with("-Regular") ? stem.substr(0, stem.size() - 8) : stem;
    std::filesystem::path bold = p.parent_path() / (base + "-Bold" + p.extension().string());
    // With an error code the check gives false on a file system error where it would otherwise
    // throw.
    std::error_code ec;
    return std::filesystem::is_regular_file(bold, ec) ? bold.string() : std::string();
}

// One font file with its optional bold face. Owns both FreeType faces and the HarfBuzz objects,
// and releases them in the destructor. A null face_ is a valid state: such a font has no glyphs
// and keeps the default metrics.
class FtFont final : public Font, public text::GlyphSource {
public:
    FtFont(std::string path, FT_Face face) : path_(std::move(path)), face_(face) {
        if (!face_) return;
        boldPath_ = BoldSibling(path_);
        const FT_Short asc = face_->ascender, desc = face_->descender;
        const float upem = face_->units_per_EM > 0 ? float(face_->units_per_EM) : 1000.0f;
        // Fonts store the descender as a negative number, and it is kept here as a positive one.
        // With 2000 units per em, 1900 and -500 become 0.95 and 0.25. Unusable values leave the
        // defaults of FaceMetrics.
        if (asc > 0 && asc - desc > 0) {
            metrics_.ascender = float(asc) / upem;
            metrics_.descender = float(-desc) / upem;
        }
    }
    ~FtFont() override {
        if (face_) FT_Done_Face(face_);
        if (boldFace_) FT_Done_Face(boldFace_);
        if (hbFont_) hb_font_destroy(hbFont_);
        if (hbBoldFont_) hb_font_destroy(hbBoldFont_);
        if (hbBuffer_) hb_buffer_destroy(hbBuffer_);
    }

    const std::string& path() const override { return path_; }

    const text::Glyph* GetGlyph(uint32_t cp, int em, bool bold) override {
        em = em < 1 ? 1 : (em > kMaxEmPixels ? kMaxEmPixels : em);
        return Cached(cp, false, em, bold);
    }

    // The index belongs to the face that Shape used, so pass the same bold flag as in that call;
    // the regular and bold files may number their glyphs differently.
    const text::Glyph* GetGlyphByIndex(uint32_t index, int em, bool bold) override {
        em = em < 1 ? 1 : (em > kMaxEmPixels ? kMaxEmPixels : em);
        return Cached(index, true, em, bold);
    }

    // Asks the regular face only. Index 0 is the missing-glyph box, so it counts as not having the
    // character.
    bool HasGlyph(uint32_t cp) override {
        std::lock_guard<std::mutex> lock(mu_);
        return face_ && FT_Get_Char_Index(face_, cp) != 0;
    }

    // Appends nothing when the run is empty or HarfBuzz could not open the file, so a caller can
    // tell by the unchanged size of the output.
    void Shape(const uint32_t* cps, size_t n, int em, bool bold, std::vector<text::ShapedGlyph>& out) override {
        std::lock_guard<std::mutex> lock(mu_);
        // BoldFace() tries to load the bold file here, so boldFace_ is settled when it is read
        // further down. Path and slot are chosen by the same test and so stay a pair.
        hb_font_t* font = HbFont(bold && BoldFace() ? boldPath_ : path_, bold && BoldFace() ? hbBoldFont_ : hbFont_);
        if (!font || n == 0) return;
        if (!hbBuffer_) hbBuffer_ = hb_buffer_create();
        hb_buffer_clear_contents(hbBuffer_);
        // HarfBuzz numbers the clusters by position in this array, so a cluster value indexes cps
        // directly.
        hb_buffer_add_utf32(hbBuffer_, cps, int(n), 0, int(n));
        hb_buffer_guess_segment_properties(hbBuffer_);
        // Right-to-left text arrives in visual order already: shape everything left to right.
        hb_buffer_set_direction(hbBuffer_, HB_DIRECTION_LTR);
        hb_shape(font, hbBuffer_, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(hbBuffer_, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(hbBuffer_, &count);
        int xs = 0, ys = 0;
        hb_font_get_scale(font, &xs, &ys);
        // Positions come in the font's own units. With a scale of 2048 and an em of 32, k is 1/64,
        // and an advance of 1024 becomes 16 pixels.
        const float k = float(em) / float(xs > 0 ? xs : 1000);
        const bool synthetic = bold && !boldFace_;
        for (unsigned i = 0; i < count; ++i) {
            text::ShapedGlyph g;
            g.glyphIndex = info[i].codepoint;
            g.cluster = info[i].cluster;
            g.xOffset = float(pos[i].x_offset) * k;
            g.yOffset = float(pos[i].y_offset) * k;
            // Emboldened outlines are em/16 wider, so the pen moves that much further: 16 pixels
            // become 18 at an em of 32. Marks with no advance stay at zero, or they would push the
            // next letter away.
            g.advance = float(pos[i].x_advance) * k + (synthetic && pos[i].x_advance > 0 ? float(em) / 16.0f : 0.0f);
            out.push_back(g);
        }
    }

    float Kerning(const text::Glyph& l, const text::Glyph& r, int em, bool bold) override {
        std::lock_guard<std::mutex> lock(mu_);
        FT_Face f = bold && boldFace_ ? boldFace_ : face_;
        if (!f || !FT_HAS_KERNING(f)) return 0;
        FT_Vector k{0, 0};
        // Unscaled kerning is in font units and does not depend on the size last set on the face.
        // At 2048 units per em, -128 units at an em of 32 give -2 pixels.
        if (FT_Get_Kerning(f, l.index, r.index, FT_KERNING_UNSCALED, &k) != 0) return 0;
        return float(k.x) * float(em) / float(f->units_per_EM ? f->units_per_EM : 1000);
    }

    text::FaceMetrics Metrics() const override { return metrics_; }

    size_t CachedGlyphs() const override {
        std::lock_guard<std::mutex> lock(mu_);
        return cache_.size();
    }
    // Drops the whole cache once it is over the limit, not just the excess; every glyph pointer
    // handed out by this font dangles afterwards.
    void Trim(size_t maxGlyphs) {
        std::lock_guard<std::mutex> lock(mu_);
        if (cache_.size() > maxGlyphs) cache_.clear();
    }

private:
    const text::Glyph* Cached(uint32_t id, bool byIndex, int em, bool bold) {
        // Bits 0-31 hold the code point or index, 32-47 the size, 48 bold and 49 the kind of id.
        // Code point 0x41 at 32 pixels in bold gives 0x0001002000000041. Without bit 49, code
        // point 65 and glyph index 65 would share an entry.
        const uint64_t key = uint64_t(id) | (uint64_t(em) << 32) | (uint64_t(bold ? 1 : 0) << 48) |
                             (uint64_t(byIndex ? 1 : 0) << 49);
        std::lock_guard<std::mutex> lock(mu_);
        auto it = cache_.find(key);
        if (it != cache_.end()) return &it->second;
        text::Glyph g;
        // Failures are not cached, so the next lookup of the same glyph tries again.
        if (!Render(id, byIndex, em, bold, g)) return nullptr;
        // Elements of an unordered_map keep their address when it grows, so returned pointers
        // survive later insertions.
        return &cache_.emplace(key, std::move(g)).first->second;
    }

    // The HarfBuzz font of a file, made on first use (font units; the caller scales).
    hb_font_t* HbFont(const std::string& file, hb_font_t*& slot) {
        // After one failed read no further file is opened, so the error is logged once per font
        // and not for each run of text.
        if (slot || hbFailed_) return slot;
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
        if (!blob) {
            Log::Error("Font: HarfBuzz cannot read " + file + "; text is placed without shaping");
            hbFailed_ = true;
            return nullptr;
        }
        // Face 0 of the file, the same one FreeType opens; the glyph indices of the two libraries
        // agree only because of that.
        hb_face_t* face = hb_face_create(blob, 0);
        // The face holds its own reference to the blob, and the font one to the face, so only the
        // local references are dropped here.
        hb_blob_destroy(blob);
        slot = hb_font_create(face);
        hb_face_destroy(face);
        hb_font_make_immutable(slot);
        return slot;
    }

    // Tries the file once, on the first bold request. A nullptr result tells the callers to
    // embolden the regular face. Call with mu_ held.
    FT_Face BoldFace() {
        if (!boldTried_) {
            boldTried_ = true;
            if (!boldPath_.empty() && FT_New_Face(Library(), boldPath_.c_str(), 0, &boldFace_) != 0) {
                Log::Error("Font: cannot load the bold face " + boldPath_ + "; emboldening " + path_);
                boldFace_ = nullptr;
            }
        }
        return boldFace_;
    }

    // Rasterises one glyph into a tightly packed 8-bit bitmap. Call with mu_ held, since it
    // changes the size and glyph slot of the shared face. A glyph without ink, such as a space,
    // succeeds with an empty bitmap and still carries its advance.
    bool Render(uint32_t id, bool byIndex, int em, bool bold, text::Glyph& out) {
        if (!face_) return false;
        FT_Face f = bold ? BoldFace() : face_;
        const bool synthetic = bold && !f;
        if (!f) f = face_;
        // The pixel size is state of the face, so each face remembers its own and it is set only
        // on a change. A failed change leaves the old value, so the next call tries again.
        int& current = f == face_ ? size_ : boldSize_;
        if (current != em) {
            if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(em)) != 0) return false;
            current = em;
        }
        const FT_UInt index = byIndex ? FT_UInt(id) : FT_Get_Char_Index(f, id);
        if (FT_Load_Glyph(f, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return false;
        FT_GlyphSlot slot = f->glyph;
        if (synthetic && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&slot->outline, FT_Pos(em) * 4);  // em/16 pixels in 26.6
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return false;
        const FT_Bitmap& bm = slot->bitmap;
        out.index = index;
        out.width = int(bm.width);
        out.height = int(bm.rows);
        out.pitch = int(bm.width);
        out.left = slot->bitmap_left;
        out.top = slot->bitmap_top;
        out.advance = float(slot->advance.x) / 64.0f + (synthetic ? float(em) / 16.0f : 0.0f);
        out.coverage.resize(size_t(out.width) * size_t(out.height));
        for (int r = 0; r < out.height; ++r) {
            // FreeType may pad its rows, so the source steps by its own pitch and the copy by the
            // width alone.
            const unsigned char* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
            uint8_t* dst = out.coverage.data() + size_t(r) * size_t(out.width);
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (int c = 0; c < out.width; ++c) dst[c] = src[c];
            } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                // One bit per pixel, leftmost in the highest bit: column 10 is bit 0x20 of byte 1.
                for (int c = 0; c < out.width; ++c) dst[c] = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
            } else {
                for (int c = 0; c < out.width; ++c) dst[c] = 0;
            }
        }
        return true;
    }

    std::string path_, boldPath_;
    FT_Face face_ = nullptr;
    FT_Face boldFace_ = nullptr;
    bool boldTried_ = false;
    int size_ = 0, boldSize_ = 0;
    text::FaceMetrics metrics_;
    mutable std::mutex mu_;
    std::unordered_map<uint64_t, text::Glyph> cache_;
    hb_font_t* hbFont_ = nullptr;
    hb_font_t* hbBoldFont_ = nullptr;
    hb_buffer_t* hbBuffer_ = nullptr;
    bool hbFailed_ = false;
};

// Weak references, so a font goes away with its last user. The expired entry stays until the same
// path is loaded again and replaces it.
std::map<std::string, std::weak_ptr<FtFont>>& Loaded() {
    static std::map<std::string, std::weak_ptr<FtFont>> m;
    return m;
}

// Call with the registry mutex held. Gives nullptr after logging when the file is missing or
// unreadable.
std::shared_ptr<FtFont> LoadLocked(const std::string& path) {
    auto& loaded = Loaded();
    if (auto it = loaded.find(path); it != loaded.end())
        if (auto f = it->second.lock()) return f;
    FT_Library lib = Library();
    if (!lib) return nullptr;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Log::Error("Font: no font file at " + path);
        return nullptr;
    }
    FT_Face face = nullptr;
    if (const FT_Error err = FT_New_Face(lib, path.c_str(), 0, &face); err != 0) {
        Log::Error("Font: cannot load " + path + " (FreeType error " + std::to_string(err) + ")");
        return nullptr;
    }
    auto f = std::make_shared<FtFont>(path, face);
    loaded[path] = f;
    return f;
}

}  // namespace

std::shared_ptr<Font> Font::Load(const std::string& path) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return LoadLocked(path);
}

std::shared_ptr<Font> Font::Get(FontKind kind) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // The fonts of each kind stay loaded for the whole run.
    static std::map<FontKind, std::shared_ptr<FtFont>> kinds;
    // Fallback results are stored as well, so a missing file is reported on the first request for
    // its kind only.
    if (auto it = kinds.find(kind); it != kinds.end()) return it->second;
    const char* path = kNormalPath;
    switch (kind) {
        case FontKind::Normal: case FontKind::Cyrillic: path = kNormalPath; break;
        case FontKind::Thai: path = kThaiPath; break;
        case FontKind::Icons: path = kIconsPath; break;
        case FontKind::Cjk: path = kCjkPath; break;
    }
    std::shared_ptr<FtFont> f = LoadLocked(path);
    if (!f && kind != FontKind::Normal) {
        Log::Error(std::string("Font: falling back to the normal font for ") + path);
        // Reuses the stored normal font first; that may be the one without a face, in which case
        // loading is not tried again here.
        if (auto it = kinds.find(FontKind::Normal); it != kinds.end()) f = it->second;
        else f = LoadLocked(kNormalPath);
    }
    if (!f) {
        // No usable font at all: a font without a face draws nothing but is still a font.
        Log::Error("Font: no normal font; text will not be drawn");
        f = std::make_shared<FtFont>(path, nullptr);
    }
    kinds[kind] = f;
    return f;
}

namespace text {

// Gives nullptr for a null font too, as dynamic_cast passes null through.
GlyphSource* GlyphsOf(Font* font) { return dynamic_cast<FtFont*>(font); }

void TrimGlyphCaches(size_t maxGlyphs) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // Locking the weak reference keeps the font alive while it is trimmed; expired entries are
    // skipped.
    for (auto& [path, weak] : Loaded())
        if (auto f = weak.lock()) f->Trim(maxGlyphs);
}

}  // namespace text
}  // namespace eng
