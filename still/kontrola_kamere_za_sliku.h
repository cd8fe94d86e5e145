// kontrolaKamereZaSlikuIzGalerijeUredjaja: the still-image effect screen. It works on the
// arrangement the crop screen left behind (the picture quad keeps its texture, scale and
// position) and only narrows the effect camera's viewport to the part of the square
// frame that the picture covers, so nothing outside the picture is rendered or saved.
// The effect strip grades it like the live view; the capture saves exactly that viewport
// as a PNG into the picture folder and opens the in-app gallery.
//
// Messages handled: "PovratakIzGalerije" (no argument; the gallery switched this screen's
// objects on again before it sends it).
#pragma once

#include <string>

#include "core/podesavanja.h"
#include "platform/base/math.h"
#include "platform/engine/camera.h"
#include "platform/engine/object.h"
#include "platform/engine/resources.h"
#include "platform/engine/task.h"

class kontrolaInterfejsSlikanje;

class kontrolaKamereZaSlikuIzGalerijeUredjaja : public eng::Component {
public:
    kontrolaKamereZaSlikuIzGalerijeUredjaja();

    eng::GameObject* SlikaPrava = nullptr;
    eng::MaterialPtr finalalnaSlikaMat;
    eng::Camera* KameraSaEfektima = nullptr;
    eng::GameObject* screenshot_dugme = nullptr;    // child 2 normal look, child 3 pressed
    eng::GameObject* back_dugme = nullptr;
    eng::GameObject* dugme_galerija_kamera = nullptr;  // child 1 shown, child 0 hidden
    eng::GameObject* dugme_settings = nullptr;
    eng::GameObject* dugme_more_apps = nullptr;
    eng::GameObject* dugme_flashlight = nullptr;    // shuffle: child 1 normal, child 0 pressed
    eng::GameObject* kontrola_efekata = nullptr;
    eng::GameObject* Interfejs_Za_Slikanje = nullptr;
    eng::GameObject* Kolajder = nullptr;            // the touch blocker
    eng::GameObject* Galerija = nullptr;
    eng::GameObject* HolderSettings = nullptr;
    eng::GameObject* Za_Animaciju_Naslova = nullptr;
    eng::GameObject* skripta_pocetni_ekran = nullptr;

    // The viewport and half-height of the effect camera for a picture of scale s on a
    // W × H screen of class `klasa`.
    struct Pogled {
        eng::Rect viewport;
        float polaVisine = 5;
    };
    static Pogled PogledZaSliku(int sirina, int visina, AspecRatio klasa, eng::Vec3 s);

    // The capture gives up when no screen capture appears within this many seconds.
    static constexpr double kCekanjeSnimkaSekundi = 5.0;
    // Screens narrower than this are captured at twice their size.
    static constexpr int kUskiEkran = 800;

    void OnEnable() override;
    void OnUpdate() override;
    void OnPause(bool paused) override;

    void Podesi_Kameru();
    eng::Task ScreenApplicationShot();
    eng::Task PocetniKorak();
    eng::Task CekajKrajAnimacije();
    void Shuffle_Effect();
    void PovratakNaPocetniEkran();
    void UkljuciGaleriju();
    void Ukljuci_Settings();
    void UkljuciLoader();
    void PrstDoleScreenShot();
    void PrstGoreScreenShot();
    void PrstDoleNaShuffleEffect();
    void Proveri_i_Postavi_Flashlight_Dugme();
    void Podesi_Gallery_Camera_Switch_Dugme();

private:
    void SlikanjeNijeUspelo(const std::string& razlog, const std::string& privremeniFajl);
    kontrolaInterfejsSlikanje* Interfejs() const;
    void Animacija_Naslova();
};
