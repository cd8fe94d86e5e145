// Malformed language resources, made by mutating a real one with a fixed seed (a bounded
// number of cases, so every run is the same): the reader and the catalogue never crash,
// and a refused resource leaves every text as it was.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "localization/spisak_tekstova.h"
#include "platform/engine/engine.h"
#include "platform/engine/renderers.h"
#include "platform/engine/resources.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"
#include "platform/text/xml_texts.h"
#include "tests/support/log_expectations.h"
#include "tests/support/run_app.h"

namespace {

std::string Mutiraj(std::string s, std::mt19937& rng) {
    static const char* const kKomadi[] = {"<", ">", "\"", "=", "/", "&", "&amp;", "&#0;", "<t>", "</t>", "<![CDATA[",
                                          "]]>", "<!--", "-->", "<?x?>", "\xC3", "\xFF", " s=\"x\"", "\n", "\0"};
    const int koraka = 1 + int(rng() % 4);
    for (int k = 0; k < koraka && !s.empty(); ++k) {
        const size_t i = rng() % s.size();
        switch (rng() % 5) {
            case 0: s[i] = char(rng() % 256); break;                        // a byte flipped
            case 1: s.erase(i, 1 + rng() % 40); break;                      // a piece dropped
            case 2: s.insert(i, kKomadi[rng() % std::size(kKomadi)]); break;  // markup inserted
            case 3: s.resize(i); break;                                      // cut short
            default: s.insert(i, s.substr(rng() % s.size(), rng() % 80)); break;  // a piece repeated
        }
    }
    return s;
}

TEST(FuzzResursa, MutatedResourcesNeverCrashAndFailWholly) {
    testsupport::ExpectError odbijeno("Spisak_Tekstova: Lokalizacija/Fuzz");
    testsupport::TempDir dir;
    eng::Files::SetPersistentDataPath(dir.path());
    ASSERT_TRUE(eng::Prefs::Open(""));
    const std::string izvor = testsupport::ReadFile(eng::Resources::AssetsDir() + "/Lokalizacija/Nemacki.xml");
    ASSERT_GT(izvor.size(), 1000u);
    {
        eng::EngineConfig cfg;
        cfg.render = false;
        eng::Engine engine(cfg);
        auto* spisak = engine.scene().CreateObject("Spisak_Tekstova")->AddComponent<Spisak_Tekstova>();
        spisak->folder_resursa = dir.path();
        eng::TextLabel* natpisi[3];
        for (int i = 0; i < 3; ++i) {
            eng::GameObject* o = engine.scene().CreateObject("natpis" + std::to_string(i));
            natpisi[i] = o->AddComponent<eng::TextLabel>("pre", 0.3f);
            Tekstovi t;
            t.opis_teksta = o->name;
            t.transform_teksta = o;
            t.redni_broj_u_xml_u = i * 20;
            t.capitalCase = i == 1;
            spisak->tekstovi.push_back(t);
        }
        std::mt19937 rng(20261224);
        int odbijeno = 0;
        for (int n = 0; n < 1500; ++n) {
            const std::string bajtovi = Mutiraj(izvor, rng);
            (void)eng::text::ReadXmlTexts(bajtovi);
            testsupport::WriteFile(dir / "Fuzz.xml", bajtovi);
            for (eng::TextLabel* l : natpisi) l->text = "pre";
            spisak->Promeni_Jezik("Fuzz");
            if (!spisak->poslednja_primena_uspela) {
                ++odbijeno;
                for (eng::TextLabel* l : natpisi) ASSERT_EQ(l->text, "pre") << "case " << n;
            }
        }
        // Most mutations break the form; some land inside a text and still read.
        EXPECT_GT(odbijeno, 300);
        EXPECT_LT(odbijeno, 1500);
    }
    eng::Prefs::Close();
}

}  // namespace
