// Fonts, rich-text parsing, label layout and labels drawn by the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/renderers.h"
#include "platform/text/font.h"
#include "platform/text/text_layout.h"
#include "tests/support/log_expectations.h"

namespace eng {
namespace {

// The alpha is 0.8 rather than 1 so that a test can see a tag's own alpha being multiplied by the
// label's, and the grey matches none of the colours the tags set.
constexpr Color kBase{0.5f, 0.5f, 0.5f, 0.8f};
constexpr Color kGreen{0, 1, 0, 1};

std::vector<text::StyledChar> Parse(std::string_view s, bool rich = true) {
    std::vector<text::StyledChar> out;
    text::ParseRichText(s, rich, kBase, out);
    return out;
}

// Drops colour and weight so a test can compare the drawn characters alone. Asserting on the
// result also fixes the length, which makes the indexing of the vector afterwards valid.
std::u32string CodePoints(const std::vector<text::StyledChar>& v) {
    std::u32string s;
    for (auto& c : v) s += char32_t(c.codePoint);
    return s;
}

TEST(RichText, TagsColourAndEmboldenTheirPartOnly) {
    auto v = Parse("a<color=#00ff00>b</color>c");
    ASSERT_EQ(CodePoints(v), U"abc");
    EXPECT_EQ(v[0].color, kBase);
    EXPECT_EQ(v[1].color, (Color{0, 1, 0, 0.8f}));  // the label's alpha still applies
    EXPECT_EQ(v[2].color, kBase);

    v = Parse("<color=#ff000080>x</color>");
    ASSERT_EQ(v.size(), 1u);
    // The last two hex digits are the tag's own alpha: 0x80 is 128, so 128 / 255 * 0.8 gives about
    // 0.40. A six-digit colour counts as fully opaque and keeps 0.8.
    EXPECT_FLOAT_EQ(v[0].color.a, 128 / 255.0f * 0.8f);

    // Closing the inner tag must bring back yellow, the colour of the enclosing tag, and not the
    // base colour. A parser that remembered just one colour would fail on the last character.
    v = Parse("<color=yellow>y<color=blue>b</color>y</color>");
    ASSERT_EQ(CodePoints(v), U"yby");
    EXPECT_EQ(v[0].color, (Color{1, 1, 0, 0.8f}));
    EXPECT_EQ(v[1].color, (Color{0, 0, 1, 0.8f}));
    EXPECT_EQ(v[2].color, (Color{1, 1, 0, 0.8f}));

    v = Parse("<b>x</b>y");
    ASSERT_EQ(CodePoints(v), U"xy");
    EXPECT_TRUE(v[0].bold);
    EXPECT_FALSE(v[1].bold);
}

TEST(RichText, OtherTagsAndPlainModeAreDrawnAsText) {
    // In each case the output equals the input, because a tag that cannot be applied stays
    // visible: an unsupported tag, rich mode off, an unknown colour name, five hex digits, a
    // closing tag with nothing open, and a bare "<". A rejected opening tag leaves its closing tag
    // as text too.
    const struct { const char* in; bool rich; const char32_t* out; } cases[] = {
        {"<i>x</i>", true, U"<i>x</i>"},
        {"<b>x</b>", false, U"<b>x</b>"},
        {"<color=nope>x</color>", true, U"<color=nope>x</color>"},
        {"<color=#12345>x", true, U"<color=#12345>x"},
        {"a</b>", true, U"a</b>"},
        {"1 < 2", true, U"1 < 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePoints(Parse(c.in, c.rich)), c.out) << c.in;
}

TEST(RichText, DecodesUtf8AndReplacesMalformedBytes) {
    EXPECT_EQ(CodePoints(Parse("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")), U"\u00e9\u20ac\U0001F600");
    // The literal is split because a hex escape takes every hex digit after it, so "\xffb" would
    // be read as one oversized escape.
    EXPECT_EQ(CodePoints(Parse("a\xff" "b")), U"a\ufffdb");
    // Each bad byte gives its own U+FFFD, not one for the whole sequence: these are the first two
    // bytes of a three-byte character, so two replacements come out.
    EXPECT_EQ(CodePoints(Parse("\xe2\x82")), U"\ufffd\ufffd");      // truncated sequence
    EXPECT_EQ(CodePoints(Parse("\xc0\xaf")), U"\ufffd\ufffd");      // overlong '/'
}

TEST(Fonts, KindsLoadTheirFilesAndMissingFilesFail) {
    // Names the error that the failing Load further down logs on purpose.
    testsupport::ExpectError expected("Font: no font file at /nonexistent/font.ttf");
    // The full paths are compared, so this test needs these font packages installed in exactly
    // these places. For the icon font just the file name is checked, and its directory may differ.
    EXPECT_EQ(Font::Get(FontKind::Normal)->path(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(Font::Get(FontKind::Thai)->path(), "/usr/share/fonts/truetype/tlwg/Garuda.ttf");
    EXPECT_NE(Font::Get(FontKind::Icons)->path().find("MaterialIcons-Regular.ttf"), std::string::npos);
    // Compares the handles, not the contents: loading a path that a kind already uses must give
    // the same Font object.
    EXPECT_EQ(Font::Get(FontKind::Normal), Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    // Emptied first, so the message found afterwards can only come from the Load in between.
    Log::ClearRecent();
    EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "Font: no font file at /nonexistent/font.ttf"));
}

// Adds up the ink of a glyph, where a fully covered pixel counts 255; a limit of 255 * 100
// therefore means the ink of 100 solid pixels. A null glyph gives 0, so a comparison fails instead
// of crashing.
int CoverageSum(const text::Glyph* g) {
    int s = 0;
    if (g)
        for (uint8_t c : g->coverage) s += c;
    return s;
}

TEST(Fonts, IconAndBoldGlyphsRender) {
    text::GlyphSource* icons = text::GlyphsOf(Font::Get(FontKind::Icons).get());
    ASSERT_NE(icons, nullptr);
    const text::Glyph* camera = icons->GetGlyph(0xE3B0, 48, false);
    // A code point from the private use area that the icon font is not expected to have. Its ink
    // must differ from the camera's, which shows that the camera is not just the missing-glyph
    // picture.
    const text::Glyph* missing = icons->GetGlyph(0x10FFF0, 48, false);
    ASSERT_NE(camera, nullptr);
    EXPECT_GT(CoverageSum(camera), 255 * 100);  // a solid picture, not an empty box
    EXPECT_NE(CoverageSum(camera), CoverageSum(missing));
    // Pointer equality: the second request must return the very same glyph, not an equal one
    // rendered again.
    EXPECT_EQ(icons->GetGlyph(0xE3B0, 48, false), camera);  // cached

    text::GlyphSource* normal = text::GlyphsOf(Font::Get(FontKind::Normal).get());
    const text::Glyph* w = normal->GetGlyph('W', 40, false);
    const text::Glyph* wb = normal->GetGlyph('W', 40, true);
    // Bold needs over 10% more ink. The multiplication comes first because 11 / 10 alone is 1 in
    // integer arithmetic; a sum of 1000 gives a limit of 1100.
    EXPECT_GT(CoverageSum(wb), CoverageSum(w) * 11 / 10);
    EXPECT_GE(wb->advance, w->advance);
    text::GlyphSource* thai = text::GlyphsOf(Font::Get(FontKind::Thai).get());
    EXPECT_GT(CoverageSum(thai->GetGlyph(0x0E01, 32, false)), 255 * 20);  // ก
}

class LayoutTest : public ::testing::Test {
protected:
    // Clears the glyphs of the previous call, so placed describes the latest layout only and its
    // size can be compared directly.
    text::TextBox Lay(std::string_view s, text::LayoutStyle st, float x = 100, float y = 100) {
        placed.clear();
        return layouter.Layout(Font::Get(FontKind::Normal).get(), s, st, x, y, placed);
    }
    text::TextLayouter layouter;
    std::vector<text::PlacedGlyph> placed;
};

TEST_F(LayoutTest, AnchorsPlaceTheBlockAroundThePoint) {
    text::LayoutStyle st;
    st.lineHeight = 20;
    const text::TextBox ref = Lay("Hello", st);
    const float w = ref.width, h = ref.height;
    // With a width near zero the left, centre and right anchors would give the same box, and the
    // cases below would prove nothing.
    ASSERT_GT(w, 20);
    EXPECT_FLOAT_EQ(h, 20);
    // World y grows upwards, so an upper anchor puts the bottom below the point. With h = 20 the
    // bottom is 80 for upper, 90 for middle and 100 for lower anchors.
    struct Case { TextAnchor a; float left, bottom; };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 100, 100 - h},      {TextAnchor::UpperCenter, 100 - w / 2, 100 - h},
        {TextAnchor::UpperRight, 100 - w, 100 - h}, {TextAnchor::MiddleLeft, 100, 100 - h / 2},
        {TextAnchor::MiddleCenter, 100 - w / 2, 100 - h / 2}, {TextAnchor::MiddleRight, 100 - w, 100 - h / 2},
        {TextAnchor::LowerLeft, 100, 100},          {TextAnchor::LowerCenter, 100 - w / 2, 100},
        {TextAnchor::LowerRight, 100 - w, 100},
    };
    for (const Case& c : cases) {
        st.anchor = c.a;
        const text::TextBox b = Lay("Hello", st);
        EXPECT_NEAR(b.left, c.left, 1e-3) << int(c.a);
        EXPECT_NEAR(b.bottom, c.bottom, 1e-3) << int(c.a);
        for (const auto& g : placed) {  // every glyph inside its block (1 px of bearing slack)
            EXPECT_GE(g.x, b.left - 1);
            EXPECT_LE(g.x + g.glyph->width, b.left + b.width + 1);
            EXPECT_LE(g.yTop, b.bottom + b.height);
            // yTop is the glyph's highest pixel row and is itself covered, hence the + 1: a glyph
            // 10 rows tall with yTop 95 ends at row 86.
            EXPECT_GE(g.yTop - g.glyph->height + 1, b.bottom - 1);
        }
    }
}

TEST_F(LayoutTest, CodePointsAFontLacksComeFromTheNormalFont) {
    text::LayoutStyle st;
    st.lineHeight = 20;
    // Calls the layouter directly because Lay always uses the Normal font. placed is still empty
    // here, as the fixture is built anew for each test.
    layouter.Layout(Font::Get(FontKind::Thai).get(), "\xd0\x9f\xe0\xb8\x81", st, 0, 0, placed);  // П ก
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NE(placed[0].glyph->index, 0u);  // not the Thai face's missing-glyph box
    EXPECT_NE(placed[1].glyph->index, 0u);
}

TEST_F(LayoutTest, LinesBreakOnNewlinesAndAtTheWrapWidth) {
    text::LayoutStyle st;
    st.lineHeight = 20;
    st.lineSpacing = 1.5f;
    text::TextBox b = Lay("ab\ncd\n\nef", st);
    EXPECT_EQ(b.lines, 4);
    // The empty line counts as well. The first line takes 20 and each of the other three 20 * 1.5
    // = 30, which makes 110.
    EXPECT_FLOAT_EQ(b.height, 20 + 3 * 30);

    const float word = Lay("aaa", st).width, two = Lay("aaa bbb", st).width;
    st.wrapWidth = (word + two) / 2;  // one word fits, two do not
    b = Lay("aaa bbb ccc", st);
    EXPECT_EQ(b.lines, 3);
    EXPECT_LE(b.width, st.wrapWidth);
    EXPECT_EQ(placed.size(), 9u);  // the spaces at the breaks are dropped

    st.wrapWidth = word;  // a long word breaks between characters
    b = Lay("abcdefghijkl", st);
    EXPECT_GE(b.lines, 3);
    EXPECT_LE(b.width, st.wrapWidth + 0.01f);
    EXPECT_EQ(placed.size(), 12u);
}

TEST_F(LayoutTest, AlignmentPlacesShortLinesInsideTheBlock) {
    text::LayoutStyle st;
    st.lineHeight = 20;
    st.anchor = TextAnchor::UpperLeft;
    for (TextAlign a : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        st.alignment = a;
        // The block is as wide as the line of Ws, so the short second line has room to move. The
        // newline places no glyph, which leaves seven, with the "i" last.
        const text::TextBox b = Lay("WWWWWW\ni", st);
        ASSERT_EQ(placed.size(), 7u);
        const auto& i = placed.back();
        const float mid = i.x + i.glyph->width / 2.0f;
        if (a == TextAlign::Left) {
            EXPECT_LT(mid, b.left + 8);
        } else if (a == TextAlign::Center) {
            EXPECT_NEAR(mid, b.left + b.width / 2, 3);
        } else {
            EXPECT_GT(mid, b.left + b.width - 8);
        }
    }
}

// Labels drawn by the renderer on a 64 × 32 screen, one world unit per pixel.
class LabelRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineConfig c;
        c.screenWidth = 64;
        c.screenHeight = 32;
        c.renderThreads = 2;
        engine = std::make_unique<Engine>(c);
        GameObject* cam = engine->scene().CreateObject("Camera");
        cam->localPosition = {0, 0, -10};
        // The size is half the visible height, so 32 units span the 32 rows and the world origin
        // lands at pixel (32, 16), the point the expectations below are measured from.
        cam->AddComponent<Camera>()->orthographicSize = 16;
    }
    TextLabel* Label(std::string s, float size, Color c) {
        return engine->scene().CreateObject("Label")->AddComponent<TextLabel>(std::move(s), size, c);
    }
    // x0 and y0 are the first lit pixel, x1 and y1 one past the last: a single pixel at x = 5
    // gives 5 and 6. When nothing is lit the box stays inverted, so count has to be checked too.
    struct Lit { int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1, count = 0; };
    // Pixels that differ from the black background, with x and y counted from the bottom-left.
    template <typename Fn>
    Lit Scan(const Image& img, Fn&& each) {
        Lit l;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                // Turns the row counted from the bottom into an image row, so y here runs the same
                // way as in the world.
                const uint8_t* p = img.at(x, img.RowFromBottom(y));
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                ++l.count;
                l.x0 = std::min(l.x0, x);
                l.x1 = std::max(l.x1, x + 1);
                l.y0 = std::min(l.y0, y);
                l.y1 = std::max(l.y1, y + 1);
                // Runs for lit pixels only. Expectations inside the callback pass unnoticed on a
                // black image, which is why tests also check a count or a maximum.
                each(x, y, p);
            }
        return l;
    }
    Image Render(int mag = 1) {
        Image img;
        engine->RenderTo(img, mag);
        return img;
    }
    std::unique_ptr<Engine> engine;
};

