// Script handling of labels: HarfBuzz placement (Thai marks, Vietnamese stacked accents,
// kerning), the per-character font chain (CJK from its fallback font, the missing-glyph
// count), line breaks in Thai, the Arabic fix and the flat XML reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/font.h"
#include "platform/text/script.h"
#include "platform/text/text_layout.h"
#include "platform/text/xml_texts.h"

namespace {

using namespace eng;

struct Okvir {
    int levo = 1 << 30, desno = -(1 << 30), vrh = -(1 << 30), dno = 1 << 30;
};

class Skripte : public ::testing::Test {
protected:
    text::TextBox Lay(FontKind kind, std::string_view s, float wrap = 0) {
        text::LayoutStyle st;
        st.lineHeight = 60;
        st.wrapWidth = wrap;
        placed.clear();
        return layouter.Layout(Font::Get(kind).get(), s, st, 500, 500, placed);
    }
    static Okvir Granice(const text::PlacedGlyph& g) {
        return {g.x, g.x + g.glyph->width, g.yTop, g.yTop - g.glyph->height + 1};
    }
    text::TextLayouter layouter;
    std::vector<text::PlacedGlyph> placed;
};

TEST_F(Skripte, ThaiToneMarkSitsAboveTheUpperVowel) {
    Lay(FontKind::Thai, "ปี่");  // consonant, upper vowel, tone mark
    ASSERT_EQ(placed.size(), 3u);
    const Okvir samoglasnik = Granice(placed[1]), ton = Granice(placed[2]);
    // Stacked, not drawn over each other.
    EXPECT_GE(ton.dno, samoglasnik.vrh - 2);
    // Both marks over their consonant, not beside it.
    const Okvir suglasnik = Granice(placed[0]);
    EXPECT_LT(ton.levo, suglasnik.desno);
    EXPECT_LT(samoglasnik.levo, suglasnik.desno);
}

TEST_F(Skripte, VietnameseStackedAccentsMatchThePrecomposedLetter) {
    Lay(FontKind::Normal, "\xe1\xbb\x83");  // ể precomposed
    ASSERT_FALSE(placed.empty());
    int vrhSlozeno = -(1 << 30);
    for (const auto& g : placed) vrhSlozeno = std::max(vrhSlozeno, Granice(g).vrh);
    const text::TextBox rastavljeno = Lay(FontKind::Normal, "e\xcc\x82\xcc\x89");  // e + circumflex + hook
    EXPECT_EQ(rastavljeno.missing, 0);
    int vrh = -(1 << 30), najniziZnak = 1 << 30;
    for (size_t i = 1; i < placed.size(); ++i) najniziZnak = std::min(najniziZnak, Granice(placed[i]).dno);
    for (const auto& g : placed) vrh = std::max(vrh, Granice(g).vrh);
    EXPECT_NEAR(vrh, vrhSlozeno, 6);  // the hook above the circumflex, as in the precomposed letter
    EXPECT_GT(najniziZnak, Granice(placed[0]).vrh - 4);  // the accents above the e
}

TEST_F(Skripte, KerningPullsPairsTogether) {
    const float av = Lay(FontKind::Normal, "AV").width;
    const float a = Lay(FontKind::Normal, "A").width, v = Lay(FontKind::Normal, "V").width;
    EXPECT_LT(av, a + v - 1);
}

TEST_F(Skripte, CharactersComeFromTheFirstFontThatHasThem) {
    struct Slucaj {
        const char* tekst;
        int nedostaje;
    };
    const Slucaj slucajevi[] = {
        {"カメラ 相机", 0}, {"카메라", 0}, {"กล้อง Camera", 0}, {"Камера Ελλάδα", 0}, {"العربية", 0},
        {"\xf0\x93\x80\x80", 1},  // an Egyptian hieroglyph: no font here has it
    };
    for (const Slucaj& s : slucajevi) {
        const text::TextBox b = Lay(FontKind::Normal, s.tekst);
        EXPECT_EQ(b.missing, s.nedostaje) << s.tekst;
        if (s.nedostaje == 0) {
            for (const auto& g : placed) EXPECT_NE(g.glyph->index, 0u) << s.tekst;
        }
    }
}

TEST_F(Skripte, ThaiLinesBreakBetweenWords) {
    // "camera" + "take a picture" (one dictionary word), without a space between them.
    const float prva = Lay(FontKind::Thai, "กล้อง").width;
    const float druga = Lay(FontKind::Thai, "ถ่ายรูป").width;
    const float obe = Lay(FontKind::Thai, "กล้องถ่ายรูป").width;
    const float sirina = std::max(prva, druga) + 1;
    ASSERT_LT(sirina, obe);
    const text::TextBox b = Lay(FontKind::Thai, "กล้องถ่ายรูป", sirina);
    EXPECT_EQ(b.lines, 2);
    EXPECT_NEAR(b.width, std::max(prva, druga), 0.5f);
    // Each line holds one word whole: the glyphs of the first word stay on the top line.
    const int gornji = std::max_element(placed.begin(), placed.end(), [](const auto& x, const auto& y) {
                           return x.yTop < y.yTop;
                       })->yTop;
    int naGornjem = 0;
    for (const auto& g : placed)
        if (g.yTop > gornji - 40) ++naGornjem;
    const size_t uPrvoj = (Lay(FontKind::Thai, "กล้อง"), placed.size());
    EXPECT_EQ(size_t(naGornjem), uPrvoj);
}

TEST(ArapskiOblik, JoinsReordersAndLeavesOtherTextAlone) {
    EXPECT_EQ(text::ShapeArabicForLtr("Velmora 2.0\nok"), "Velmora 2.0\nok");
    const std::string s = text::ShapeArabicForLtr("لا\nسلام");
    const size_t nl = s.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(s.substr(0, nl), "\xEF\xBB\xBB");  // lam-alef, one isolated ligature
    // Visual order: the meem (alone: alef does not join to its left) first, then the
    // lam-alef ligature in its final form, then the seen in its initial form.
    EXPECT_EQ(s.substr(nl + 1), "\xEF\xBB\xA1\xEF\xBB\xBC\xEF\xBA\xB3");
}

// The glyphs of a laid-out text, line by line from the top, each line from the left.
std::vector<std::vector<const text::Glyph*>> PoLinijama(std::vector<text::PlacedGlyph> placed) {
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        const int la = a.yTop - a.glyph->top, lb = b.yTop - b.glyph->top;  // the baseline
        return la != lb ? la > lb : a.x < b.x;
    });
    std::vector<std::vector<const text::Glyph*>> linije;
    int prethodna = 1 << 30;
    for (const auto& g : placed) {
        const int osnova = g.yTop - g.glyph->top;
        if (linije.empty() || prethodna - osnova > 20) linije.emplace_back();
        prethodna = osnova;
        linije.back().push_back(g.glyph);
    }
    return linije;
}

