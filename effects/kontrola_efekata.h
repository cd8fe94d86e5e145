// kontrolaEfekata: attaches the selected effect to the effect camera (its lookup table on
// the camera's colour grading, and the effect's vignette overlay when it has one), writes
// the effect caption, and takes the effect input that is not on the strip: the next and
// previous buttons, the space key and the shuffle request.
//
// The strip (SlajderZaEfekte) decides which effect is selected; it calls
// OdaberiEfekatPoIndeksu, and this component calls back the strip for the highlight,
// scroll and name display. Messages handled: "ShuffleEffect" (no argument) and
// "OdaberiEfekat" (int: +1 next, −1 previous).
#pragma once

#include <array>
#include <random>
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/renderers.h"
#include "platform/engine/resources.h"

class kontrolaEfekata : public eng::Component {
public:
    kontrolaEfekata();

    // The effect camera's object; it carries eng::ColorGrading.
    eng::GameObject* kamera_sa_efektom = nullptr;
    // Lookup table of effect index k at element k.
    std::array<eng::TexturePtr, 60> filteri{};
    // The 38 vignette overlays, all children of one common parent.
    std::array<eng::GameObject*, 38> vinjete{};
    // The attached effect index; −1 until the first selection.
    int brojac = -1;
    // The two effect captions; both always get the same text.
    eng::TextLabel* redni_broj_i_ime = nullptr;
    eng::TextLabel* redni_broj_i_ime_tmpro = nullptr;
    eng::GameObject* dugme_sledeci_efekat = nullptr;
    eng::GameObject* dugme_prethodni_efekat = nullptr;
    // The object carrying SlajderZaEfekte.
    eng::GameObject* Slajder_i_kliker = nullptr;

    // Random source of the shuffle (tests may seed it).
    std::mt19937 generator{std::random_device{}()};

    // Selection entry point (effect number n): detach, brojac = n − 1, normalise and
    // publish, strip highlight/scroll/name, attach.
    void OdaberiEfekatPoIndeksu(int indeks);
    // Attaches effect brojac: table, overlay, grading on, captions, "indeks_efekta".
    void ZakaciSkriptu();
    // Detaches: every overlay off, grading disabled. Always false.
    bool ZakacenaSkripta();
    // Wraps brojac into 0..59, then "IndeksEfekta" = brojac + 1 and
    // Podesavanja::indeks_efekta = brojac.
    void ProveriBrojac();
    // Shows vignette overlay `indeks` (0..37) and its parent; every other one off.
    void AktivirajVinjetu(int indeks);
    // Switches the overlays' parent and every overlay off.
    void DeaktivirajVinjete();
    // Steps along the display order through the strip: > 0 next, otherwise previous.
    void OdaberiEfekat(int plusminus);
    // A random effect number 1..60, selected as if its button had been tapped.
    void ShuffleEffect();
    int Get_Index_Efekta() const { return brojac; }

    // Loads the 60 lookup tables "luts/lut_NN.png" (NN = effect number 01..60) into
    // filteri; a missing one logs an error and stays empty (that effect then passes the
    // picture ungraded). Returns how many were loaded.
    int UcitajFiltere();
    // Asset path of the lookup table / vignette image of an effect index / vignette index.
    static std::string PutanjaFiltera(int indeks);
    static std::string PutanjaVinjete(int vinjeta);

    void OnUpdate() override;
};