TEST_F(LabelRenderTest, LabelDrawsItsColourInsideItsBoxAndAnchorsMoveIt) {
    TextLabel* label = Label("Hello", 12, {1, 0, 0, 1});
    int maxRed = 0;
    Lit l = Scan(Render(), [&](int, int, const uint8_t* p) {
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 0);
        maxRed = std::max<int>(maxRed, p[0]);
    });
    EXPECT_GT(l.count, 40);
    EXPECT_EQ(maxRed, 255);
    // The line is 12 high and centred on row 16, so its pixels must lie in rows 10 to 21.
    EXPECT_GE(l.y0, 16 - 6);
    EXPECT_LE(l.y1, 16 + 6);
    EXPECT_NEAR((l.x0 + l.x1) / 2.0, 32, 2);
    EXPECT_GT(l.x1 - l.x0, 20);

    label->anchor = TextAnchor::UpperLeft;
    l = Scan(Render(), [](int, int, const uint8_t*) {});
    // The text now hangs to the right of and below (32, 16), so its box starts at x = 32 and stays
    // within the 12 rows under the anchor.
    EXPECT_GE(l.x0, 32);
    EXPECT_LE(l.y1, 16);
    EXPECT_GE(l.y0, 16 - 12);
    label->anchor = TextAnchor::LowerRight;
    l = Scan(Render(), [](int, int, const uint8_t*) {});
    EXPECT_LE(l.x1, 33);
    EXPECT_GE(l.y0, 16);

    // Twice the magnification: glyphs drawn twice as tall, not enlarged pixels.
    label->anchor = TextAnchor::MiddleCenter;
    const Lit one = Scan(Render(1), [](int, int, const uint8_t*) {});
    const Lit two = Scan(Render(2), [](int, int, const uint8_t*) {});
    EXPECT_NEAR(two.y1 - two.y0, 2 * (one.y1 - one.y0), 2);
    // Doubling both directions gives about four times the lit pixels; three times leaves room for
    // edge pixels that round differently.
    EXPECT_GT(two.count, 3 * one.count);

    label->alpha = 0.5f;
    // Reset because the maximum would otherwise keep the 255 from the opaque label. Half of 255
    // over black is 127.5, hence 128 give or take one.
    maxRed = 0;
    Scan(Render(), [&](int, int, const uint8_t* p) { maxRed = std::max<int>(maxRed, p[0]); });
    EXPECT_NEAR(maxRed, 128, 1);
}

