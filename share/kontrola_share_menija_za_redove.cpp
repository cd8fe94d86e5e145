// kontrolaShareMenijaZaRedove: row set-up from the share slots, pressed and normal
// colours, and the button task that shares (or opens more apps) a second after release.
#include "share/kontrola_share_menija_za_redove.h"

#include <string>

#include "core/komunikacija.h"
#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/engine/scene.h"
#include "core/zvuci.h"
#include "share/instalirane_aplikacije.h"
#include "share/kontrola_share_menija.h"

namespace {

// Slots are numbered from 1 while the buttons' child indices start at 0, so callers pass index +
// 1. A number outside 1..4 gives none, a kind for which BojeZaPrviRed returns false.
Vrsta_Dugmeta_Prvi_Red SlotPrvogReda(int k) {
    switch (k) {
        case 1: return Podesavanja::Dugme_Prvi_Red_1;
        case 2: return Podesavanja::Dugme_Prvi_Red_2;
        case 3: return Podesavanja::Dugme_Prvi_Red_3;
        case 4: return Podesavanja::Dugme_Prvi_Red_4;
        default: return Vrsta_Dugmeta_Prvi_Red::none;
    }
}

Vrsta_Dugmeta_Drugi_red SlotDrugogReda(int k) {
    switch (k) {
        case 1: return Podesavanja::Dugme_Drugi_red_1;
        case 2: return Podesavanja::Dugme_Drugi_red_2;
        case 3: return Podesavanja::Dugme_Drugi_red_3;
        case 4: return Podesavanja::Dugme_Drugi_red_4;
        default: return Podesavanja::Dugme_Drugi_red_5;
    }
}

// The colours a first-row slot has before the set-up gives it any: such a slot keeps
// the look the scene gave it.
bool Postavljena(const eng::Color& c) { return !(c == kontrolaShareMenijaZaRedove::kNula); }

}  // namespace

// Runs again on each enabling, so the set-up has to cope with buttons that already carry an icon
// from the time before; Stavi_Ikonicu clears those first.
void kontrolaShareMenijaZaRedove::OnEnable() { Postavi_Dugmice(); }

kontrolaShareMenija* kontrolaShareMenijaZaRedove::Meni() const {
    eng::GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
    eng::GameObject* dp = p ? p->parent() : nullptr;
    return dp ? dp->GetComponent<kontrolaShareMenija>() : nullptr;
}

// Only a direct child of the row counts as a button. A hit on something deeper, such as a coloured
// part or the icon, gives −1, so the object the ray reports has to be the button itself. The index
// is zero-based: index 2 belongs to slot 3.
int kontrolaShareMenijaZaRedove::IndeksDugmeta(const eng::GameObject* o) const {
    if (!o || !gameObject() || o->parent() != gameObject()) return -1;
    return o->GetSiblingIndex();
}

// On false both output colours are left untouched, so the caller must test the result before using
// them.
bool kontrolaShareMenijaZaRedove::BojeZaPrviRed(Vrsta_Dugmeta_Prvi_Red vrsta, eng::Color& normalna,
                                                eng::Color& pritisnuta) const {
    switch (vrsta) {
        case Vrsta_Dugmeta_Prvi_Red::Instagram: normalna = boja_instagram_normal; pritisnuta = boja_instagram_pritisnuto; return true;
        case Vrsta_Dugmeta_Prvi_Red::Facebook: normalna = boja_facebook_normal; pritisnuta = boja_facebook_pritisnuto; return true;
        case Vrsta_Dugmeta_Prvi_Red::Twitter: normalna = boja_twitter_normal; pritisnuta = boja_twitter_pritisnuto; return true;
        case Vrsta_Dugmeta_Prvi_Red::Weibo: normalna = boja_weibo_normal; pritisnuta = boja_weibo_pritisnuto; return true;
        case Vrsta_Dugmeta_Prvi_Red::Wechat: normalna = boja_wechat_normal; pritisnuta = boja_wechat_pritisnuto; return true;
        case Vrsta_Dugmeta_Prvi_Red::VK: normalna = boja_vk_normal; pritisnuta = boja_vk_pritisnuto; return true;
        case Vrsta_Dugmeta_Prvi_Red::OK: normalna = boja_ok_normal; pritisnuta = boja_ok_pritisnuto; return true;
        case Vrsta_Dugmeta_Prvi_Red::DefaultShare: normalna = boja_default_share; pritisnuta = boja_default_share_pritisnuto; return true;
        default: return false;
    }
}

// ------------------------------------------------------------------ set-up

