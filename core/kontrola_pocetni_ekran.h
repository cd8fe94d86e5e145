// kontrolaPocetniEkran: the start screen controller. Three buttons (camera, gallery,
// more apps) act on a release over the button the press hit; the controller also hands
// over between the start screen and the working screens (live camera, crop, still
// image), each a list of objects it switches on or off, counts the application starts
// and may show the rating prompt on its first appearance.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/task.h"

class kontrolaPocetniEkran : public eng::Component {
public:
    eng::GameObject* dugme_camera = nullptr;
    eng::GameObject* dugme_gallery = nullptr;
    eng::GameObject* dugme_more_apps = nullptr;
    eng::GameObject* temp_transform = nullptr;  // button under the last press that hit one of the three
    eng::GameObject* RateDijalog_1 = nullptr;
    eng::GameObject* PocetniEkran = nullptr;    // unset: the parent of this object
    std::vector<eng::GameObject*> objekti_koji_se_ukljucuju_za_kameru;
    std::vector<eng::GameObject*> objekti_koji_se_ukljucuju_za_galeriju;
    std::vector<eng::GameObject*> objekti_koji_se_ukljucuju_za_crop;

    // Registers the operations as named messages (string argument, ignored).
    kontrolaPocetniEkran();

    void OnCreate() override;
    void OnStart() override;   // first appearance: start counting, notification permission, rating
    void OnEnable() override;  // every appearance
    void OnUpdate() override;  // back key, press/release on the three buttons

    // Screen switching.
    void Paljenje_Pocetnog_Ekrana();
    void Pokreni_Kameru();
    void Pokreni_Galeriju();
    void Izabrana_Slika(const std::string& s = "");
    void CropovanaSlika();
    void IzKamereUGaleriju();
    void IzGalerijeUKameru();
    void Back_Iz_Galerije_Na_Crop();
    void UkljuciKameru(const std::string& s = "");
    void UkljuciGaleriju(const std::string& s = "");
    void More_Apps();
    bool CheckTimeAfterFirstStart();

    // Permission steps of the start screen.
    void ProveriPermisijuZaKameru();
    void ProsoPredPermisijuZaKameru(const std::string& s = "");
    void TraziPermisijuZaKameru();
    void DobioPermisijuZaKameru(const std::string& s = "");
    void NijeDobioPermisijuZaKameru(const std::string& s = "");
    void ProveriPermisijuZaGaleriju();
    void ProsoPredPermisijuZaGaleriju(const std::string& s = "");
    void TraziPermisijuZaGaleriju();
    void DobioPermisijuZaGaleriju(const std::string& s = "");
    void NijeDobioPermisijuZaGaleriju(const std::string& s = "");

    // Timed task: 0.2 s, then the picker.
    eng::Task Galerija();

    // The start screen root that switching off acts on (the parent of this object).
    eng::GameObject* KorenEkrana() const;

private:
    void IskljuciPocetniEkran();
    void PrvoPojavljivanje();
    bool prvo_pojavljivanje_gotovo_ = false;
};