// A label anchored beyond the screen's edge still shows the part of its text that
// reaches in, and one too far away shows nothing.
TEST_F(LabelRenderTest, ALabelAnchoredOutsideShowsWhatReachesIn) {
    TextLabel* label = Label("WWWWWWWWWWWW", 10, Color::White());
    label->anchor = TextAnchor::MiddleRight;
    label->gameObject()->localPosition = {60, 0, 0};  // 28 pixels beyond the right edge
    const Lit in = Scan(Render(), [](int, int, const uint8_t*) {});
    EXPECT_GT(in.count, 20);
    // x1 is one past the last lit column, so 64 means the text runs right up to the screen's edge.
    EXPECT_EQ(in.x1, 64);
    label->anchor = TextAnchor::MiddleLeft;
    label->gameObject()->localPosition = {-40, 0, 0};  // 8 pixels beyond the left edge, text to the right
    EXPECT_GT(Scan(Render(), [](int, int, const uint8_t*) {}).count, 20);
    label->gameObject()->localPosition = {2000, 0, 0};
    EXPECT_EQ(Scan(Render(), [](int, int, const uint8_t*) {}).count, 0);
}

TEST_F(LabelRenderTest, ColourTagColoursOnlyItsPart) {
    // The eight spaces keep the two halves apart, so column 32 falls in the gap and cleanly
    // separates green from white.
    Label("<color=#00ff00>WWW</color>        WWW", 10, Color::White());
    int left = 0, right = 0;
    Scan(Render(), [&](int x, int, const uint8_t* p) {
        if (x < 32) {
            ++left;
            EXPECT_EQ(p[0], 0) << x;
            EXPECT_EQ(p[2], 0) << x;
        } else {
            ++right;
            // White text over black gives equal channels even on its soft edges, so a leaking tag
            // colour would show up as a difference.
            EXPECT_EQ(p[0], p[1]) << x;
            EXPECT_EQ(p[1], p[2]) << x;
        }
    });
    EXPECT_GT(left, 20);
    EXPECT_GT(right, 20);
}

