// The text catalogue: first start, the device-language entry, case rules, bases taken
// once, Arabic shaping only for Arabic, the J/K shortcuts, the reminder texts, and
// malformed resources that must leave every text as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "camera/kontrola_tekst_vreme_tajmera.h"
#include "core/podesavanja.h"
#include "localization/spisak_tekstova.h"
#include "platform/base/log.h"
#include "platform/device/desktop_language.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/renderers.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"
#include "platform/text/font.h"
#include "platform/text/text_layout.h"
#include "tests/support/log_expectations.h"
#include "tests/support/run_app.h"
#include "tests/support/scene_kit.h"

namespace {

// Drives a Spisak_Tekstova component in an engine that does not render, and reads the results back
// from labels, preferences and the log. Sastavi builds three labels with a catalogue entry apiece;
// a test then either loads the scene, which applies a language at start, or calls Promeni_Jezik
// itself. The preference store, the log and the reminder texts are reached through static members
// and outlive a test, so SetUp resets them before it creates the engine. The last tests check how
// locale variables become a language code and how the timer label picks up a switch.
const std::string kFixtures = std::string(VELMORA_SOURCE_DIR) + "/tests/localization/data/pokvareno";

// Gives each test its own temporary folder and engine. dir is declared before engine, so it is
// destroyed after it, and TearDown drops the engine before it closes the preference store. The raw
// pointers stay null until Sastavi fills them, and they refer to objects of the engine's scene, so
// they must not be used once the engine is reset.
class Katalog : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    Spisak_Tekstova* spisak = nullptr;
    eng::GameObject *prvi = nullptr, *drugi = nullptr, *treci = nullptr;

    void SetUp() override {
        eng::Files::SetPersistentDataPath(dir.path());
        ASSERT_TRUE(eng::Prefs::Open(""));
        eng::Prefs::DeleteAll();
        eng::Log::ClearRecent();
        // Seeds that no resource is expected to contain: a test can tell a reminder that was
        // filled from a language from one that was never touched.
        Spisak_Tekstova::niz_tekstova_za_notifikacije = {"15", "16", "17", "18", "19"};
        eng::EngineConfig cfg;
        cfg.render = false;
        engine = std::make_unique<eng::Engine>(cfg);
    }
    void TearDown() override {
        engine.reset();
        eng::Prefs::Close();
    }

    // The label starts as "staro " plus its name, so a text that the catalogue failed to replace
    // is easy to recognise.
    eng::GameObject* Natpis(const std::string& ime, eng::Vec3 pos) {
        eng::GameObject* o = engine->scene().CreateObject(ime);
        o->localPosition = pos;
        o->AddComponent<eng::TextLabel>("staro " + ime, 0.3f);
        return o;
    }
    // A catalogue with three entries (texts 0, 1 capitalised, 2 in capitals) over a folder.
    void Sastavi(const std::string& folder, bool ucitaj = false) {
        prvi = Natpis("prvi", {1, 2, 3});
        drugi = Natpis("drugi", {0, 0, 0});
        treci = Natpis("treci", {-1, 0, 0});
        // A base scale other than 1, with z different from x and y, shows whether a language's
        // scale multiplies the base or overwrites it.
        drugi->localScale = {2, 2, 1};
        spisak = engine->scene().CreateObject("Spisak_Tekstova")->AddComponent<Spisak_Tekstova>();
        spisak->folder_resursa = folder;
        // One Tekstovi is reused for all three entries, so each field keeps its value until it is
        // set again. All three point at text 0, which puts the same words under three case rules:
        // none, capitalCase, CAPS.
        Tekstovi t;
        t.opis_teksta = "prvi";
        t.transform_teksta = prvi;
        t.redni_broj_u_xml_u = 0;
        spisak->tekstovi.push_back(t);
        t.opis_teksta = "drugi";
        t.transform_teksta = drugi;
        t.redni_broj_u_xml_u = 0;
        t.capitalCase = true;
        t.CAPS = true;  // capitalCase wins
        spisak->tekstovi.push_back(t);
        t.opis_teksta = "treci";
        t.transform_teksta = treci;
        // Must be cleared here, because capitalCase beats CAPS. CAPS itself is still true from the
        // second entry and gives this one its capitals.
        t.capitalCase = false;
        t.redni_broj_u_xml_u = 0;
        spisak->tekstovi.push_back(t);
        // Loading starts the catalogue. Tests that pass false either apply a language directly or
        // add more objects to the scene first.
        if (ucitaj) engine->scene().Load();
    }
    static std::string Tekst(eng::GameObject* o) { return o->GetComponent<eng::TextLabel>()->text; }
};

