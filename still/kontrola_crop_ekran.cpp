// kontrolaCropEkran: loading and fitting the picked picture, zoom, pinch, drag and the
// bounds, the grid flash, the title on entry and the hand-overs to the still-image screen
// (Crop) and back to the image picker (Back).
#include "still/kontrola_crop_ekran.h"

#include <algorithm>
#include <cmath>

#include "camera/kontrola_kamere.h"
#include "core/kontrola_pocetni_ekran.h"
#include "effects/kontrola_efekata.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/picture.h"
#include "platform/engine/renderers.h"
#include "platform/prefs/prefs.h"
#include "core/zvuci.h"
#include "still/kontrola_grida.h"
#include "ui/animacije_naslova.h"

namespace {

using eng::Log;
using eng::Vec3;

// A null object is skipped, so a part the scene did not assign needs no check at the call.
void Ukljuci(eng::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

void Klik() {
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
}

// Log text with two decimals per axis; snprintf cuts a longer result at the buffer's 96 bytes
// instead of writing past it.
std::string Tekst(Vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
    return buf;
}

}  // namespace

// Both handlers run the same methods as the touch and key paths, but those paths set
// Podesavanja::trenutni_prelaz first. Crop and Back leave it alone, so a sender of these messages
// has to have set the transition itself.
kontrolaCropEkran::kontrolaCropEkran() {
    OnMessage("Crop", std::function<void()>([this] { Crop(); }));
    OnMessage("Back", std::function<void()>([this] { Back(); }));
}

// ---------------------------------------------------------------------------------------
// Geometry

Vec3 kontrolaCropEkran::SkalaFit(int A, int B) {
    // Raising each side to at least 1 keeps the divisions below from dividing by zero. The longer
    // side gets the frame's 10 units: 4000 x 3000 gives (10, 7.5), 3000 x 4000 gives (7.5, 10),
    // and a square gives (10, 10).
    const float a = float(std::max(A, 1)), b = float(std::max(B, 1));
    if (a > b) return {kStranaOkvira, kStranaOkvira * b / a, 1};
    return {kStranaOkvira * a / b, kStranaOkvira, 1};
}

Vec3 kontrolaCropEkran::SkalaFill(int A, int B, Vec3 trenutna) {
    const float a = float(std::max(A, 1)), b = float(std::max(B, 1));
    // The axis comes from the current scale, not from the pixel size. A 4000 x 3000 picture at fit
    // (10, 7.5) takes this branch and becomes (13.33, 10); calling it again from there gives the
    // same result.
    if (trenutna.x >= trenutna.y) return {kStranaOkvira * a / b, kStranaOkvira, 1};
    return {kStranaOkvira, kStranaOkvira * b / a, 1};
}

Vec3 kontrolaCropEkran::SkalaOdzumiranja(int A, int B, Vec3 trenutna) {
    const float a = float(std::max(A, 1)), b = float(std::max(B, 1));
    // The test is the mirror of the one in SkalaFill. From the fill scale (13.33, 10) of a 4000 x
    // 3000 picture x is larger, so the width goes back to 10 and the height to 7.5.
    if (trenutna.x <= trenutna.y) return {kStranaOkvira * a / b, kStranaOkvira, 1};
    return {kStranaOkvira, kStranaOkvira * b / a, 1};
}

Vec3 kontrolaCropEkran::KoeficijentPokrivanja(Vec3 s) {
    // Only the shorter axis can leave part of the frame uncovered: (10, 7.5) gives (1, 0.75),
    // while (13.33, 10) covers both axes and falls through to (1, 1).
    if (s.x > s.y && s.y < kStranaOkvira) return {1, s.y / kStranaOkvira, 1};
    if (s.y > s.x && s.x < kStranaOkvira) return {s.x / kStranaOkvira, 1, 1};
    return {1, 1, 1};
}

kontrolaCropEkran::Granice kontrolaCropEkran::PrimeniGranice(Vec3 skala, Vec3 pozicija, Vec3 minimalna) {
    Granice g;
    g.skala = skala;
    // One axis at or below its minimum replaces the whole scale, not just that axis, so the
    // picture keeps its proportions.
    if (skala.x <= minimalna.x || skala.y <= minimalna.y) g.skala = minimalna;
    // The limits use the corrected scale, so this has to follow the minimum check. Half the
    // overhang may be panned to each side: a width of 13.33 allows 1.67 either way. An axis of 10
    // or less gets 0, which centres the picture on it.
    g.limit_x = g.skala.x > kStranaOkvira ? (g.skala.x - kStranaOkvira) / 2 : 0;
    g.limit_y = g.skala.y > kStranaOkvira ? (g.skala.y - kStranaOkvira) / 2 : 0;
    g.pozicija = {std::clamp(pozicija.x, -g.limit_x, g.limit_x), std::clamp(pozicija.y, -g.limit_y, g.limit_y),
                  pozicija.z};
    return g;
}

// ---------------------------------------------------------------------------------------
// Appearance

void kontrolaCropEkran::PodesiKameru() {
    if (!KameraSaEfektima) {
        Log::Error("kontrolaCropEkran: KameraSaEfektima is not set");
        return;
    }
    // Orthographic size is half the view's height, so 5 makes the view 10 units high, the same
    // unit the scales and pan limits are computed in.
    KameraSaEfektima->orthographicSize = kStranaOkvira / 2;
    KameraSaEfektima->viewport =
        kontrolaKamere::ViewportZaEkran(eng::Screen::width(), eng::Screen::height(), Podesavanja::myAspectRatio);
}

void kontrolaCropEkran::OnEnable() {
    PodesiKameru();
    // The picture is placed ungraded and without an overlay.
    if (auto* efekti = skripta_kontrola_efekata ? skripta_kontrola_efekata->GetComponent<kontrolaEfekata>() : nullptr)
        efekti->ZakacenaSkripta();
    else Log::Error("kontrolaCropEkran: skripta_kontrola_efekata carries no kontrolaEfekata");
    // A drag or pinch cut short by leaving the screen must not carry on with the next touch.
    prst_dole = false;
    pinch_prethodno = false;
    UcitajSliku();
    PrikaziGrid();
    Animacija_Naslova();
    // Leaving by key skips the release code, so the Crop button could otherwise come back in its
    // pressed look.
    Prst_Gore_Crop();
}

void kontrolaCropEkran::OnDisable() {
    // Whatever is still being opened is not wanted any more.
    if (ucitavac_) ucitavac_->Cancel();
    prst_dole = false;
    pinch_prethodno = false;
}

// Coming from the still-image camera, the fixed title stays hidden while two moving titles play,
// and CekajKrajAnimacije brings it back. On other ways in, running animations are ended and the
// title shows at once.
void kontrolaCropEkran::Animacija_Naslova() {
    AnimacijeNaslova* anim = AnimacijeNaslova::Anim;
    if (Podesavanja::trenutni_prelaz == Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_crop) {
        Ukljuci(Za_Animaciju_Naslova, false);
        if (anim) {
            anim->Zavrsavaj_Animacije();
            anim->Animiraj_Naslov(AnimacijeNaslova::NaslovCrop, AnimacijeNaslova::S_Leva);
            anim->Animiraj_Naslov(AnimacijeNaslova::NaslovPhoto, AnimacijeNaslova::Na_Desno);
        }
        StartTask("CekajKrajAnimacije", CekajKrajAnimacije());
    } else {
        if (anim) anim->Zavrsavaj_Animacije();
        Ukljuci(Za_Animaciju_Naslova, true);
    }
}

eng::Task kontrolaCropEkran::CekajKrajAnimacije() {
    co_await eng::WaitSeconds{0.83f};
    Ukljuci(Za_Animaciju_Naslova, true);
    // The static pointer is read again after the wait instead of being kept across it, so an
    // instance that has gone in the meantime is not used.
    if (AnimacijeNaslova::Anim) AnimacijeNaslova::Anim->Zavrsavaj_Animacije();
}

// ---------------------------------------------------------------------------------------
// Loading, zoom and bounds

void kontrolaCropEkran::PrikaziObavestenje(bool prikazi) {
    Ukljuci(obavestenje, prikazi);
    // A picture that could not be opened leaves nothing behind: no earlier picture is
    // shown as if it were the new one, and there is nothing to crop.
    Ukljuci(SlikaPrava, !prikazi);
    Ukljuci(dugme_crop, !prikazi);
}

void kontrolaCropEkran::UcitajSliku() {
    if (!SlikaPrava || !finalalnaSlikaMat) {
        Log::Error("kontrolaCropEkran: SlikaPrava or finalalnaSlikaMat is not set");
        return;
    }
    // The z of 1 set here stays: dragging writes just x and y, and PrimeniGranice passes z
    // through.
    SlikaPrava->localPosition = {0, 0, 1};
    SlikaPrava->localRotation = 0;
    const std::string put = eng::Prefs::GetString("putanja_do_slike_iz_galerije_uredjaja");
    // The earlier picture goes before the new one is decoded: never two full-size
    // pictures at once.
    finalalnaSlikaMat->mainTexture = nullptr;
    // A width of 0 is what makes both zoom methods and the start of a drag do nothing until
    // PrimiSliku stores the real size.
    sirina_slike = visina_slike = 0;
    // Waiting: neither a picture nor the notice.
    Ukljuci(obavestenje, false);
    Ukljuci(SlikaPrava, false);
    EnableZoomButton(true);
    // Creating the loader here rather than in the constructor lets a dekoder assigned after
    // construction take effect.
    if (!ucitavac_) ucitavac_ = std::make_unique<eng::PictureLoader>(dekoder);
    ucitavac_->Request(put);
    // A result that is ready at once is shown without waiting a frame; otherwise OnUpdate asks for
    // it on each update.
    if (auto gotovo = ucitavac_->Take()) PrimiSliku(std::move(*gotovo), put);
}

bool kontrolaCropEkran::UcitavaSe() const { return ucitavac_ && ucitavac_->pending(); }

void kontrolaCropEkran::PrimiSliku(eng::Result<eng::TexturePtr> tekstura, const std::string& put) {
    if (!tekstura) {
        Log::Error("kontrolaCropEkran: the picture cannot be shown: " + tekstura.error());
        sirina_slike = visina_slike = 0;
        PrikaziObavestenje(true);
        EnableZoomButton(true);
        return;
    }
    // The texture is moved into the material, so the size below is read from there and not from
    // the emptied result.
    finalalnaSlikaMat->mainTexture = std::move(tekstura).value();
    sirina_slike = finalalnaSlikaMat->mainTexture->width();
    visina_slike = finalalnaSlikaMat->mainTexture->height();
    Log::Info("kontrolaCropEkran: " + put + " (" + std::to_string(sirina_slike) + " x " +
              std::to_string(visina_slike) + ")");
    SlikaPrava->localScale = SkalaFit(sirina_slike, visina_slike);
    // Fit is the first minimum, so a pinch that ends smaller springs back to the whole picture.
    minimalna_skala = SlikaPrava->localScale;
    _za_krajnju_poz_po_x = _za_krajnju_poz_po_y = 0;
    // The quad is switched on only now, with its new texture and scale already in place.
    PrikaziObavestenje(false);
    EnableZoomButton(true);
}

// Sets the fill scale even after a free pinch: a 4000 x 3000 picture pinched up to (20, 15)
// returns to (13.33, 10).
void kontrolaCropEkran::ZumirajSliku() {
    if (!SlikaPrava || sirina_slike <= 0) return;
    const Vec3 s = SkalaFill(sirina_slike, visina_slike, SlikaPrava->localScale);
    SlikaPrava->localScale = s;
    // Fill becomes the new minimum, so until the next zoom-out or load a pinch cannot settle with
    // part of the frame empty.
    minimalna_skala = s;
    Log::Info("minimalna skala : " + Tekst(s));
    const float duza = std::max(s.x, s.y), kraca = std::min(s.x, s.y);
    // Going from fit to fill, (13.33 - 10) / 2 gives a limit of 1.67 on the longer axis.
    // Proveri_Polozaj_i_Skalu then derives both limits again from the scale.
    _za_krajnju_poz_po_x = s.x >= s.y ? (duza - kraca) / 2 : 0;
    _za_krajnju_poz_po_y = s.x >= s.y ? 0 : (duza - kraca) / 2;
    Proveri_Polozaj_i_Skalu();
    EnableZoomButton(false);
}

void kontrolaCropEkran::OdzumirajSliku() {
    if (!SlikaPrava || sirina_slike <= 0) return;
    const Vec3 s = SkalaOdzumiranja(sirina_slike, visina_slike, SlikaPrava->localScale);
    SlikaPrava->localScale = s;
    // The minimum has to drop before the bounds check. Against the old minimum (13.33, 10) the new
    // scale (10, 7.5) would be turned straight back into fill.
    minimalna_skala = s;
    _za_krajnju_poz_po_x = _za_krajnju_poz_po_y = 0;
    Proveri_Polozaj_i_Skalu();
    EnableZoomButton(true);
}

// Brings the quad back inside its bounds after a gesture or zoom. Drag and pinch move it freely in
// between, so whatever ends one of them has to call this.
void kontrolaCropEkran::Proveri_Polozaj_i_Skalu() {
    if (!SlikaPrava) return;
    const Granice g = PrimeniGranice(SlikaPrava->localScale, SlikaPrava->localPosition, minimalna_skala);
    SlikaPrava->localScale = g.skala;
    SlikaPrava->localPosition = g.pozicija;
    _za_krajnju_poz_po_x = g.limit_x;
    _za_krajnju_poz_po_y = g.limit_y;
}

// The two buttons take turns: true offers zoom-in, false offers zoom-out.
void kontrolaCropEkran::EnableZoomButton(bool enable) {
    Ukljuci(dugme_zoom_in, enable);
    Ukljuci(dugme_zoom_out, !enable);
}

void kontrolaCropEkran::PrikaziGrid() {
    if (!grid) return;
    if (grid->activeSelf()) {
        // Activating an object that is already on would start nothing, so a visible grid is told
        // to run its effect again.
        if (auto* g = grid->GetComponent<kontrolaGrida>()) g->Prikazi_Efekat();
    } else {
        grid->SetActive(true);  // switching it on starts the flash
    }
}

void kontrolaCropEkran::Prst_Dole_Crop() {
    if (!dugme_crop) return;
    Ukljuci(dugme_crop->GetChild(0), false);
    Ukljuci(dugme_crop->GetChild(1), true);
}

void kontrolaCropEkran::Prst_Gore_Crop() {
    if (!dugme_crop) return;
    Ukljuci(dugme_crop->GetChild(0), true);
    Ukljuci(dugme_crop->GetChild(1), false);
}

// ---------------------------------------------------------------------------------------
// Hand-overs

void kontrolaCropEkran::Crop() {
    // Crop waits for the picture: it is still being opened.
    if (UcitavaSe()) {
        Log::Info("kontrolaCropEkran: Crop before the picture is open; ignored");
        return;
    }
    // Without a picture on show (it could not be opened) the still-image screen would
    // capture an empty frame and save it as a picture.
    if (!SlikaPrava || !SlikaPrava->activeSelf()) {
        eng::Log::Warning("kontrolaCropEkran: no picture on show, nothing to crop");
        return;
    }
    const Vec3 k = SlikaPrava ? KoeficijentPokrivanja(SlikaPrava->localScale) : Vec3{1, 1, 1};
    // Stored before CropovanaSlika is called, so the still-image side finds the coverage of this
    // picture. For one at fit scale (10, 7.5) it is (1, 0.75).
    Podesavanja::skala_slike_koef = {k.x, k.y, 1};
    auto* pocetni = skripta_pocetni_ekran ? skripta_pocetni_ekran->GetComponent<kontrolaPocetniEkran>() : nullptr;
    if (pocetni) pocetni->CropovanaSlika();
    else Log::Error("kontrolaCropEkran: skripta_pocetni_ekran carries no kontrolaPocetniEkran");
    Ukljuci(grid, false);
    gameObject()->SetActive(false);
}

// Unlike Crop, this has no check for a picture or a running decode, so the user can leave at any
// moment.
void kontrolaCropEkran::Back() {
    auto* pocetni = skripta_pocetni_ekran ? skripta_pocetni_ekran->GetComponent<kontrolaPocetniEkran>() : nullptr;
    if (pocetni) pocetni->IzKamereUGaleriju();
    else Log::Error("kontrolaCropEkran: skripta_pocetni_ekran carries no kontrolaPocetniEkran");
    Ukljuci(grid, false);
    gameObject()->SetActive(false);
}

// ---------------------------------------------------------------------------------------
// Input

Vec3 kontrolaCropEkran::TackaSlike(eng::Vec2 ekran) const {
    if (!KameraSaEfektima) return {};
    const Vec3 svet = KameraSaEfektima->ScreenToWorldPoint({ekran.x, ekran.y, 0});
    eng::GameObject* roditelj = SlikaPrava ? SlikaPrava->parent() : nullptr;
    // The quad's localPosition is relative to its parent, so the world point is converted into the
    // same space before the two are compared or subtracted.
    return roditelj ? roditelj->InverseTransformPoint(svet) : svet;
}

bool kontrolaCropEkran::Pogodjen(eng::Vec2 ekran, const eng::GameObject* o) const {
    const eng::RaycastHit hit = eng::Physics::RaycastMain(ekran);
    // A hit on a descendant counts as a hit on the object itself, so colliders may sit on child
    // parts.
    return o && hit && (hit.object == o || hit.object->IsChildOf(o));
}

eng::GameObject* kontrolaCropEkran::PogodjenoDugme(eng::Vec2 ekran) const {
    const eng::RaycastHit hit = eng::Physics::RaycastMain(ekran);
    if (!hit) return nullptr;
    // Returns the button and not the child that was hit, so the caller can compare the pointer
    // with temp_transform and the dugme_ fields.
    for (eng::GameObject* d : {dugme_crop, dugme_back, dugme_zoom_in, dugme_zoom_out})
        if (d && (hit.object == d || hit.object->IsChildOf(d))) return d;
    return nullptr;
}

// Keeping the offset stops the picture from jumping under the finger: touched at x = 3 with the
// picture at 1, the offset is 2, and a finger at 4 puts the picture at 2. SlikaPrava must be set,
// which OnUpdate checks before any touch is handled.
void kontrolaCropEkran::PocniPrevlacenje(eng::Vec2 ekran) {
    trenutna_pozicija_misa = TackaSlike(ekran);
    razlika_po_x = trenutna_pozicija_misa.x - SlikaPrava->localPosition.x;
    razlika_po_y = trenutna_pozicija_misa.y - SlikaPrava->localPosition.y;
    prst_dole = true;
}

void kontrolaCropEkran::Pinch() {
    const eng::Touch a = eng::Input::GetTouch(0), b = eng::Input::GetTouch(1);
    // Both fingers have to be on the picture area; otherwise the frame is ignored and the gesture
    // state stays as it was.
    if (!Pogodjen(a.position, kolajder_za_sliku) || !Pogodjen(b.position, kolajder_za_sliku)) return;
    PrikaziGrid();
    pinch_prethodno = true;
    prst_dole = false;
    // Taking away each finger's movement gives its place in the previous frame, so the scale
    // follows the change in distance per frame.
    const eng::Vec2 pa = a.position - a.deltaPosition, pb = b.position - b.deltaPosition;
    const float d0 = std::hypot(pa.x - pb.x, pa.y - pb.y);
    const float d1 = std::hypot(a.position.x - b.position.x, a.position.y - b.position.y);
    // Each pixel of change is half a percent: 200 to 220 pixels apart gives 1.1, and 220 to 200
    // gives 0.9. Closing by 200 pixels or more in one frame would give zero or less and collapse
    // or mirror the quad, hence the test below.
    const float f = 1 - 0.005f * (d0 - d1);
    if (SlikaPrava && f > 0) {
        SlikaPrava->localScale.x *= f;
        SlikaPrava->localScale.y *= f;
    }
}

void kontrolaCropEkran::OnUpdate() {
    using eng::Input;
    using eng::Key;
    if (UcitavaSe()) {
        // The path is read before Take, since the result handed over carries the texture or an
        // error and PrimiSliku logs the path as well.
        const std::string put = ucitavac_->pendingPath();
        if (auto gotovo = ucitavac_->Take()) PrimiSliku(std::move(*gotovo), put);
    }
    if (Input::KeyUp(Key::Escape)) {
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_cropa_u_intent;
        Back();
        return;
    }
    // The loading test stands here as well as in Crop, so an ignored key press does not change
    // trenutni_prelaz.
    if (Input::KeyUp(Key::C) && !UcitavaSe()) {
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_cropa_u_kameru_za_sliku;
        Crop();
        return;
    }
    if (Input::KeyUp(Key::Space)) Proveri_Polozaj_i_Skalu();
    if (Input::KeyUp(Key::Z)) ZumirajSliku();
    if (Input::KeyUp(Key::X)) OdzumirajSliku();
    if (!SlikaPrava) return;

    const int dodiri = Input::TouchCount();
    // A finger left over from a pinch is kept out of this branch, so it cannot press buttons. The
    // release is also handled in here, which relies on the touch still being counted in the frame
    // it lifts.
    if (dodiri == 1 && !pinch_prethodno) {
        const eng::Vec2 p = Input::PrimaryPosition();
        if (Input::PrimaryDown()) {
            if (eng::GameObject* d = PogodjenoDugme(p)) {
                temp_transform = d;
                if (d == dugme_crop) {
                    prst_dole = false;
                    Prst_Dole_Crop();
                }
            } else if (Pogodjen(p, kolajder_za_sliku) && sirina_slike > 0) {
                PocniPrevlacenje(p);
                PrikaziGrid();
            }
        }
        if (Input::PrimaryUp()) {
            // The normal look returns on every release handled here, even when the finger has slid
            // off the button.
            Prst_Gore_Crop();
            eng::GameObject* d = PogodjenoDugme(p);
            // A button acts only when the release is over the one remembered from the press;
            // sliding from one button to another does nothing.
            if (d && d == temp_transform) {
                if (d == dugme_crop && !UcitavaSe()) {
                    Klik();
                    Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_cropa_u_kameru_za_sliku;
                    Crop();
                    return;
                }
                if (d == dugme_back) {
                    Klik();
                    Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_cropa_u_intent;
                    Back();
                    return;
                }
                if (d == dugme_zoom_in) {
                    Klik();
                    ZumirajSliku();
                } else if (d == dugme_zoom_out) {
                    Klik();
                    OdzumirajSliku();
                }
            }
            // The limits apply on release, so a picture dragged too far goes back to its nearest
            // allowed position.
            if (prst_dole) Proveri_Polozaj_i_Skalu();
            prst_dole = false;
        } else if (prst_dole && !Input::PrimaryDown()) {
            // The picture follows the finger without limits until the release.
            trenutna_pozicija_misa = TackaSlike(p);
            SlikaPrava->localPosition.x = trenutna_pozicija_misa.x - razlika_po_x;
            SlikaPrava->localPosition.y = trenutna_pozicija_misa.y - razlika_po_y;
        }
    } else if (dodiri == 0 && pinch_prethodno) {
        // Both fingers lifted, so the freely pinched scale and position are now brought into
        // bounds.
        pinch_prethodno = false;
        Proveri_Polozaj_i_Skalu();
    } else if (dodiri == 1 && pinch_prethodno) {
        const eng::Vec2 p = Input::GetTouch(0).position;
        if (Pogodjen(p, kolajder_za_sliku)) {
            // The remaining finger takes over as a drag with a fresh offset, as the one from
            // before the pinch no longer matches. While it is off the picture area the pinch flag
            // stays set and nothing moves.
            PocniPrevlacenje(p);
            pinch_prethodno = false;
            Proveri_Polozaj_i_Skalu();
        }
    } else if (dodiri >= 2) {
        Pinch();
    }
}
