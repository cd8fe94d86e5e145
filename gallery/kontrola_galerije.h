// kontrolaGalerije: the in-app gallery. Lists the picture folder ("Photo0" files), shows
// the newest picture on every entry and hands it to the device gallery's album, pages
// through the pictures with a sliding page turn, shares the picture on display (the
// share menu sends "Shareuj_Sliku") and returns to the screen that opened it (back) or
// to the start screen (home). The gallery screen is the parent of this object.
//
// Messages handled: "Shareuj_Sliku" (string: the package), "IdiNaHomeEkran" (any
// argument). Sent: "PovratakIzGalerije" (no argument) to the controller of the screen
// the gallery returns to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/podesavanja.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "platform/engine/resources.h"
#include "platform/engine/task.h"

class kontrolaGalerije : public eng::Component {
public:
    kontrolaGalerije();

    // Scene references.
    eng::GameObject* Slika_Sve = nullptr;      // the visible picture (MeshRenderer quad)
    eng::MaterialPtr mat_slike;
    eng::GameObject* Slika_Sve_pom = nullptr;  // the incoming picture of a page turn
    eng::MaterialPtr mat_slike_pom;
    eng::GameObject* Parent_slike_za_rezoluciju_10_16_i_uze = nullptr;  // holder of both pictures
    eng::GameObject* dugme_sledeca_slika = nullptr;
    eng::GameObject* dugme_prethodna_slika = nullptr;
    eng::GameObject* dugme_back = nullptr;
    eng::GameObject* dugme_home = nullptr;
    std::vector<eng::GameObject*> objekti_koji_treba_da_se_ukljuce_ulaz_iz_kamere;
    std::vector<eng::GameObject*> objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja;
    eng::GameObject* kontrolerKamere = nullptr;                   // live camera controller's object
    eng::GameObject* kontrolerKamereZaSlikuIzGalerije = nullptr;  // still-image controller's object
    eng::GameObject* PocetniEkran = nullptr;                      // the start screen
    eng::GameObject* Za_Animaciju_Naslova = nullptr;              // resting title

    // Run-time state.
    std::vector<std::string> fajlovi_;  // full paths, name order; the last one is the newest
    int32_t trenutni_r_b_slike = 0;     // the selected picture
    bool animacija_ukljucena = false;   // a page turn is running
    eng::GameObject* temp_transform = nullptr;  // button under the last press that hit one

    // Where the incoming picture waits between page turns (local position).
    static constexpr eng::Vec3 kParkiranaPozicija{100, 0, -4.5f};
    static constexpr float kTrajanjeOkretanja = 0.8f;  // seconds of a page turn
    static constexpr float kTrajanjeNaslova = 0.83f;   // seconds of the title slide

    // The picture's fit on a screen: local scale (sx, sy) before skala_slike_koef, and y.
    struct Uklapanje {
        float sx, sy, y;
    };
    static Uklapanje UklapanjeZaEkran(float r, AspecRatio klasa);

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnPause(bool paused) override;

    void Osvezi_Listu_Slika();
    void Prikazi_Sliku(const std::string& put, const eng::MaterialPtr& mat_slike_);
    void Sledeca_slika(int plus_minus);
    void Shareuj_Sliku(const std::string& paket_kojim_se_share_uje);
    void Zapamti_Sliku();
    void IskljuciGaleriju();
    void IdiNaHomeEkran();

    // Timed tasks.
    eng::Task PrikazSlike();  // first show, once per entry
    eng::Task Zapamti();      // save to the device gallery
    eng::Task Animacije_Slika_Levo_Desno(int plus_minus);
    eng::Task CekajKrajAnimacije();

    // The picture folder: persistent data path + ime_foldera.
    static std::string FolderSlika();
    // The gallery screen: the parent of this object (this object when at the top).
    eng::GameObject* EkranGalerije() const;

private:
    void AnimacijaNaslova();
    void UkljuciObjekte(const std::vector<eng::GameObject*>& objekti, bool ukljuci, const char* clan);
    // The selected picture's path, "" when the list is empty or the index is out of range.
    std::string IzabranaSlika() const;
    // Prikazi_Sliku's work; false when nothing was shown (missing or undecodable file, or
    // no memory for it).
    bool PrikaziSliku(const std::string& put, const eng::MaterialPtr& mat_slike_);
    // Shows the picture at `od`, or the first one after it in steps of `korak` (wrapping)
    // that can be shown, into `mat`; each one passed over is logged. Returns its index,
    // −1 when none can be shown. A page turn that comes round to the picture on display
    // stops there.
    int32_t PrikaziPrvuMogucu(int32_t od, int korak, const eng::MaterialPtr& mat);
    // The picture on display, "" when none is.
    std::string PrikazanaSlika() const;
    // Completes a page turn at once: the incoming picture becomes the visible one, clips
    // stopped, the incoming quad parked.
    void ZavrsiOkretanje();
    std::string prikazana_;  // the file whose picture the visible material holds
};