// With an emptied store, loading the scene is enough to apply English and store its name and index
// 0. jezik_eclipse must stay absent, since its presence is what stops PromeniJezikECL from acting.
TEST_F(Katalog, FirstStartAppliesEnglishAndStoresItsKeys) {
    Sastavi("", true);
    EXPECT_EQ(eng::Prefs::GetString("setovan_jezik"), "Engleski");
    ASSERT_TRUE(eng::Prefs::HasKey("setovan_indeks_jezik_a"));
    EXPECT_EQ(eng::Prefs::GetInt("setovan_indeks_jezik_a", -1), 0);
    EXPECT_FALSE(eng::Prefs::HasKey("jezik_eclipse"));
    EXPECT_TRUE(eng::Log::Contains("Jezik je : Engleski"));
    EXPECT_EQ(Tekst(prvi), "Camera");
    EXPECT_EQ(Tekst(treci), "CAMERA");
    // The fallback "?" differs from the seed "15", so this comparison cannot pass when neither
    // side was loaded.
    EXPECT_EQ(Spisak_Tekstova::niz_tekstova_za_notifikacije[0], Spisak_Tekstova::Tekst(15, "?"));
    EXPECT_NE(Spisak_Tekstova::niz_tekstova_za_notifikacije[4], "19");
}

// PromeniJezikECL acts only while the key jezik_eclipse is absent, and sets it to 1 when it does.
// Both branches log at error level, even the one that succeeds, so both lines are announced as
// expected.
TEST_F(Katalog, DeviceLanguageActsOnceAndUnknownNamesGiveEnglish) {
    testsupport::ExpectError prvi_put("PROMENI JEZIK ECL - NEMA KLJUC");
    testsupport::ExpectError drugi_put("PROMENI JEZIK ECL - NISTA NE RADI - IMA KLJUC");
    Sastavi("", true);
    spisak->PromeniJezikECL("Tajlandski");
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "PROMENI JEZIK ECL - NEMA KLJUC"));
    EXPECT_EQ(eng::Prefs::GetInt("jezik_eclipse"), 1);
    EXPECT_EQ(eng::Prefs::GetInt("setovan_indeks_jezik_a"), 10);
    EXPECT_EQ(eng::Prefs::GetString("setovan_jezik"), "Tajlandski");
    auto* label = prvi->GetComponent<eng::TextLabel>();
    EXPECT_EQ(label->font, spisak->thaiFont);
    EXPECT_EQ(label->material, spisak->ThaiMat);
    EXPECT_EQ(label->text, "กล้อง");

    // The key now exists, so this call logs its line and changes neither the stored name nor the
    // label.
    spisak->PromeniJezikECL("Nemacki");
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "PROMENI JEZIK ECL - NISTA NE RADI - IMA KLJUC"));
    EXPECT_EQ(eng::Prefs::GetString("setovan_jezik"), "Tajlandski");
    EXPECT_EQ(label->text, "กล้อง");

    // Removing the key lets the next call act again; otherwise the unknown name would end in the
    // branch that does nothing and the fallback to English would not be reached. The font must
    // return to Normalan as well, not stay Thai.
    eng::Prefs::DeleteKey("jezik_eclipse");
    spisak->PromeniJezikECL("Klingonski");
    EXPECT_EQ(eng::Prefs::GetInt("setovan_indeks_jezik_a", -1), 0);
    EXPECT_EQ(label->text, "Camera");
    EXPECT_EQ(label->font, spisak->Normalan);

    // The font rule goes by name: Russian takes the Cyrillic pair.
    spisak->Promeni_Jezik("Ruski");
    EXPECT_EQ(label->font, spisak->Ruski);
    EXPECT_EQ(label->material, spisak->RuskiMat);
}

