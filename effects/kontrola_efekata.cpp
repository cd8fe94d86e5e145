// The effect controller: attaches the selected effect (lookup table, vignette overlay,
// captions) and handles the next/previous buttons, the space key and the shuffle.
#include "effects/kontrola_efekata.h"

#include <cstdio>

#include "core/podesavanja.h"
#include "core/effect_tables.h"
#include "effects/slajder_za_efekte.h"
#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/grading/grading.h"
#include "platform/prefs/prefs.h"

namespace {
// Finds the strip component anew at each use and returns null, after logging, when the object or
// its component is missing. Callers then skip only their strip step; `sta` tells the log which
// operation asked.
SlajderZaEfekte* Traka(eng::GameObject* o, const char* sta) {
    if (!o) {
        eng::Log::Error(std::string("kontrolaEfekata: Slajder_i_kliker is not set (") + sta + ")");
        return nullptr;
    }
    auto* s = o->GetComponent<SlajderZaEfekte>();
    if (!s) eng::Log::Error("kontrolaEfekata: " + o->Path() + " carries no SlajderZaEfekte (" + sta + ")");
    return s;
}
}  // namespace

kontrolaEfekata::kontrolaEfekata() {
    OnMessage("ShuffleEffect", std::function<void()>([this] { ShuffleEffect(); }));
    OnMessage("OdaberiEfekat", std::function<void(int)>([this](int n) { OdaberiEfekat(n); }));
}

std::string kontrolaEfekata::PutanjaFiltera(int indeks) {
    char buf[32];
    // File numbers start at 1 while indices start at 0: index 0 gives luts/lut_01.png and index 59
    // gives luts/lut_60.png.
    std::snprintf(buf, sizeof buf, "luts/lut_%02d.png", indeks + 1);
    return buf;
}

std::string kontrolaEfekata::PutanjaVinjete(int vinjeta) {
    char buf[40];
    // Unlike the lookup tables, the vignette number goes in unshifted: 0 gives
    // vignettes/vignette_00.png.
    std::snprintf(buf, sizeof buf, "vignettes/vignette_%02d.png", vinjeta);
    return buf;
}

int kontrolaEfekata::UcitajFiltere() {
    int ucitano = 0;
    for (int k = 0; k < int(filteri.size()); ++k) {
        // Decoded after the first frame, or when first attached.
        filteri[size_t(k)] = eng::Resources::LoadLater(PutanjaFiltera(k));
        if (filteri[size_t(k)]) ++ucitano;
    }
    if (ucitano != int(filteri.size()))
        eng::Log::Error("kontrolaEfekata: only " + std::to_string(ucitano) + " of 60 lookup tables could be loaded");
    return ucitano;
}

// The old effect is detached first, and brojac is normalised before anything uses it. The strip
// therefore gets brojac + 1 and not the raw argument: 61 sets brojac to 60, which wraps to 0, so
// the strip shows effect 1; 0 gives −1, then 59, so it shows effect 60. A missing strip loses only
// the display, as attaching still follows.
void kontrolaEfekata::OdaberiEfekatPoIndeksu(int indeks) {
    ZakacenaSkripta();
    brojac = indeks - 1;
    ProveriBrojac();
    if (auto* traka = Traka(Slajder_i_kliker, "OdaberiEfekatPoIndeksu")) traka->Plus_Minus_Postavljanje_Efekta(brojac + 1);
    ZakaciSkriptu();
}

void kontrolaEfekata::ProveriBrojac() {
    // Overflow restarts at the first effect and is not a modulo: 65 becomes 0, not 5. Any negative
    // value becomes the last effect.
    if (brojac >= Podesavanja::ukupan_broj_efekata) brojac = 0;
    if (brojac < 0) brojac = Podesavanja::ukupan_broj_efekata - 1;
    eng::Prefs::SetInt("IndeksEfekta", brojac + 1);
    Podesavanja::indeks_efekta = brojac;
}