void kontrolaShareMenijaZaRedove::Postavi_Dugmice() {
    eng::GameObject* red_objekat = gameObject();
    const int broj_dece = red_objekat->childCount();
    // The single more-apps button takes its colour here but no icon: it has no slot to choose one
    // from.
    if (red == 3) {
        if (broj_dece > 0) ObojiDugme(red_objekat->GetChild(0), boja_normal);
        return;
    }
    if (red == 2) {
        for (int k = 1; k <= 5; ++k) {
            // The first button is set up whatever the variant is; buttons 2 to 5 need a variant of
            // at least their own number. With share_varijanta_drugi_red at 3, k = 1, 2 and 3 pass
            // and k = 4 ends the loop; with 0, button 1 is still set up.
            if (k >= 2 && Podesavanja::share_varijanta_drugi_red < k) break;
            if (k > broj_dece) break;
            const int vrsta = int(SlotDrugogReda(k));
            // The kind doubles as the index into the menu's icon list. A kind outside 0..21 skips
            // just this button, and the loop goes on with the next one.
            if (vrsta < 0 || vrsta > 21) continue;
            ObojiDugme(red_objekat->GetChild(k - 1), boja_normal);
            Stavi_Ikonicu(2, k - 1, vrsta);
        }
        return;
    }
    // Here the variant also governs the first button, unlike in row 2: at 0 the loop body never
    // runs and the row keeps its look.
    for (int k = 1; k <= 4 && Podesavanja::share_varijanta_prvi_red >= k; ++k) {
        if (k > broj_dece) break;
        const Vrsta_Dugmeta_Prvi_Red vrsta = SlotPrvogReda(k);
        eng::Color normalna, pritisnuta;
        if (!BojeZaPrviRed(vrsta, normalna, pritisnuta)) continue;  // Save and none keep the scene's look
        ObojiDugme(red_objekat->GetChild(k - 1), normalna);
        Stavi_Ikonicu(1, k - 1, int(vrsta));
        // These two entries are what the press and release code paints with later. A slot skipped
        // above does not write them, so if it was never filled its entries stay kNula and touching
        // the button changes no colours.
        boje_prvog_reda[size_t(k - 1)] = normalna;
        boje_prvog_reda_pritisnuto[size_t(k - 1)] = pritisnuta;
    }
}

// Paints the sprites that are direct children of the button's child 0. The icon holder is child 1,
// so icons keep their own colours. A null button or one without children is ignored, which lets
// callers pass buttons without checking them.
void kontrolaShareMenijaZaRedove::ObojiDugme(eng::GameObject* dugme, eng::Color boja) {
    if (!dugme || dugme->childCount() < 1) return;
    eng::GameObject* delovi = dugme->GetChild(0);
    for (auto& deo : delovi->children())
        if (auto* s = deo->GetComponent<eng::SpriteRenderer>()) s->color = boja;
}

void kontrolaShareMenijaZaRedove::Stavi_Ikonicu(int red_, int indeks_dugmeta, int indeks_ikonice) {
    eng::GameObject* red_objekat = gameObject();
    if (indeks_dugmeta < 0 || indeks_dugmeta >= red_objekat->childCount()) return;
    eng::GameObject* dugme_ = red_objekat->GetChild(indeks_dugmeta);
    if (dugme_->childCount() < 2) {
        eng::Log::Error("kontrolaShareMenijaZaRedove: " + dugme_->Path() + " has no icon holder");
        return;
    }
    eng::GameObject* drzac = dugme_->GetChild(1);
    eng::Scene* scena = red_objekat->scene();
    // An object can still be in the child list while its destruction is pending, hence the test.
    // Switching the old icon off as well as destroying it hides it without depending on when the
    // destruction takes place.
    for (auto& stara : drzac->children()) {
        if (stara->pendingDestroy()) continue;
        stara->SetActive(false);
        if (scena) scena->Destroy(stara.get());
    }
    // The old icon is dealt with before the menu and the template are looked up, so a failure from
    // here on leaves the button without an icon, not with one of an earlier kind.
    kontrolaShareMenija* meni = Meni();
    if (!meni) {
        eng::Log::Error("kontrolaShareMenijaZaRedove: no kontrolaShareMenija on the grandparent of " +
                        red_objekat->Path());
        return;
    }
    // The same number means different icons in the two lists, so the row must match the enum the
    // number came from: 1 for first-row kinds, otherwise second-row kinds.
    const std::vector<eng::GameObject*>& sablon = red_ == 1 ? meni->sprajtovi_prvi_red : meni->sprajtovi_drugi_red;
    if (indeks_ikonice < 0 || indeks_ikonice >= int(sablon.size()) || !sablon[size_t(indeks_ikonice)]) {
        eng::Log::Error("kontrolaShareMenijaZaRedove: no icon " + std::to_string(indeks_ikonice) + " for row " +
                        std::to_string(red_));
        return;
    }
    if (!scena) return;
    eng::GameObject* kopija = scena->Instantiate(sablon[size_t(indeks_ikonice)], drzac);
    if (!kopija) return;
    // The local transform is set outright, so the icon sits at the holder's centre at a fixed
    // scale whatever placement the template has.
    kopija->localPosition = {0, 0, 0};
    kopija->localScale = {0.5192f, 0.5192f, 1};
    kopija->localRotation = 0;
}