// Each language is computed from the base values, not from what the previous language left. The
// second label has base scale 2: Dobar doubles it to 4, Turski halves the base to 1, and Dobar
// gives 4 again. Had the scales compounded, Turski would have given 2.
TEST_F(Katalog, CaseRulesScaleAndPositionNeverCompound) {
    Sastavi(kFixtures);
    // A wrapped label keeps its lines as long on the screen as at its base scale.
    auto* prelom = treci->GetComponent<eng::TextLabel>();
    // Set before the first Promeni_Jezik so that 3 becomes the base width. The width is divided by
    // the language's scale: 3 / 2 = 1.5 under Dobar and 3 / 0.5 = 6 under Turski.
    prelom->wrapWidth = 3;
    spisak->Promeni_Jezik("Dobar");
    ASSERT_TRUE(spisak->poslednja_primena_uspela);
    // This entry has no case rule, so it shows the text as the resource holds it. The inverted
    // capitals make the effect of the other two rules visible, including the lowering of the
    // letters after the first.
    EXPECT_EQ(Tekst(prvi), "hELLO wORLD");
    EXPECT_EQ(Tekst(drugi), "Hello world");
    EXPECT_EQ(Tekst(treci), "HELLO WORLD");
    EXPECT_FLOAT_EQ(prvi->localPosition.x, 1.5f);  // offset x applied
    EXPECT_FLOAT_EQ(prvi->localPosition.y, 2.0f);  // offset y stored, not applied
    EXPECT_FLOAT_EQ(spisak->tekstovi[0].offset_y, 9.0f);
    EXPECT_FLOAT_EQ(drugi->localScale.x, 4.0f);
    EXPECT_FLOAT_EQ(prvi->GetComponent<eng::TextLabel>()->lineSpacing, 1.5f);
    EXPECT_FLOAT_EQ(prelom->wrapWidth, 1.5f);
    EXPECT_FLOAT_EQ(prvi->GetComponent<eng::TextLabel>()->wrapWidth, 0.0f) << "a one-line label stays one line";

    // Another language in the same run starts from the same bases.
    spisak->Promeni_Jezik("Turski");
    ASSERT_TRUE(spisak->poslednja_primena_uspela);
    EXPECT_FLOAT_EQ(prvi->localPosition.x, 0.75f);
    EXPECT_FLOAT_EQ(drugi->localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(drugi->localScale.z, 0.5f);
    EXPECT_FLOAT_EQ(prelom->wrapWidth, 6.0f);
    spisak->Promeni_Jezik("Dobar");
    EXPECT_FLOAT_EQ(prvi->localPosition.x, 1.5f);
    EXPECT_FLOAT_EQ(drugi->localScale.x, 4.0f);
    EXPECT_FLOAT_EQ(prelom->wrapWidth, 1.5f);
}

// Each case puts one text number under both rules: the second label shows the capitalCase form and
// the third the CAPS form. For text 1 the capitalCase form differs between Turski and Dobar, while
// the CAPS form is the same in both.
TEST_F(Katalog, CapitalCaseFollowsTheLanguageAndCapsIsInvariant) {
    struct Slucaj {
        int broj;
        const char* jezik;
        const char* prvoVeliko;
        const char* sveVelika;
    };
    // Capitals can lengthen a text: the six letters of "Straße" become the seven of "STRASSE". The
    // Greek and Vietnamese rows take accented letters outside ASCII through both rules.
    const Slucaj slucajevi[] = {
        {1, "Turski", "İstanbul izmir", "ISTANBUL İZMİR"},   // Turkish dotted capital first
        {1, "Dobar", "Istanbul i̇zmi̇r", "ISTANBUL İZMİR"},   // other rules: plain I, İ lowers with a dot
        {2, "Dobar", "Straße", "STRASSE"},
        {3, "Dobar", "Άλφα άλφα", "ΆΛΦΑ ΆΛΦΑ"},
        {4, "Dobar", "Ẩm thực việt", "ẨM THỰC VIỆT"},
    };
    Sastavi(kFixtures);
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(std::string(s.jezik) + " " + std::to_string(s.broj));
        // The number is read when a language is applied, so it has to change before Promeni_Jezik.
        for (Tekstovi& t : spisak->tekstovi) t.redni_broj_u_xml_u = s.broj;
        spisak->Promeni_Jezik(s.jezik);
        ASSERT_TRUE(spisak->poslednja_primena_uspela);
        EXPECT_EQ(Tekst(drugi), s.prvoVeliko);
        EXPECT_EQ(Tekst(treci), s.sveVelika);
    }
}

