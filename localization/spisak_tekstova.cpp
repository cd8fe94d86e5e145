// The text catalogue: checking and applying a language resource, the device-language
// entry and the J/K shortcuts.
#include "localization/spisak_tekstova.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/engine/input.h"
#include "platform/engine/renderers.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"
#include "platform/text/script.h"
#include "platform/text/xml_texts.h"

namespace {

// `ime` doubles as the resource file name and the stored preference value, so changing one here
// breaks both existing files and saved settings. `kod` must be lower case, because JezikZaKod
// lowers its input before comparing.
struct Jezik {
    const char* ime;
    const char* kod;
};
// List order is the language index.
constexpr Jezik kJezici[26] = {
    {"Engleski", "en"},   {"Francuski", "fr"},    {"Spanski", "es"},  {"Ruski", "ru"},      {"Portugalski", "pt"},
    {"Nemacki", "de"},    {"Italijanski", "it"},  {"Arapski", "ar"},  {"Indonezanski", "id"}, {"Malajski", "ms"},
    {"Tajlandski", "th"}, {"Turski", "tr"},       {"Poljski", "pl"},  {"Holandski", "nl"},  {"Danski", "da"},
    {"Vijetnamski", "vi"}, {"Srpski", "sr"},      {"Hrvatski", "hr"}, {"Rumunski", "ro"},   {"Ceski", "cs"},
    {"Koreanski", "ko"},  {"Madjarski", "hu"},    {"Kineski", "zh"},  {"Svedski", "sv"},    {"Japanski", "ja"},
    {"Norveski", "nb"},
};

// One list shared by all catalogue objects, which lets the static Tekst() work without an
// instance. It stays empty until a language has been applied successfully.
std::vector<std::string>& TrenutniTekstovi() {
    static std::vector<std::string> t;
    return t;
}
std::string& TrenutnoIme() {
    static std::string s;
    return s;
}

// A decimal number with a point, whatever the desktop's locale: optional white space
// around, an optional sign, digits, fraction and exponent. Not-a-number and infinity
// are refused.
std::optional<float> Broj(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Letters are refused here because from_chars would also parse words such as "inf" and "nan".
    // A signed "-inf" gets past this test and is caught by the isfinite check below.
    if (s.empty() || !(std::isdigit(uint8_t(s.front())) || s.front() == '-' || s.front() == '.')) return std::nullopt;
    float v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole string must be consumed: "1,5" stops at the comma after reading 1 and is refused
    // rather than taken as 1.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Internal names are plain words; anything else could reach outside the resource folder.
bool ImeJeIspravno(std::string_view ime) {
    // With only letters, digits and underscores allowed, a name such as "../x" fails on its first
    // character.
    if (ime.empty() || ime.size() > 64) return false;
    return std::all_of(ime.begin(), ime.end(), [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; });
}

const char* const kRedniBrojevi[4] = {"first", "second", "third", "fourth"};

// Holding area for a resource while it is being checked. Both vectors have one element per text
// and share the same index, so text k uses brojevi[k] as scale, x offset, y offset and line
// spacing.
struct Procitano {
    std::vector<std::string> tekst;
    std::vector<std::array<float, 4>> brojevi;
};

}  // namespace

// There are 18 labels against 26 languages, so a language index of 18 or more has no entry here;
// check the range before indexing.
const std::array<std::string, 18> Spisak_Tekstova::ImenaJezika = {
    "ENGLISH", "FRANÇAIS", "ESPAÑOL", "P\xD0\xA3\xD0\xA1\xD0\xA1\xD0\x9A\xD0\x98\xD0\x99", "PORTUGUÊS", "DEUTSCH",
    "ITALIANO", "العربية", "INDONESIA", "MELAYU", "ภาษาไทย", "TÜRK", "POLSKI", "NEDERLANDS", "DANSKE", "VIỆT",
    "SRPSKI", "HRVATSKI"};

// Copies the names in kJezici order, which is what makes an index into `jezici` the language index
// saved in the preferences. The two message handlers forward to the methods of the same name.
Spisak_Tekstova::Spisak_Tekstova() {
    for (const Jezik& j : kJezici) jezici.emplace_back(j.ime);
    Normalan = eng::Font::Get(eng::FontKind::Normal);
    thaiFont = eng::Font::Get(eng::FontKind::Thai);
    Ruski = eng::Font::Get(eng::FontKind::Cyrillic);
    NormalanMat = eng::Resources::NewMaterial("NormalanMat");
    ThaiMat = eng::Resources::NewMaterial("ThaiMat");
    RuskiMat = eng::Resources::NewMaterial("RuskiMat");
    OnMessage("PromeniJezikECL", [this](const std::string& ime) { PromeniJezikECL(ime); });
    OnMessage("Promeni_Jezik", [this](const std::string& ime) { Promeni_Jezik(ime); });
}

const std::array<std::string, 26>& Spisak_Tekstova::SviJezici() {
    static const std::array<std::string, 26> imena = [] {
        std::array<std::string, 26> a;
        for (size_t i = 0; i < 26; ++i) a[i] = kJezici[i].ime;
        return a;
    }();
    return imena;
}

// The match is exact and case-sensitive. The returned view points at string literals, so it stays
// valid for the whole run. "Grcki" is answered separately because it is not in kJezici, although
// Promeni_Jezik also picks a font for it.
std::string_view Spisak_Tekstova::KodJezika(std::string_view ime) {
    for (const Jezik& j : kJezici)
        if (ime == j.ime) return j.kod;
    if (ime == "Grcki") return "el";
    return {};
}

// An internal name is tried first, exactly as written; otherwise the argument is lowered and
// compared as a code, so "TR" becomes "tr" and gives "Turski". A code with a region, such as
// "pt-BR", matches nothing.
std::string Spisak_Tekstova::JezikZaKod(std::string_view kod) {
    for (const Jezik& j : kJezici)
        if (kod == j.ime) return j.ime;
    std::string k(kod);
    std::transform(k.begin(), k.end(), k.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
    // The table lists Norwegian only as "nb", so the general code "no" and Nynorsk "nn" are mapped
    // to it.
    if (k == "no" || k == "nn") k = "nb";
    if (k == "fil") k.clear();
    for (const Jezik& j : kJezici)
        if (k == j.kod) return j.ime;
    return {};
}

// The negative test must come before the cast to size_t. A text that exists but is empty is
// returned as empty, not replaced by `zamena`.
std::string Spisak_Tekstova::Tekst(int k, std::string_view zamena) {
    const auto& t = TrenutniTekstovi();
    if (k < 0 || size_t(k) >= t.size()) return std::string(zamena);
    return t[size_t(k)];
}

const std::string& Spisak_Tekstova::TrenutniJezik() { return TrenutnoIme(); }

// Works in two phases: read and check everything into `p`, then write to the labels and shared
// texts. Any new check that can refuse a resource belongs before the base values are taken, or a
// refusal would leave the screens half changed. Only the name is stored here; callers that choose
// by index store the index themselves.
void Spisak_Tekstova::Promeni_Jezik(const std::string& ime_jezika) {
    // Cleared first so that every early return reports failure; it is set again on the last line.
    poslednja_primena_uspela = false;
    eng::Prefs::SetString("setovan_jezik", ime_jezika);
    eng::Log::Info("Jezik je : " + ime_jezika);

    const std::string folder = folder_resursa.empty() ? eng::Resources::AssetsDir() + "/Lokalizacija" : folder_resursa;
    const std::string putanja = folder + "/" + ime_jezika + ".xml";
    const std::string ime_resursa = "Lokalizacija/" + ime_jezika;
    // Returns void, so `return odbij(...)` logs the reason and leaves the method in one statement.
    const auto odbij = [&](const std::string& zasto) {
        eng::Log::Error("Spisak_Tekstova: " + ime_resursa + " (" + putanja + "): " + zasto +
                        "; every text keeps its language");
    };
    if (!ImeJeIspravno(ime_jezika)) return odbij("not a language name");
    auto bajtovi = eng::Files::ReadAll(putanja, size_t(4) << 20);
    if (!bajtovi) return odbij(bajtovi.error());
    auto xml = eng::text::ReadXmlTexts(
        std::string_view(reinterpret_cast<const char*>(bajtovi->data()), bajtovi->size()));
    if (!xml) return odbij(xml.error());

    // The whole resource is checked before any text changes.
    const std::vector<eng::text::XmlText>& deca = xml.value();
    const size_t n = deca.size();
    // The reminders are read from texts 15 to 19 without another check, so at least 20 texts must
    // exist.
    if (n < 20) return odbij("holds " + std::to_string(n) + " texts, fewer than the 20 every language has");
    Procitano p;
    p.tekst.resize(n);
    p.brojevi.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const eng::text::XmlText& d = deca[i];
        const std::string gde = "text " + std::to_string(i) + " (line " + std::to_string(d.line) + ")";
        for (size_t a = 0; a < 4; ++a) {
            // Attributes are taken by position, not by name, and the count is tested before
            // indexing. Any beyond the fourth are ignored.
            if (a >= d.attributes.size())
                return odbij(gde + ": no " + kRedniBrojevi[a] + " number attribute");
            const std::optional<float> v = Broj(d.attributes[a]);
            if (!v) return odbij(gde + ": the " + std::string(kRedniBrojevi[a]) + " attribute \"" + d.attributes[a] +
                                 "\" is not a number");
            p.brojevi[i][a] = *v;
        }
        p.tekst[i] = d.text;
    }
    for (const Tekstovi& t : tekstovi) {
        if (t.Tip_doticnog_teksta != Tip_teksta::Standardan_3d_Text) continue;
        const int k = t.redni_broj_u_xml_u;
        // This check is what allows the apply loop below to index the texts and numbers without
        // testing again.
        if (k < 0 || size_t(k) >= n)
            return odbij("has no text " + std::to_string(k) + " for \"" + t.opis_teksta + "\" (" + std::to_string(n) +
                         " texts)");
        if (t.capitalCase && p.tekst[size_t(k)].empty())
            return odbij("text " + std::to_string(k) + " is empty but \"" + t.opis_teksta + "\" shows it capitalised");
    }

    // Bases are taken once per entry, at its first application.
    for (size_t e = osnove_uzete_za; e < tekstovi.size(); ++e) {
        Tekstovi& t = tekstovi[e];
        if (!t.transform_teksta) continue;
        t.osnovna_pozicija = t.transform_teksta->localPosition;
        t.osnovna_skala_ = t.transform_teksta->localScale;
        if (const auto* l = t.transform_teksta->GetComponent<eng::TextLabel>()) t.osnovna_sirina_reda = l->wrapWidth;
    }
    osnove_uzete_za = tekstovi.size();
    setovane_osnovne_pozicije_i_skale = true;

    // Font and material are switched together as a pair. Any language not named below, Arabic
    // included, uses the normal pair.
    eng::FontPtr font = Normalan;
    eng::MaterialPtr mat = NormalanMat;
    if (ime_jezika == "Tajlandski") {
        font = thaiFont;
        mat = ThaiMat;
    } else if (ime_jezika == "Ruski" || ime_jezika == "Grcki") {
        font = Ruski;
        mat = RuskiMat;
    }
    const std::string kod(KodJezika(ime_jezika));
    for (Tekstovi& t : tekstovi) {
        if (t.Tip_doticnog_teksta != Tip_teksta::Standardan_3d_Text) continue;
        const size_t k = size_t(t.redni_broj_u_xml_u);
        eng::TextLabel* label = t.transform_teksta ? t.transform_teksta->GetComponent<eng::TextLabel>() : nullptr;
        // The numbers are kept in the entry even when its label turns out to be missing; that
        // entry is logged and skipped while the others are still applied.
        t.velicina_teksta_tj_skala = p.brojevi[k][0];
        t.offset_x = p.brojevi[k][1];
        t.offset_y = p.brojevi[k][2];
        t.line_break = p.brojevi[k][3];
        if (!label) {
            eng::Log::Error("Spisak_Tekstova: \"" + t.opis_teksta + "\" has no text label");
            continue;
        }
        label->font = font;
        label->material = mat;
        std::string prikaz;
        // capitalCase wins when both flags are set.
        if (t.capitalCase) prikaz = eng::text::CapitalizeFirst(p.tekst[k], kod);
        else if (t.CAPS) prikaz = eng::text::ToUpper(p.tekst[k], "");
        else prikaz = p.tekst[k];
        eng::GameObject* o = t.transform_teksta;
        // Computed from the base values, not the current ones: with base x 2 and offset 0.5 the
        // label lands at 2.5, whichever language was shown before.
        o->localScale = t.osnovna_skala_ * t.velicina_teksta_tj_skala;
        o->localPosition = {t.osnovna_pozicija.x + t.offset_x, t.osnovna_pozicija.y, t.osnovna_pozicija.z};
        label->lineSpacing = t.line_break;
        // The wrap width is in the label's own units, which the scale multiplies. A base width of
        // 10 with factor 0.8 becomes 12.5, and 12.5 × 0.8 is 10 again on the screen. A factor of
        // zero is skipped to avoid dividing by it.
        if (t.osnovna_sirina_reda > 0 && t.velicina_teksta_tj_skala > 0)
            label->wrapWidth = t.osnovna_sirina_reda / t.velicina_teksta_tj_skala;
        label->text = std::move(prikaz);
    }
    // Must run before the next line, which moves the texts out of `p`.
    for (size_t j = 0; j < 5; ++j) niz_tekstova_za_notifikacije[j] = p.tekst[15 + j];
    TrenutniTekstovi() = std::move(p.tekst);
    TrenutnoIme() = ime_jezika;
    poslednja_primena_uspela = true;
}

// The index is checked before it is stored, so an invalid one changes neither the preferences nor
// the texts. A valid index stays stored even if its resource is then refused.
void Spisak_Tekstova::Promeni_Jezik_Po_Indeksu(int indeks) {
    if (indeks < 0 || size_t(indeks) >= jezici.size()) {
        eng::Log::Error("Spisak_Tekstova: no language at index " + std::to_string(indeks));
        return;
    }
    eng::Prefs::SetInt("setovan_indeks_jezik_a", indeks);
    Promeni_Jezik(jezici[size_t(indeks)]);
}

// Takes effect once per installation's preferences: the key is written before the name is looked
// up, so even an unknown name uses up the chance and selects index 0, "Engleski". The name must be
// an internal one; a code such as "tr" is not converted here.
void Spisak_Tekstova::PromeniJezikECL(const std::string& ime_jezika) {
    if (eng::Prefs::HasKey("jezik_eclipse")) {
        eng::Log::Developer(eng::LogLevel::Error, "PROMENI JEZIK ECL - NISTA NE RADI - IMA KLJUC");
        return;
    }
    eng::Log::Developer(eng::LogLevel::Error, "PROMENI JEZIK ECL - NEMA KLJUC");
    eng::Prefs::SetInt("jezik_eclipse", 1);
    for (size_t i = 0; i < jezici.size(); ++i) {
        if (jezici[i] == ime_jezika) {
            Promeni_Jezik_Po_Indeksu(int(i));
            return;
        }
    }
    Promeni_Jezik_Po_Indeksu(0);
}

void Spisak_Tekstova::OnCreate() {
    if (eng::Prefs::HasKey("setovan_jezik")) {
        Promeni_Jezik(eng::Prefs::GetString("setovan_jezik"));
    } else {
        // Promeni_Jezik stores just the name, so the matching index 0 is written separately. The
        // next start finds the name and takes the other branch.
        Promeni_Jezik("Engleski");
        eng::Prefs::SetInt("setovan_indeks_jezik_a", 0);
    }
    // The flag is shared state and is cleared before use, so a catalogue created later does not
    // handle the same request again. This runs after the stored language so that the device
    // language can replace it.
    if (Podesavanja::_PromeniJezikECL) {
        Podesavanja::_PromeniJezikECL = false;
        PromeniJezikECL(Podesavanja::_PromeniJezikECL_string);
    }
}

void Spisak_Tekstova::OnUpdate() {
    const int poslednji = int(jezici.size()) - 1;
    if (eng::Input::KeyUp(eng::Key::J)) {
        // `brojac` is this shortcut's own position, starting at 0 and not following languages
        // chosen elsewhere: the first J gives index 1, and K from 0 wraps to 25. The index
        // preference is left unchanged.
        brojac = brojac + 1 > poslednji ? 0 : brojac + 1;
        Promeni_Jezik(jezici[size_t(brojac)]);
    }
    if (eng::Input::KeyUp(eng::Key::K)) {
        brojac = brojac - 1 < 0 ? poslednji : brojac - 1;
        Promeni_Jezik(jezici[size_t(brojac)]);
    }
}