TEST_F(LabelRenderTest, IconGlyphAndDrawOrderWithSprites) {
    TextLabel* icon = Label(icons::kCamera, 16, kGreen);
    icon->font = Font::Get(FontKind::Icons);
    const Lit l = Scan(Render(), [](int, int, const uint8_t*) {});
    EXPECT_GT(l.count, 60);
    EXPECT_LE(l.x1 - l.x0, 18);

    // Text sorts like any drawable: a sprite with a higher order hides it.
    GameObject* cover = engine->scene().CreateObject("Cover");
    // Covers 30 × 30 pixels around the same origin, more than the icon takes up. Its blue has no
    // green part, so any green pixel must come from the label.
    auto* sprite = cover->AddComponent<SpriteRenderer>(nullptr, Vec2{30, 30}, Color{0, 0, 1, 1});
    sprite->sortingOrder = 1;
    int green = 0;
    Scan(Render(), [&](int, int, const uint8_t* p) { green += p[1] > 0; });
    EXPECT_EQ(green, 0);
    // Now the sprite is drawn first and the icon over it, so the green must come back.
    sprite->sortingOrder = -1;
    green = 0;
    Scan(Render(), [&](int, int, const uint8_t* p) { green += p[1] > 0; });
    EXPECT_GT(green, 60);
}

}  // namespace
}  // namespace eng