// The labels hold Arabic as it is read (the layout breaks it into lines, then joins and
// reorders each line); its case rule still applies, and a Latin text beside it keeps its
// capitals.
TEST_F(Katalog, ArabicStaysInReadingOrderAfterItsCaseRule) {
    Sastavi(kFixtures);
    spisak->tekstovi[2].redni_broj_u_xml_u = 2;  // "abc" in capitals
    spisak->Promeni_Jezik("Arapski");
    ASSERT_TRUE(spisak->poslednja_primena_uspela);
    EXPECT_EQ(Tekst(prvi), "مرحبا بالعالم");
    EXPECT_EQ(Tekst(treci), "ABC");
    eng::text::TextLayouter layouter;
    eng::text::LayoutStyle st;
    st.lineHeight = 40;
    std::vector<eng::text::PlacedGlyph> placed;
    const eng::text::TextBox b = layouter.Layout(eng::Font::Get(eng::FontKind::Normal).get(), Tekst(prvi), st, 0, 0, placed);
    EXPECT_EQ(b.missing, 0);
    // Drawn in visual order: the last letter read (meem, final form) at the left.
    std::vector<eng::text::PlacedGlyph> meem;
    // Laying out the single letter with the same font yields its glyph number, so the test needs
    // no number that depends on the font file.
    layouter.Layout(eng::Font::Get(eng::FontKind::Normal).get(), "\xEF\xBB\xA2", st, 0, 0, meem);
    // These two stop the test on failure, because the lines below dereference the smallest element
    // of placed and index meem[0].
    ASSERT_FALSE(placed.empty());
    ASSERT_EQ(meem.size(), 1u);
    EXPECT_EQ(std::min_element(placed.begin(), placed.end(), [](const auto& a, const auto& c) { return a.x < c.x; })->glyph,
              meem[0].glyph);
}

TEST_F(Katalog, JAndKWrapAroundTheList) {
    Sastavi("", true);
    testsupport::RunFrames(*engine, 1);
    // Holds the key for one frame and releases it for another, so that a second J counts as a new
    // press and each call moves one language.
    const auto pusti = [&](eng::Key k) {
        eng::Input::FeedKey(k, true);
        testsupport::RunFrames(*engine, 1);
        eng::Input::FeedKey(k, false);
        testsupport::RunFrames(*engine, 1);
    };
    // K steps back and J steps forward. From Engleski, the first in the list, K wraps to Norveski
    // at the end; J wraps back to Engleski, and the next J moves on to Francuski.
    pusti(eng::Key::K);
    EXPECT_EQ(eng::Prefs::GetString("setovan_jezik"), "Norveski");
    EXPECT_EQ(Tekst(prvi), "Kamera");
    pusti(eng::Key::J);
    EXPECT_EQ(eng::Prefs::GetString("setovan_jezik"), "Engleski");
    pusti(eng::Key::J);
    EXPECT_EQ(eng::Prefs::GetString("setovan_jezik"), "Francuski");
    EXPECT_EQ(eng::Prefs::GetInt("setovan_indeks_jezik_a", -1), 0);  // shortcuts do not store the index
    EXPECT_EQ(Spisak_Tekstova::niz_tekstova_za_notifikacije[0], "Vos effets vous attendent. Prenez une nouvelle photo aujourd'hui !");
}

