// kontrolaCropEkran: the crop screen. The picked picture is shown ungraded on the picture
// quad SlikaPrava, which the effect camera draws into the square frame (10 × 10 units of
// the effect camera's view). The user places it: zoom between the whole picture visible
// (fit) and the frame filled (fill), pinch to scale freely, drag to move; the composition
// grid flashes while the picture is touched. Crop hands the arrangement over to the
// still-image screen, which renders exactly what the frame shows; Back re-opens the
// image picker.
//
// The picture quad's local scale is its size and its local position its offset from the
// frame's centre, both in effect-camera units; the screen keeps the picture inside its
// bounds (never smaller than the current minimum, never moved past its pan limits).
//
// The picture is decoded in the background (a large photo takes a good part of a second):
// until it is there the screen waits with no picture, the zoom, drag and Crop do nothing,
// and Back works as ever. Leaving the screen, or a newer pick, drops a decode in flight,
// so a late result is never shown in place of the newer one.
//
// A picture that cannot be shown (missing, unreadable, not an image, truncated, corrupt,
// over the pixel limit) is never replaced by the previous one: the quad is hidden, the log
// names the file and the cause, and a short notice says so on the screen; the zoom
// buttons stay, so the user can go back to the picker.
#pragma once

#include <memory>
#include <string>

#include "core/podesavanja.h"
#include "platform/base/math.h"
#include "platform/engine/camera.h"
#include "platform/engine/object.h"
#include "platform/engine/picture.h"
#include "platform/engine/resources.h"
#include "platform/engine/task.h"

class kontrolaCropEkran : public eng::Component {
public:
    kontrolaCropEkran();

    eng::GameObject* SlikaPrava = nullptr;        // the picture quad
    eng::MaterialPtr finalalnaSlikaMat;           // its material; the main texture is the picture
    eng::Camera* KameraSaEfektima = nullptr;      // renders the quad into the frame
    eng::GameObject* kolajder_za_sliku = nullptr; // the picture's touch area
    eng::GameObject* dugme_crop = nullptr;        // child 0 normal look, child 1 pressed
    eng::GameObject* dugme_back = nullptr;
    eng::GameObject* dugme_zoom_in = nullptr;
    eng::GameObject* dugme_zoom_out = nullptr;
    eng::GameObject* grid = nullptr;              // carries kontrolaGrida
    eng::GameObject* Za_Animaciju_Naslova = nullptr;
    eng::GameObject* skripta_kontrola_efekata = nullptr;  // carries kontrolaEfekata
    eng::GameObject* skripta_pocetni_ekran = nullptr;     // carries kontrolaPocetniEkran
    // The short notice shown instead of a picture that could not be opened.
    eng::GameObject* obavestenje = nullptr;

    eng::GameObject* temp_transform = nullptr;  // button of the last press that hit one
    bool prst_dole = false;                     // a one-finger drag is in progress
    bool pinch_prethodno = false;               // a two-finger pinch is in progress
    float razlika_po_x = 0, razlika_po_y = 0;   // touch point minus picture position at the drag's start
    eng::Vec3 trenutna_pozicija_misa{0, 0, 0};  // last touch point (picture space)
    eng::Vec3 minimalna_skala{10, 10, 1};
    float _za_krajnju_poz_po_x = 0, _za_krajnju_poz_po_y = 0;

    // Size of the loaded picture in pixels (0 × 0 while none is on show).
    int sirina_slike = 0, visina_slike = 0;
    // Opens the picked file into a texture, off the logic thread (tests hand in their own).
    eng::PictureLoader::Decoder dekoder = eng::LoadPictureTexture;

    static constexpr float kStranaOkvira = 10.0f;  // the frame's side in effect-camera units

    // Scales of an A × B picture (frame side 10).
    static eng::Vec3 SkalaFit(int A, int B);
    // Fill, chosen from the current scale (x ≥ y: the frame's height is filled).
    static eng::Vec3 SkalaFill(int A, int B, eng::Vec3 trenutna);
    // The zoom-out target (from a fill scale this is the fit scale).
    static eng::Vec3 SkalaOdzumiranja(int A, int B, eng::Vec3 trenutna);
    // The part of the frame the picture of scale s covers on each axis: (kx, ky, 1).
    static eng::Vec3 KoeficijentPokrivanja(eng::Vec3 s);
    // The bounds rule: a scale below the minimum on either axis becomes the minimum; the
    // pan limits follow the scale; the position is clamped to them (z stays).
    struct Granice {
        eng::Vec3 skala, pozicija;
        float limit_x = 0, limit_y = 0;
    };
    static Granice PrimeniGranice(eng::Vec3 skala, eng::Vec3 pozicija, eng::Vec3 minimalna);

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    // Starts opening the picked picture; it is shown when ready (PrimiSliku).
    void UcitajSliku();
    // Whether the picked picture is still being opened.
    bool UcitavaSe() const;
    void ZumirajSliku();
    void OdzumirajSliku();
    void Proveri_Polozaj_i_Skalu();
    void Crop();
    void Back();
    void EnableZoomButton(bool enable);
    void PrikaziGrid();
    void Prst_Dole_Crop();
    void Prst_Gore_Crop();
    void Animacija_Naslova();
    eng::Task CekajKrajAnimacije();

    // The frame's viewport on this screen (the live camera's square).
    void PodesiKameru();

private:
    // Touch point in the picture quad's parent space, through the effect camera, so the
    // picture follows the finger exactly.
    eng::Vec3 TackaSlike(eng::Vec2 ekran) const;
    void PocniPrevlacenje(eng::Vec2 ekran);
    void Pinch();
    void PrikaziObavestenje(bool prikazi);
    // Shows the opened picture, or the notice when it could not be opened.
    void PrimiSliku(eng::Result<eng::TexturePtr> tekstura, const std::string& put);
    std::unique_ptr<eng::PictureLoader> ucitavac_;
    bool Pogodjen(eng::Vec2 ekran, const eng::GameObject* o) const;
    eng::GameObject* PogodjenoDugme(eng::Vec2 ekran) const;
};