void kontrolaEfekata::ZakaciSkriptu() {
    // Rejects the initial −1, so attaching before a first selection logs an error and changes
    // nothing.
    if (brojac < 0 || brojac >= int(filteri.size())) {
        eng::Log::Error("kontrolaEfekata: no effect " + std::to_string(brojac) + " to attach");
        return;
    }
    auto* grading = kamera_sa_efektom ? kamera_sa_efektom->GetComponent<eng::ColorGrading>() : nullptr;
    if (!grading) eng::Log::Error("kontrolaEfekata: kamera_sa_efektom has no colour grading");
    if (grading) grading->SetLookupTexture(filteri[size_t(brojac)]);
    // A negative result means the effect has no overlay, and nothing here hides the previous one.
    // ZakacenaSkripta has to run first, as OdaberiEfekatPoIndeksu does.
    const int v = tabele_efekata::VinjetaZaEfekat(brojac);
    if (v >= 0) AktivirajVinjetu(v);
    // Switched on after the new table is set, so grading does not return with the previous
    // effect's table.
    if (grading) grading->effectEnabled = true;
    const std::string& naslov = Podesavanja::imena_efekata_upper[size_t(brojac)];
    if (redni_broj_i_ime) redni_broj_i_ime->text = naslov;
    else eng::Log::Error("kontrolaEfekata: redni_broj_i_ime is not set");
    if (redni_broj_i_ime_tmpro) redni_broj_i_ime_tmpro->text = naslov;
    else eng::Log::Error("kontrolaEfekata: redni_broj_i_ime_tmpro is not set");
    // This key holds the 0-based index, while the similarly spelled "IndeksEfekta" from
    // ProveriBrojac holds the 1-based number: for brojac 4 they store 4 and 5.
    eng::Prefs::SetInt("indeks_efekta", brojac);
}

// Leaves brojac and the lookup texture as they are; only the grading switch and the overlays
// change.
bool kontrolaEfekata::ZakacenaSkripta() {
    DeaktivirajVinjete();
    if (auto* grading = kamera_sa_efektom ? kamera_sa_efektom->GetComponent<eng::ColorGrading>() : nullptr)
        grading->effectEnabled = false;
    else
        eng::Log::Error("kontrolaEfekata: kamera_sa_efektom has no colour grading");
    return false;
}

void kontrolaEfekata::AktivirajVinjetu(int indeks) {
    // Runs before the range check, so a bad index or an empty slot ends with the overlays off.
    DeaktivirajVinjete();
    eng::Log::Info("<color=yellow>INDEX: " + std::to_string(indeks) + "</color>");
    if (indeks < 0 || indeks >= int(vinjete.size()) || !vinjete[size_t(indeks)]) {
        eng::Log::Error("kontrolaEfekata: vinjete[" + std::to_string(indeks) + "] is not set");
        return;
    }
    vinjete[size_t(indeks)]->SetActive(true);
    // DeaktivirajVinjete has just switched the common parent off, so it must come back on for the
    // overlay to show.
    if (eng::GameObject* roditelj = vinjete[size_t(indeks)]->parent()) roditelj->SetActive(true);
}

void kontrolaEfekata::DeaktivirajVinjete() {
    // The common parent is reached through slot 0, which must therefore be filled even if other
    // slots are empty. Without it the parent keeps its state, but the overlays are still switched
    // off one by one.
    if (!vinjete[0]) {
        eng::Log::Error("kontrolaEfekata: vinjete[0] is not set");
    } else if (eng::GameObject* roditelj = vinjete[0]->parent()) {
        roditelj->SetActive(false);
    }
    for (eng::GameObject* v : vinjete)
        if (v) v->SetActive(false);
}

void kontrolaEfekata::OdaberiEfekat(int plusminus) {
    // brojac is not touched here. The strip picks the neighbour in display order, which need not
    // be brojac ± 1, and comes back through OdaberiEfekatPoIndeksu.
    if (auto* traka = Traka(Slajder_i_kliker, "OdaberiEfekat")) traka->KliknutoSledeceDugme(plusminus);
}

void kontrolaEfekata::ShuffleEffect() {
    // Both bounds are included, so the draw is an effect number and not an index. The current
    // effect may be drawn again.
    std::uniform_int_distribution<int> raspon(1, Podesavanja::ukupan_broj_efekata);
    const int n = raspon(generator);
    if (auto* traka = Traka(Slajder_i_kliker, "ShuffleEffect")) traka->Kliknuto_dugme(n);
}

void kontrolaEfekata::OnUpdate() {
    // The space key steps once when it goes down and then at the desktop's key-repeat
    // pace while it is held; stepping every frame would skip a score of effects on one
    // ordinary key press.
    if (eng::Input::KeyDown(eng::Key::Space) || eng::Input::KeyRepeated(eng::Key::Space)) OdaberiEfekat(+1);
    if (eng::Input::PrimaryUp()) {
        const eng::RaycastHit hit = eng::Physics::RaycastMain(eng::Input::PrimaryPosition());
        // Only the release position counts, wherever the press began. The test of hit.object keeps
        // a release over nothing from matching a button pointer that is still null.
        if (hit.object && hit.object == dugme_sledeci_efekat) OdaberiEfekat(+1);
        else if (hit.object && hit.object == dugme_prethodni_efekat) OdaberiEfekat(-1);
    }
}