// A resource is applied whole or not at all. Dobar goes first, so the labels, position, scale and
// reminders hold known values that a partly applied resource would disturb.
TEST_F(Katalog, MalformedResourcesLeaveEveryTextAsItWas) {
    struct Slucaj {
        const char* ime;
        const char* uzrok;  // part of the logged line
    };
    // Each row fails for its own reason, and the log must name it. A decimal comma as in "0,5" is
    // refused, not read as 0. The last name would lead back to the good Dobar resource in the same
    // folder, so only the check of the name itself can refuse it.
    const Slucaj slucajevi[] = {
        {"Nema", "Lokalizacija/Nema"},
        {"Kratak", "holds 12 texts"},
        {"BezAtributa", "text 7 (line 9): no fourth number attribute"},
        {"Zarez", "text 3 (line 5): the first attribute \"0,5\" is not a number"},
        {"Prazan", "text 1 is empty"},
        {"Nedovrsen", "Xml:"},
        {"Deklaracija", "the first node is not the root element"},
        {"../pokvareno/Dobar", "not a language name"},
    };
    testsupport::ExpectError odbijeno("Spisak_Tekstova: Lokalizacija/");
    Sastavi(kFixtures);
    spisak->Promeni_Jezik("Dobar");
    ASSERT_TRUE(spisak->poslednja_primena_uspela);
    const std::string pre[3] = {Tekst(prvi), Tekst(drugi), Tekst(treci)};
    const eng::Vec3 poz = prvi->localPosition, skala = drugi->localScale;
    const auto podsetnici = Spisak_Tekstova::niz_tekstova_za_notifikacije;
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(s.ime);
        // In "Prazan" text 1 is empty: the capitalised entry shows text 1 there.
        spisak->tekstovi[1].redni_broj_u_xml_u = std::string(s.ime) == "Prazan" ? 1 : 0;
        // Cleared for each case, so that an error left by an earlier one cannot satisfy the search
        // below.
        eng::Log::ClearRecent();
        spisak->Promeni_Jezik(s.ime);
        EXPECT_FALSE(spisak->poslednja_primena_uspela);
        EXPECT_EQ(eng::Prefs::GetString("setovan_jezik"), s.ime);  // the name is still stored
        EXPECT_EQ(Tekst(prvi), pre[0]);
        EXPECT_EQ(Tekst(treci), pre[2]);
        EXPECT_FLOAT_EQ(prvi->localPosition.x, poz.x);
        EXPECT_FLOAT_EQ(drugi->localScale.x, skala.x);
        EXPECT_EQ(Spisak_Tekstova::niz_tekstova_za_notifikacije, podsetnici);
        // One single line has to be at error level, give the cause and name the resource; the
        // parts spread over several lines do not count.
        bool nasao = false;
        for (const auto& l : eng::Log::Recent())
            if (l.level == eng::LogLevel::Error && l.text.find(s.uzrok) != std::string::npos &&
                l.text.find("Lokalizacija/") != std::string::npos)
                nasao = true;
        EXPECT_TRUE(nasao) << "no error line naming " << s.uzrok;
    }
}

