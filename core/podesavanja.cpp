// Podesavanja: the start-up step (frame-rate target, the three on/off settings with the
// master volume, screen-shape class), the effect name tables and the reset of every
// shared member to its start value.
#include "core/podesavanja.h"

#include "core/effect_tables.h"
#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/prefs/prefs.h"

namespace {

// Prepares the shared state that other code reads through static members. The effect names are
// copied from plain character tables during static initialisation, so initialisers in other source
// files must not rely on them. OnCreate then loads the switches from the preferences, applies the
// volume and classifies the screen, while VratiPocetneVrednosti resets the members in memory.
// Tabela takes its source by reference to an array of fixed length, so a table of another length
// does not compile.
std::array<std::string, 60> Tabela(const char* const (&imena)[tabele_efekata::ukupan_broj_efekata]) {
    std::array<std::string, 60> out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = imena[i];
    return out;
}

// A missing key gets its default; otherwise the member is on exactly when the stored
// value is 1.
bool UcitajPrekidac(const char* kljuc, int podrazumevano) {
    if (!eng::Prefs::HasKey(kljuc)) {
        // Storing the default makes the key exist from the first start, so later starts take the
        // path below and respect a changed value.
        eng::Prefs::SetInt(kljuc, podrazumevano);
        return podrazumevano == 1;
    }
    return eng::Prefs::GetInt(kljuc, podrazumevano) == 1;
}

}  // namespace

// The arrays here and in the header are written with a literal 60, and Tabela loops over that
// size; a changed catalogue count must stop the build until they agree.
static_assert(tabele_efekata::ukupan_broj_efekata == 60);

const int Podesavanja::ukupan_broj_efekata = tabele_efekata::ukupan_broj_efekata;
const std::array<std::string, 60> Podesavanja::imena_efekata = Tabela(tabele_efekata::imena_efekata);
const std::array<std::string, 60> Podesavanja::imena_efekata_upper = Tabela(tabele_efekata::imena_efekata_upper);

void Podesavanja::OnCreate() {
    eng::Time::SetTargetFrameRate(300);

    sound_on = UcitajPrekidac("sound_on", 1);
    // The volume follows the sound flag before anything else is read.
    eng::Audio::SetMasterVolume(sound_on ? 1.0f : 0.0f);
    notifications_on = UcitajPrekidac("notifications_on", 1);
    widget_on = UcitajPrekidac("widget_on", 0);

    const int w = eng::Screen::width();
    const int h = eng::Screen::height();
    myAspectRatio = Klasifikuj(w, h);
    eng::Log::Info("Podesavanja: screen " + std::to_string(w) + "x" + std::to_string(h) + ", shape class " +
                   std::to_string(int(myAspectRatio)) + ", sound " + (sound_on ? "on" : "off"));
}

AspecRatio Podesavanja::Klasifikuj(int width, int height) {
    if (width <= 0 || height <= 0) {
        eng::Log::Error("Podesavanja: screen size " + std::to_string(width) + "x" + std::to_string(height) +
                        " cannot be classified; using 9:16");
        return AspecRatio::_9_16;
    }
    // The casts avoid integer division, which would turn 1920 / 1080 into 1. Examples: 1080x1920
    // gives 1.78 and _9_16, 1200x1920 gives 1.6 and _10_16, 768x1024 gives 1.33 and _3_4. The
    // tests run from the largest bound down, so each needs only its lower limit.
    const float r = float(height) / float(width);
    if (r > 1.71f) return AspecRatio::_9_16;
    if (r > 1.61f) return AspecRatio::_9_15;
    if (r > 1.51f) return AspecRatio::_10_16;
    if (r > 1.41f) return AspecRatio::_10_15;
    return AspecRatio::_3_4;
}

// Touches memory only: the preferences and the master volume keep their values, and the next
// OnCreate loads the three switches again. The start values repeat the initialisers in the header,
// so change both together.
void Podesavanja::VratiPocetneVrednosti() {
    trenutnoStanjeAplikacije = StanjeAplikacije::UlazUAplikaciju;
    trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_pocetnog_u_kameru;
    myAspectRatio = AspecRatio::_9_16;
    myUlazUGaleriju = UlazUGaleriju::ulazIzSlikanjaKamere;
    slika_za_ulaz_u_galeriju.clear();
    myUlazUSettings = UlazUGaleriju::ulazIzSlikanjaKamere;
    ime_foldera = "/Velmora";
    skala_slike_koef = {1, 1, 1};
    indeks_efekta = 0;
    timerONOFF = false;
    timer = 3;
    pocetak_kamere = true;
    iz_kamere_u_galeriju_novo = true;
    sound_on = true;
    notifications_on = true;
    widget_on = false;
    share_varijanta_prvi_red = 3;
    share_varijanta_drugi_red = 5;
    Dugme_Prvi_Red_1 = Dugme_Prvi_Red_2 = Dugme_Prvi_Red_3 = Dugme_Prvi_Red_4 = Vrsta_Dugmeta_Prvi_Red::Save;
    Dugme_Drugi_red_1 = Dugme_Drugi_red_2 = Dugme_Drugi_red_3 = Dugme_Drugi_red_4 = Dugme_Drugi_red_5 =
        Vrsta_Dugmeta_Drugi_red::ima_facebook_mess;
    _PromeniJezikECL = false;
    _PromeniJezikECL_string.clear();
    userFromGDPRcountries = false;
    novi_rate = false;
}