// ------------------------------------------------------------------ touch

void kontrolaShareMenijaZaRedove::PrstDoleNaDugme(int indeks) {
    eng::GameObject* red_objekat = gameObject();
    if (indeks < 0 || indeks >= red_objekat->childCount()) return;
    if (red == 1) {
        // The colour arrays have four entries, so a fifth child must not be looked up. An entry
        // that is still kNula is skipped, because painting with it would make the button fully
        // transparent.
        if (indeks < 4 && Postavljena(boje_prvog_reda_pritisnuto[size_t(indeks)]))
            ObojiDugme(red_objekat->GetChild(indeks), boje_prvog_reda_pritisnuto[size_t(indeks)]);
    } else {
        ObojiDugme(red_objekat->GetChild(indeks), boja_pritisnuto);
    }
}

void kontrolaShareMenijaZaRedove::Oboji_Prvi_Red_U_Osnovne_Boje() {
    eng::GameObject* red_objekat = gameObject();
    for (int i = 0; i < 4 && i < red_objekat->childCount(); ++i)
        if (Postavljena(boje_prvog_reda[size_t(i)])) ObojiDugme(red_objekat->GetChild(i), boje_prvog_reda[size_t(i)]);
}

// Repaints the whole row, not just the pressed button. A finger that slid away before lifting
// therefore leaves no button in its pressed colour, and no one has to remember which button was
// painted.
void kontrolaShareMenijaZaRedove::PrstGore() {
    if (red == 1) {
        Oboji_Prvi_Red_U_Osnovne_Boje();
        return;
    }
    for (auto& d : gameObject()->children()) ObojiDugme(d.get(), boja_normal);
}

void kontrolaShareMenijaZaRedove::OnUpdate() {
    const eng::Camera* kamera = eng::Camera::Main();
    if (eng::Input::PrimaryDown()) {
        eng::RaycastHit hit = eng::Physics::Raycast(kamera, eng::Input::PrimaryPosition());
        if (hit.object) {
            // A press that hits some other object forgets the earlier button, so the release that
            // follows it starts nothing.
            temp_transform = nullptr;
            const int i = IndeksDugmeta(hit.object);
            if (i >= 0) {
                temp_transform = hit.object;
                PrstDoleNaDugme(i);
            }
        }
    }
    // Press and release are tested separately, not as alternatives, so a tap that begins and ends
    // within one frame still works.
    if (!eng::Input::PrimaryUp()) return;
    // The colours go back before the release is checked against the press; the early returns below
    // would otherwise leave the button looking pressed.
    PrstGore();
    eng::RaycastHit hit = eng::Physics::Raycast(kamera, eng::Input::PrimaryPosition());
    if (!hit.object || hit.object != temp_transform) return;
    const int i = IndeksDugmeta(temp_transform);
    if (i < 0) return;
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
    // Several presses may each have their own task running; each sends its own message.
    static uint64_t broj_zadatka = 0;
    // The counter is static and so shared by all rows: the names run dugme#1, dugme#2 and so on,
    // and no two tasks get the same one.
    StartTask("dugme#" + std::to_string(++broj_zadatka), dugme(i));
}

// The slot is read after the one-second wait, not at the release, so the package follows whatever
// the slot holds by then.
eng::Task kontrolaShareMenijaZaRedove::dugme(int indeks_dugmeta) {
    co_await eng::WaitSeconds{1.0f};
    eng::Log::Info("share");
    std::string paket;
    if (red == 1) {
        if (indeks_dugmeta < 0 || indeks_dugmeta > 3) co_return;
        paket = PaketZaPrviRed(SlotPrvogReda(indeks_dugmeta + 1));
    } else if (red == 2) {
        // The bound matters here because SlotDrugogReda would answer an index beyond 4 with slot 5
        // and share through the wrong button's kind.
        if (indeks_dugmeta < 0 || indeks_dugmeta > 4) co_return;
        paket = PaketZaDrugiRed(SlotDrugogReda(indeks_dugmeta + 1));
    } else {
        // Reached for any row number other than 1 and 2; the button index plays no part, and no
        // message goes to the gallery controller.
        if (Komunikacija::Sistem) Komunikacija::Sistem->MoreApps();
        else eng::Log::Error("kontrolaShareMenijaZaRedove: there is no hub (MoreApps)");
        co_return;
    }
    if (!kontroler_Galerije) {
        eng::Log::Error("kontrolaShareMenijaZaRedove: kontroler_Galerije is not set");
        co_return;
    }
    kontroler_Galerije->SendMessage("Shareuj_Sliku", paket);
}