TEST_F(Skripte, ArabicWrapsInReadingOrderWithEachLineJoined) {
    // "Hello peace": the first word read must stay on the top line, each line joined and
    // drawn from the right, as each word alone is drawn.
    const std::string prva = "مرحبا", druga = "سلام";
    const float sirinaPrve = Lay(FontKind::Normal, prva).width;
    const auto samaPrva = PoLinijama(placed);
    const float sirinaDruge = Lay(FontKind::Normal, druga).width;
    const auto samaDruga = PoLinijama(placed);
    ASSERT_EQ(samaPrva.size(), 1u);
    ASSERT_EQ(samaDruga.size(), 1u);
    const float obe = Lay(FontKind::Normal, prva + " " + druga).width;
    const float sirina = std::max(sirinaPrve, sirinaDruge) + 1;
    ASSERT_LT(sirina, obe);
    const text::TextBox b = Lay(FontKind::Normal, prva + " " + druga, sirina);
    EXPECT_EQ(b.lines, 2);
    const auto linije = PoLinijama(placed);
    ASSERT_EQ(linije.size(), 2u);
    EXPECT_EQ(linije[0], samaPrva[0]);
    EXPECT_EQ(linije[1], samaDruga[0]);
    // Unwrapped, the words are drawn in visual order on one line: the first word read on
    // the right, and lam + alef as one ligature.
    Lay(FontKind::Normal, prva + " " + druga);
    const auto jedna = PoLinijama(placed);
    ASSERT_EQ(jedna.size(), 1u);
    ASSERT_EQ(jedna[0].size(), samaPrva[0].size() + samaDruga[0].size());
    EXPECT_TRUE(std::equal(samaPrva[0].begin(), samaPrva[0].end(), jedna[0].end() - samaPrva[0].size()));
    Lay(FontKind::Normal, "لا");
    EXPECT_EQ(placed.size(), 1u);
}

TEST(XmlTekstovi, ChildrenInOrderWithInnerTextAndAttributes) {
    auto r = text::ReadXmlTexts(
        "<r>\n  <!-- a note for translators -->\n  <a x=\"1\" y=\"2\">one <b>two</b></a>\n"
        "  <z><![CDATA[<three>]]></z>\n  <e/>\n</r>");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->size(), 3u);
    EXPECT_EQ((*r)[0].text, "one two");
    EXPECT_EQ((*r)[0].attributes, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ((*r)[0].line, 3);
    EXPECT_EQ((*r)[1].text, "<three>");
    EXPECT_EQ((*r)[2].text, "");
    EXPECT_FALSE(text::ReadXmlTexts("<r>loose text<a/></r>").ok());
    EXPECT_FALSE(text::ReadXmlTexts("<!-- first --><r><a/></r>").ok());
    EXPECT_FALSE(text::ReadXmlTexts("").ok());
}

}  // namespace
