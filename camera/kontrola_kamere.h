// kontrolaKamere: the live camera screen. The capture source fills a texture that is the
// main texture of the picture quad's material (finalalnaSlikaMat on SlikaPrava); the effect
// camera KameraSaEfektima looks at that quad and draws it, graded, into a square viewport;
// a capture saves exactly that square.
//
// The controller also owns the capture sequence (ScreenApplicationShot), the self-timer and
// its countdown, and the buttons around the view. The camera screen's appearance is this
// component's OnEnable. Messages handled: "PokreniKameruPonovo" (string, ignored),
// "DobioPermisijuZaGaleriju" (string), "NijeDobioPermisijuZaGaleriju" (string) and
// "PovratakIzGalerije" (no argument).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/podesavanja.h"
#include "platform/base/image.h"
#include "platform/base/math.h"
#include "platform/base/result.h"
#include "platform/camera/capture.h"
#include "platform/engine/camera.h"
#include "platform/engine/object.h"
#include "platform/engine/resources.h"
#include "platform/engine/task.h"

class kontrolaInterfejsSlikanje;

class kontrolaKamere : public eng::Component {
public:
    kontrolaKamere();

    // Picture pipeline.
    eng::MaterialPtr finalalnaSlikaMat;                  // its main texture is the live capture
    std::shared_ptr<eng::CameraCapture> TeksturaKamera;  // replaced on every camera start
    int32_t red_brojKamere = 0;  // index in the device list of the device in use
    int32_t broj_kamera = 0;     // number of devices at the last camera start
    std::string deviceName;      // name of the device in use
    eng::GameObject* SlikaPrava = nullptr;      // the camera picture quad
    eng::Camera* KameraSaEfektima = nullptr;    // the effect camera (orthographic)
    // The camera that draws the vignette overlays over the square; it always takes the
    // effect camera's viewport, so the overlay stays inside the square on every screen.
    eng::Camera* KameraZaVinjete = nullptr;

    // Screens and objects this screen hands over to.
    eng::GameObject* Za_Animaciju_Naslova = nullptr;  // static title, hidden while a title animates
    eng::GameObject* Galerija = nullptr;
    eng::GameObject* HolderSettings = nullptr;
    eng::GameObject* pocetniEkran = nullptr;
    eng::GameObject* skripta_pocetni_ekran = nullptr;  // carries kontrolaPocetniEkran

    // Buttons (objects with a collider; child 0 / child 1 = their two looks).
    eng::GameObject* screenshot_dugme = nullptr;        // child 0 normal, child 1 pressed
    eng::GameObject* switch_kamera_dugme = nullptr;
    eng::GameObject* back_dugme = nullptr;
    eng::GameObject* dugme_galerija_kamera = nullptr;   // child 0 shown, child 1 hidden
    eng::GameObject* dugme_timer = nullptr;             // child 0 timer on, child 1 timer off
    eng::GameObject* dugme_settings = nullptr;
    eng::GameObject* dugme_flashlight = nullptr;        // shuffle: child 1 normal, child 0 pressed
    eng::GameObject* dugme_more_apps = nullptr;

    // Countdown.
    eng::GameObject* Text_Za_Timer = nullptr;  // TextLabel + Animator (clip kKlipTajmera)
    int32_t brojac_tajmer = 0;                 // seconds left

    eng::GameObject* Kolajder = nullptr;               // the touch blocker
    eng::GameObject* Interfejs_Za_Slikanje = nullptr;  // carries kontrolaInterfejsSlikanje
    eng::GameObject* kontrola_efekata = nullptr;       // carries kontrolaEfekata

    // "Now" of the picture names (UTC); tests replace it.
    static inline std::function<std::chrono::system_clock::time_point()> Sada = [] {
        return std::chrono::system_clock::now();
    };

    // The countdown clip on Text_Za_Timer: loops once per second and sends "PromeniTekst".
    static constexpr const char* kKlipTajmera = "tajmer_odbrojavanje";
    // The capture gives up when no screen capture appears within this many seconds.
    static constexpr double kCekanjeSnimkaSekundi = 5.0;

    // Lifecycle: OnEnable is the screen's appearance.
    void OnEnable() override;
    void OnUpdate() override;
    void OnPause(bool paused) override;

    // View setup: orthographic size 5, the square viewport for the screen's shape class,
    // the overlay camera follows, skala_slike_koef = (1, 1, 1).
    void Podesi_Kameru();
    // The square viewport (normalised x, y, width, height) for a W × H screen.
    static eng::Rect ViewportZaEkran(int sirina, int visina, AspecRatio klasa);

    // The camera start task ("StartCamera").
    eng::Task StartCamera();
    // Restarts "SwitchKameraKor".
    void SwitchKamera();
    eng::Task SwitchKameraKor();
    // Starts the capture again when it is not running (argument ignored).
    void PokreniKameruPonovo(const std::string& argument);
    void PovratakNaPocetniEkran();
    void Ukljuci_Settings();
    void UkljuciGaleriju();
    void Shuffle_Effect();
    void IzKamereUGaleriju();
    void Pokreni_Galeriju();
    void UkljuciLoader();
    eng::Task GalerijaKorutina();
    eng::Task CekajKrajAnimacije();
    eng::Task pokreniKameruPonovoKor();

    // Gallery permission steps of the camera flow.
    void TraziPermisijuZaGaleriju();
    void DobioPermisijuZaGaleriju(const std::string& argument);
    void NijeDobioPermisijuZaGaleriju(const std::string& argument);

    // Self-timer.
    void ToggleTimer();
    void Proveri_i_Postavi_Timer_Dugme();
    void TimerForScreenshot();
    void Promeni_Tekst_Za_Tajmer();

    // The capture task ("ScreenApplicationShot").
    eng::Task ScreenApplicationShot();

    // Capture rectangle in screen pixels from the effect camera's viewport corners.
    static eng::IntRect PravougaonikSnimka(const eng::Camera& kamera);
    // "yyMMddHHmmss" of a UTC time (seconds since 1970).
    static std::string VremenskiZig(int64_t unixSekunde);
    // Final picture path for a stamp in `folder`: "Photo0" + stamp + ".png", or, when a
    // picture of that second exists already, the same name with the next free suffix
    // (see the .cpp for the ordering rule).
    static std::string PutanjaNoveSlike(const std::string& folder, const std::string& zig);
    // Writes the encoded picture under the next free name of its stamp and returns that
    // path. The name is claimed without replacing anything: a picture another run saved
    // under the same name a moment earlier stays, and this one takes the next suffix.
    static eng::Result<std::string> SacuvajNovuSliku(const std::string& folder, const std::string& zig,
                                                     std::span<const uint8_t> png);

    // Crops the decoded screen capture to the picture: the block (x, y + 3) of
    // width × (height − 3), bottom-left origin. Empty when it does not fit.
    static eng::Image IsecakSlike(const eng::Image& snimak, eng::IntRect pravougaonik);

private:
    // The capture's end when nothing could be saved: temporary file removed, blocker
    // off, controls back, camera started again; the gallery stays closed.
    void SlikanjeNijeUspelo(const std::string& razlog, const std::string& privremeniFajl);
    void PostaviIzgledDugmetaZaSlikanje(bool pritisnuto);
    void PostaviIzgledDugmetaShuffle(bool pritisnuto);
    void OsveziViewportVinjeta();
    kontrolaInterfejsSlikanje* Interfejs() const;
    bool ObjekatJe(const eng::GameObject* pogodjen, const eng::GameObject* dugme) const;
};
