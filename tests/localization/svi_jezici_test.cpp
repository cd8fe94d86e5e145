// Every catalogued label of every screen, in every language, on every screen shape from
// 5:3 to 21:9 phones and tablets: each character comes from a font that has it, and the
// laid-out text stays inside its button or box.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "app/scene_context.h"
#include "app/text_fit.h"
#include "localization/brojevi_tekstova.h"
#include "localization/spisak_tekstova.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"
#include "tests/support/run_app.h"

namespace {

// A label's room to grow: how many times larger its text could be drawn and still stay
// inside its box (1 when it fills the box, the tighter of width and height).
float Prostor(const MeraTeksta& m) {
    float f = 1e9f;
    if (m.sirina > 0) f = std::min(f, m.okvirSirina / m.sirina);
    if (m.visina > 0) f = std::min(f, m.okvirVisina / m.visina);
    return f;
}

float SkalaTeksta(const Spisak_Tekstova& spisak, int broj) {
    for (const Tekstovi& t : spisak.tekstovi)
        if (t.redni_broj_u_xml_u == broj) return t.velicina_teksta_tj_skala;
    return 1;
}

// Whether every place of text `broj` fits its box with 2 % to spare when the text is drawn
// at `skala` (a wrapped label keeping its line length, as a language's scale leaves it).
bool StajeNaSkali(Spisak_Tekstova& spisak, int broj, float skala, int w, int h) {
    struct Staro {
        eng::GameObject* o;
        eng::Vec3 skala;
        float red;
    };
    std::vector<Staro> stara;
    for (Tekstovi& t : spisak.tekstovi) {
        if (t.redni_broj_u_xml_u != broj || !t.transform_teksta) continue;
        auto* l = t.transform_teksta->GetComponent<eng::TextLabel>();
        if (!l) continue;
        stara.push_back({t.transform_teksta, t.transform_teksta->localScale, l->wrapWidth});
        t.transform_teksta->localScale = t.osnovna_skala_ * skala;
        if (t.osnovna_sirina_reda > 0) l->wrapWidth = t.osnovna_sirina_reda / skala;
    }
    bool staje = true;
    for (const MeraTeksta& m : IzmeriTekstove(spisak, w, h))
        if (m.broj == broj)
            staje = staje && m.staje() && m.sirina * 1.02f <= m.okvirSirina && m.visina * 1.02f <= m.okvirVisina;
    for (const Staro& s : stara) {
        s.o->localScale = s.skala;
        s.o->GetComponent<eng::TextLabel>()->wrapWidth = s.red;
    }
    return staje;
}

// Besides fitting, a text shrunk below full size is shrunk only as far as one of its own
// boxes needs: a text shared by a wide button and a narrow title would be drawn as small
// as the title needs on the button too, and such places need texts of their own. And no
// text is shrunk below a readable size: a line at least 1/64 of the screen's height (30 px
// of a 1920-pixel screen; the smallest texts of the English screens are 42 px); a place
// too small for its words in some language needs more room or a wrap, not smaller letters.
TEST(SviJezici, EveryLabelFitsItsBoxWithNoMissingGlyph) {
    testsupport::TempDir dir;
    // language → label (its place in the measure and its description) → its scale and
    // its least room to grow over all the screens.
    std::map<std::string, std::map<std::pair<size_t, std::string>, std::pair<float, float>>> prostor;
    // language → wrapped text → one of its places and whether it fits 15 % larger on all the screens.
    std::map<std::string, std::map<int, std::pair<std::string, bool>>> veci;
    for (const EkranZaTekstove& e : kEkraniZaTekstove) {
        ScenaZaTekstove scena(e.w, e.h, dir.path());
        Spisak_Tekstova* spisak = scena.spisak;
        ASSERT_NE(spisak, nullptr);
        for (const std::string& jezik : Spisak_Tekstova::SviJezici()) {
            SCOPED_TRACE(jezik + " " + std::to_string(e.w) + "x" + std::to_string(e.h));
            spisak->Promeni_Jezik(jezik);
            ASSERT_TRUE(spisak->poslednja_primena_uspela);
            const std::vector<MeraTeksta> mere = IzmeriTekstove(*spisak, e.w, e.h);
            // Start, camera, credits, gallery, titles and the placeholder screens.
            ASSERT_GE(mere.size(), 25u);
            // The crop and still-image screens' texts, the notice of a picture that
            // cannot be opened included, are among them.
            for (int broj : {brojevi_tekstova::Isecanje_Naslov, brojevi_tekstova::Slika_Naslov, brojevi_tekstova::Uputstvo_Za_Isecanje,
                             brojevi_tekstova::Slika_Se_Ne_Otvara, brojevi_tekstova::Izaberi_Drugu})
                EXPECT_TRUE(std::any_of(mere.begin(), mere.end(), [&](const MeraTeksta& m) { return m.broj == broj; }))
                    << "text " << broj << " is measured";
            for (size_t i = 0; i < mere.size(); ++i) {
                const MeraTeksta& m = mere[i];
                auto [it, novo] = prostor[jezik].emplace(std::make_pair(i, m.opis + " (text " + std::to_string(m.broj) + ")"),
                                                         std::make_pair(SkalaTeksta(*spisak, m.broj), Prostor(m)));
                if (!novo) it->second.second = std::min(it->second.second, Prostor(m));
                // A wrapped label takes fewer lines as it shrinks, so its room is not one
                // ratio: it is drawn 15 % larger instead, and then one of its places must
                // no longer fit.
                if (m.prelama) it->second.second = 0;
                EXPECT_EQ(m.nedostaje, 0) << m.opis << " (text " << m.broj << ")";
                EXPECT_GE(m.linija, float(e.h) / 64) << m.opis << " (text " << m.broj << ") is drawn at scale "
                                                      << SkalaTeksta(*spisak, m.broj) << ", too small to read";
                EXPECT_TRUE(m.staje()) << m.opis << " (text " << m.broj << "): " << m.sirina << "×" << m.visina
                                       << " px from " << m.levo << ", box " << m.okvirSirina << "×"
                                       << m.okvirVisina << " from " << m.okvirLevo;
            }
            const float najvise = jezik == "Tajlandski" ? 1.4f : 1.0f;
            std::set<int> provereni;
            for (const MeraTeksta& m : mere) {
                const float skala = SkalaTeksta(*spisak, m.broj);
                if (!m.prelama || skala >= najvise - 0.005f || !provereni.insert(m.broj).second) continue;
                const bool staje = StajeNaSkali(*spisak, m.broj, std::min(najvise, skala * 1.15f), e.w, e.h);
                auto [it, novo] = veci[jezik].emplace(m.broj, std::make_pair(m.opis, staje));
                if (!novo) it->second.second = it->second.second && staje;
            }
        }
    }
    for (const auto& [jezik, oznake] : prostor) {
        // The Thai font's tall line lets its texts grow past full size.
        const float najvise = jezik == "Tajlandski" ? 1.4f : 1.0f;
        for (const auto& [oznaka, mera] : oznake) {
            const auto [skala, rast] = mera;
            if (skala >= najvise - 0.005f) continue;
            // The fitting keeps 2 % of room and rounds down to hundredths; beyond 15 % the
            // text is smaller than this label needs.
            EXPECT_LE(rast, 1.15f) << jezik << ": " << oznaka.second << " is drawn at scale " << skala << " but could be " << skala * rast;
        }
    }
    for (const auto& [jezik, tekstovi] : veci)
        for (const auto& [broj, mesto] : tekstovi)
            EXPECT_FALSE(mesto.second) << jezik << ": " << mesto.first << " (text " << broj
                                       << ") is wrapped smaller than it needs: it fits 15 % larger";
    eng::Prefs::Close();
}

// Every resource holds every text, none of them left empty, and the translations are
// not English left in place (a few words are the same in some languages).
TEST(SviJezici, ResourcesHoldEveryTextTranslated) {
    testsupport::TempDir dir;
    eng::Files::SetPersistentDataPath(dir.path());
    ASSERT_TRUE(eng::Prefs::Open(""));
    {
        eng::EngineConfig cfg;
        cfg.render = false;
        eng::Engine engine(cfg);
        auto* spisak = engine.scene().CreateObject("Spisak_Tekstova")->AddComponent<Spisak_Tekstova>();
        spisak->Promeni_Jezik("Engleski");
        std::vector<std::string> engleski;
        for (int k = 0; k < brojevi_tekstova::Broj_Tekstova; ++k) engleski.push_back(Spisak_Tekstova::Tekst(k, ""));
        for (const std::string& jezik : Spisak_Tekstova::SviJezici()) {
            SCOPED_TRACE(jezik);
            spisak->Promeni_Jezik(jezik);
            ASSERT_TRUE(spisak->poslednja_primena_uspela);
            // Counted once each: a text repeated for another place is the same words.
            std::set<std::string> isti;
            for (int k = 0; k < brojevi_tekstova::Broj_Tekstova; ++k) {
                const std::string t = Spisak_Tekstova::Tekst(k, "");
                EXPECT_FALSE(t.empty()) << k;
                if (jezik != "Engleski" && t == engleski[size_t(k)] && t != "OK") isti.insert(t);
            }
            EXPECT_LE(isti.size(), 2u);
            EXPECT_NE(Spisak_Tekstova::Tekst(brojevi_tekstova::Sekunde, "").find("{0}"), std::string::npos);
        }
    }
    eng::Prefs::Close();
}

}  // namespace