// JezikZaKod ignores the case of a code ("NO" works), returns a full catalogue name unchanged, and
// gives an empty string for an unknown code.
TEST_F(Katalog, LanguageCodesAndNames) {
    EXPECT_EQ(Spisak_Tekstova::JezikZaKod("th"), "Tajlandski");
    EXPECT_EQ(Spisak_Tekstova::JezikZaKod("NO"), "Norveski");
    EXPECT_EQ(Spisak_Tekstova::JezikZaKod("Japanski"), "Japanski");
    EXPECT_EQ(Spisak_Tekstova::JezikZaKod("xx"), "");
    EXPECT_EQ(Spisak_Tekstova::KodJezika("Turski"), "tr");
    EXPECT_EQ(Spisak_Tekstova::SviJezici()[25], "Norveski");
    EXPECT_EQ(Spisak_Tekstova::ImenaJezika[3], "P\xD0\xA3\xD0\xA1\xD0\xA1\xD0\x9A\xD0\x98\xD0\x99");
}

}  // namespace

namespace {

// The first variable that is not empty decides, in the order all, messages, lang, and the code is
// what stands before the underscore: "pt_BR.UTF-8" gives "pt". A deciding value of "C" or "POSIX"
// gives no code and does not fall through, so "C" followed by "de_DE" is still empty. "1x" is
// refused as a code.
TEST(JezikUredjaja, LocaleVariablesInTheirOrder) {
    struct Slucaj {
        const char *all, *messages, *lang, *kod;
    };
    const Slucaj slucajevi[] = {
        {"", "", "th_TH.UTF-8", "th"},  {"de_DE.UTF-8", "fr_FR", "es_ES", "de"}, {"", "pt_BR.UTF-8", "en_US", "pt"},
        {"", "", "sr_RS@latin", "sr"},  {"C", "de_DE", "de_DE", ""},            {"", "", "POSIX", ""},
        {"", "", "", ""},               {"C.UTF-8", "", "", ""},                 {"", "", "1x_YY", ""},
    };
    for (const Slucaj& s : slucajevi) EXPECT_EQ(eng::LanguageCodeOf(s.all, s.messages, s.lang), s.kod) << s.lang;
    // Joins the two steps: the locale gives "ja", and the catalogue turns that into its own
    // language name.
    EXPECT_EQ(Spisak_Tekstova::JezikZaKod(eng::LanguageCodeOf("", "", "ja_JP.UTF-8")), "Japanski");
}

}  // namespace

namespace {

// The timer button's label is composed by the camera screen from the seconds pattern of
// the current language, and follows a switch while it shows.
TEST_F(Katalog, TimerLabelFollowsTheLanguage) {
    // Not loaded yet, so that the button and its label are already in the scene when Load runs
    // below.
    Sastavi("", false);
    eng::GameObject* dugme = engine->scene().CreateObject("vreme_tajmera");
    auto* k = dugme->AddComponent<kontrolaTekstVremeTajmera>();
    eng::GameObject* tekst = dugme->CreateChild("tekst");
    auto* natpis = tekst->AddComponent<eng::TextLabel>("3s", 0.3f);
    // Differs from the 3 in the label's first text, so "6s" proves that the label was composed
    // anew.
    Podesavanja::timer = 6;
    engine->scene().Load();
    k->PodesiTekstZaVremeTajmera();
    testsupport::RunFrames(*engine, 3);
    EXPECT_EQ(natpis->text, "6s");
    // PodesiTekstZaVremeTajmera is not called again after a switch: one frame has to be enough for
    // the label to follow. Spacing belongs to the language's pattern, hence "6秒" without a space
    // and "6 mp" with one.
    spisak->Promeni_Jezik("Japanski");
    testsupport::RunFrames(*engine, 1);
    EXPECT_EQ(natpis->text, "6秒");
    spisak->Promeni_Jezik("Madjarski");
    testsupport::RunFrames(*engine, 1);
    EXPECT_EQ(natpis->text, "6 mp");
    // The timer setting is static, so it is put back to keep 6 from reaching later tests.
    Podesavanja::timer = 3;
}

}  // namespace
