// Every catalogued label of every screen, in every language, on a 9:16 and a 9:20
// screen: each character comes from a font that has it, and the laid-out text stays
// inside its button or box.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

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

TEST(SviJezici, EveryLabelFitsItsBoxWithNoMissingGlyph) {
    testsupport::TempDir dir;
    const int ekrani[2][2] = {{1080, 1920}, {1080, 2400}};
    for (const auto& e : ekrani) {
        ScenaZaTekstove scena(e[0], e[1], dir.path());
        Spisak_Tekstova* spisak = scena.spisak;
        ASSERT_NE(spisak, nullptr);
        for (const std::string& jezik : Spisak_Tekstova::SviJezici()) {
            SCOPED_TRACE(jezik + " " + std::to_string(e[0]) + "x" + std::to_string(e[1]));
            spisak->Promeni_Jezik(jezik);
            ASSERT_TRUE(spisak->poslednja_primena_uspela);
            const std::vector<MeraTeksta> mere = IzmeriTekstove(*spisak, e[0], e[1]);
            // Start, camera, credits, gallery, titles and the placeholder screens.
            ASSERT_GE(mere.size(), 25u);
            // The crop and still-image screens' texts, the notice of a picture that
            // cannot be opened included, are among them.
            for (int broj : {brojevi_tekstova::Isecanje, brojevi_tekstova::Slika, brojevi_tekstova::Uputstvo_Za_Isecanje,
                             brojevi_tekstova::Slika_Se_Ne_Otvara, brojevi_tekstova::Izaberi_Drugu})
                EXPECT_TRUE(std::any_of(mere.begin(), mere.end(), [&](const MeraTeksta& m) { return m.broj == broj; }))
                    << "text " << broj << " is measured";
            for (const MeraTeksta& m : mere) {
                EXPECT_EQ(m.nedostaje, 0) << m.opis << " (text " << m.broj << ")";
                EXPECT_TRUE(m.staje()) << m.opis << " (text " << m.broj << "): " << m.sirina << "×" << m.visina
                                       << " px from " << m.levo << ", box " << m.okvirSirina << "×"
                                       << m.okvirVisina << " from " << m.okvirLevo;
            }
        }
    }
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
            int isti = 0;
            for (int k = 0; k < brojevi_tekstova::Broj_Tekstova; ++k) {
                const std::string t = Spisak_Tekstova::Tekst(k, "");
                EXPECT_FALSE(t.empty()) << k;
                if (jezik != "Engleski" && t == engleski[size_t(k)] && t != "OK") ++isti;
            }
            EXPECT_LE(isti, 2);
            EXPECT_NE(Spisak_Tekstova::Tekst(brojevi_tekstova::Sekunde, "").find("{0}"), std::string::npos);
        }
    }
    eng::Prefs::Close();
}

}  // namespace
