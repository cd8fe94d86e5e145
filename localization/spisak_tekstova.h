// Spisak_Tekstova: the text catalogue. Holds the 26 interface languages, the text
// entries of the screens (a text object and the number of its text in the language
// resource) and the three font-and-material pairs, and puts every entry into the chosen
// language: text with its case rule, font and material by script, scale, horizontal
// offset, line spacing, and the five reminder texts. Texts stay in reading order (the
// layout joins and reorders right-to-left lines after breaking them).
//
// A language resource is "Lokalizacija/<internal name>.xml" in the assets: a root element
// whose children are the texts in order, each with four numbers (scale, horizontal
// offset, vertical offset, line spacing) as its first four attributes.
//
// A resource is checked whole before anything changes: when it is missing, malformed,
// too short for the entries, has a missing or non-numeric number, or an empty text where
// an entry needs its first letter, every text stays as it was and the log names the file,
// the text number and the fault. The name is still stored, so the next start tries again.
// Base scale and base position of every entry are taken once, the first time it is put
// into a language, so the offsets and scales of later languages never add up.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "platform/engine/resources.h"
#include "platform/engine/renderers.h"
#include "platform/text/font.h"

enum class Tip_teksta : int32_t {
    Standardan_3d_Text = 0,  // a text label, localised here
    Easy_Font = 1,           // another kind of text object; left alone
};

struct Tekstovi {
    std::string opis_teksta;
    Tip_teksta Tip_doticnog_teksta = Tip_teksta::Standardan_3d_Text;
    eng::GameObject* transform_teksta = nullptr;
    int redni_broj_u_xml_u = 0;
    bool capitalCase = false;
    bool CAPS = false;
    float velicina_teksta_tj_skala = 1;
    float offset_x = 0;
    float offset_y = 0;  // kept, not applied
    float line_break = 1;
    eng::Vec3 osnovna_skala_{1, 1, 1};
    eng::Vec3 osnovna_pozicija{0, 0, 0};
    // The line length of a wrapped label at its base scale (its own units; 0: one line).
    // A language's scale factor leaves the lines this long on the screen: a shrunk
    // paragraph fills its box's width with fewer lines instead of keeping its breaks.
    float osnovna_sirina_reda = 0;
    // The box (world units of the label's parent, centred on the base position) that the
    // text must stay inside: a button face or a dialog area. Zero: no box (layout checks).
    eng::Vec2 okvir{0, 0};
};

class Spisak_Tekstova : public eng::Component {
public:
    Spisak_Tekstova();

    std::vector<Tekstovi> tekstovi;
    static inline std::array<std::string, 5> niz_tekstova_za_notifikacije{"15", "16", "17", "18", "19"};
    static const std::array<std::string, 18> ImenaJezika;

    eng::FontPtr Normalan;
    eng::MaterialPtr NormalanMat;
    eng::FontPtr thaiFont;
    eng::MaterialPtr ThaiMat;
    eng::FontPtr Ruski;
    eng::MaterialPtr RuskiMat;

    // Where the language resources are (the assets' "Lokalizacija" unless set).
    std::string folder_resursa;

    void Promeni_Jezik(const std::string& ime_jezika);
    void Promeni_Jezik_Po_Indeksu(int indeks);
    void PromeniJezikECL(const std::string& ime_jezika);

    // Applies the stored language (or English on the first start), then a pending device
    // language of the shared state.
    void OnCreate() override;
    // J and K cycle the languages.
    void OnUpdate() override;

    // The 26 internal names in list order.
    static const std::array<std::string, 26>& SviJezici();
    // The ISO 639-1 code of an internal name ("Turski" → "tr"); "" when unknown.
    static std::string_view KodJezika(std::string_view ime);
    // The internal name of an ISO 639-1 code or of an internal name; "" when neither.
    static std::string JezikZaKod(std::string_view kodIliIme);
    // Text k of the language applied last (for labels a screen composes itself, such as
    // the timer's "3 s"); `zamena` before any application or when there is no text k.
    static std::string Tekst(int k, std::string_view zamena);
    // The name of the language applied last ("" before any).
    static const std::string& TrenutniJezik();
    // Whether the last Promeni_Jezik changed the texts (false after a refused resource).
    bool poslednja_primena_uspela = false;

private:
    std::vector<std::string> jezici;
    int brojac = 0;
    bool setovane_osnovne_pozicije_i_skale = false;
    size_t osnove_uzete_za = 0;  // entries whose base scale and position are taken
};
