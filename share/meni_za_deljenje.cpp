// MeniZaDeljenje: rows for what the desktop can do, press-remember/release-act.
#include "share/meni_za_deljenje.h"

#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene.h"
#include "core/zvuci.h"

namespace {
// A hit on a child, such as a label inside a row, counts as a hit on the row. A null on either
// side gives false, so rows that were never set up cannot match.
bool Pogadja(const eng::GameObject* pogodjen, const eng::GameObject* dugme) {
    return pogodjen && dugme && (pogodjen == dugme || pogodjen->IsChildOf(dugme));
}

// A row shows its lighter face while the finger that pressed it is down.
void Pritisnut(eng::GameObject* red, bool da) {
    // Null is accepted, so callers can pass temp_transform without knowing whether a press is
    // remembered. Cancel and the backdrop may be passed too; without a "pritisnuto" child nothing
    // changes.
    if (!red) return;
    if (eng::GameObject* p = red->Find("pritisnuto")) p->SetActive(da);
}
}  // namespace

MeniZaDeljenje::~MeniZaDeljenje() {
    // Only the registered instance withdraws the share sheet. A duplicate that was destroyed in
    // OnCreate must not take the first one's registration with it.
    if (meni == this) {
        meni = nullptr;
        eng::SetShareSheet(nullptr);
    }
}

void MeniZaDeljenje::OnCreate() {
    if (meni && meni != this) {
        eng::Log::Warning("MeniZaDeljenje: a second share sheet destroys its own object");
        if (gameObject()->scene()) gameObject()->scene()->Destroy(gameObject());
        return;
    }
    meni = this;
    // The function captures nothing and looks the instance up at each call, so it holds no pointer
    // that could outlive the sheet; with no instance it answers false.
    eng::SetShareSheet([](const std::string& put) { return meni && meni->Prikazi(put); });
}

bool MeniZaDeljenje::Otvoren() const { return sadrzaj && sadrzaj->activeSelf(); }

bool MeniZaDeljenje::Prikazi(const std::string& putanja_slike) {
    prikazane_ = eng::DesktopSharing().Available();
    if (prikazane_.empty()) {
        eng::Log::Warning("MeniZaDeljenje: this desktop has no program to share " + putanja_slike + " with");
        return false;
    }
    putanja = putanja_slike;
    temp_transform = nullptr;
    // Rows from an earlier opening go off first, since the available actions are asked for anew
    // each time and may be fewer now.
    for (eng::GameObject* r : redovi)
        if (r) r->SetActive(false);
    for (size_t i = 0; i < prikazane_.size(); ++i) {
        // The action's value picks the row object, while its place i in the list decides the
        // height, so absent actions leave no gaps.
        eng::GameObject* r = redovi[size_t(prikazane_[i])];
        if (!r) continue;
        // With three actions, najnizi_red_y = −2 and razmak_redova = 1, the rows land at 0, −1 and
        // −2: the first on top, the last at the lowest place.
        r->localPosition.y = najnizi_red_y + float(prikazane_.size() - 1 - i) * razmak_redova;
        r->SetActive(true);
    }
    // The card for n rows is karte[n − 1]: with three actions just i = 2 satisfies i + 1 == 3.
    for (size_t i = 0; i < karte.size(); ++i)
        if (karte[i]) karte[i]->SetActive(i + 1 == prikazane_.size());
    if (!sadrzaj) return false;
    eng::Log::Info("MeniZaDeljenje: share sheet for " + putanja_slike);
    sadrzaj->SetActive(true);
    return true;
}

void MeniZaDeljenje::Zatvori() {
    // Done before the pointer is cleared; otherwise the row would still show its pressed face at
    // the next opening.
    Pritisnut(temp_transform, false);
    temp_transform = nullptr;
    if (sadrzaj) sadrzaj->SetActive(false);
}

void MeniZaDeljenje::OnUpdate() {
    if (!Otvoren()) return;
    // The input is copied into locals first, because Consume below takes it away for the rest of
    // the frame.
    const bool nazad = eng::Input::KeyUp(eng::Key::Escape);
    const bool dole = eng::Input::PrimaryDown(), gore = eng::Input::PrimaryUp();
    const eng::Vec2 tacka = eng::Input::PrimaryPosition();
    // Nothing behind the sheet sees this frame's input.
    eng::Input::Consume();
    if (nazad) {
        Zatvori();
        return;
    }
    const eng::Camera* kamera = eng::Camera::Main();
    if (!kamera) return;
    if (dole) {
        const eng::RaycastHit hit = eng::Physics::Raycast(kamera, tacka);
        eng::GameObject* pogodjen = nullptr;
        // Later matches override earlier ones, with the backdrop last. Rows and Cancel must
        // therefore not be descendants of pozadina, or a tap on them would count as a tap on the
        // backdrop.
        for (eng::ShareAction a : prikazane_)
            if (Pogadja(hit.object, redovi[size_t(a)])) pogodjen = redovi[size_t(a)];
        if (Pogadja(hit.object, dugme_otkazi)) pogodjen = dugme_otkazi;
        if (Pogadja(hit.object, pozadina)) pogodjen = pozadina;
        if (pogodjen) {
            Pritisnut(temp_transform, false);
            temp_transform = pogodjen;
            Pritisnut(temp_transform, true);
        }
    }
    if (!gore || !temp_transform) return;
    Pritisnut(temp_transform, false);
    const eng::RaycastHit hit = eng::Physics::Raycast(kamera, tacka);
    if (!Pogadja(hit.object, temp_transform)) return;
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
    if (temp_transform == dugme_otkazi || temp_transform == pozadina) {
        Zatvori();
        return;
    }
    for (eng::ShareAction a : prikazane_) {
        if (temp_transform != redovi[size_t(a)]) continue;
        eng::Log::Info(std::string("MeniZaDeljenje: ") + eng::ShareActionName(a) + " " + putanja);
        // A failed action is just logged; the sheet closes either way.
        if (eng::Status s = eng::DesktopSharing().Perform(a, putanja); !s) eng::Log::Warning(s.error());
        break;
    }
    Zatvori();
}
