// The effect name display: one second of the animated name for every newly selected
// effect, hidden at once whenever the display is switched on or a capture begins.
#include "effects/fade_ime_efekta.h"

#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/engine/animation.h"

namespace {
// Shows an effect name and takes it away again after a second. Pocni_Prikaz_Imena_Efekta starts
// the clip and a task that waits and then calls Sakrij, while Prekidaj_Prikaz_Imena_Efekta cancels
// that task and hides directly. Both address the task by this name.
constexpr const char* kSakrij = "Sakrij_Ime_Efekta";
}

void FadeImeEfekta::Pocni_Prikaz_Imena_Efekta() {
    if (Podesavanja::indeks_efekta == prethodni_indeks_efekta) return;
    // Recorded before the child check, so a failed announcement is not repeated for the same
    // index.
    prethodni_indeks_efekta = Podesavanja::indeks_efekta;
    eng::GameObject* o = gameObject();
    if (!o || o->childCount() < 2) {
        eng::Log::Error("FadeImeEfekta: the animated name (child 1) is missing");
        return;
    }
    eng::GameObject* ime = o->GetChild(1);
    ime->SetActive(true);
    if (auto* animator = ime->GetComponent<eng::Animator>()) {
        animator->SetEnabled(true);
        animator->Play("textEffect");
    } else {
        eng::Log::Error("FadeImeEfekta: the animated name has no Animator");
    }
    // The earlier countdown must go first: with a second effect chosen 0.7 s after the first, it
    // would hide the new name after only 0.3 s.
    StopTask(kSakrij);
    StartTask(kSakrij, Sakrij_Ime_Efekta());
}

eng::Task FadeImeEfekta::Sakrij_Ime_Efekta() {
    co_await eng::WaitSeconds{1.0f};
    Sakrij();
}

void FadeImeEfekta::Sakrij() {
    eng::GameObject* o = gameObject();
    if (!o) return;
    if (o->childCount() > 1) {
        eng::GameObject* ime = o->children()[1].get();
        if (auto* animator = ime->GetComponent<eng::Animator>()) animator->Stop();
        ime->SetActive(false);
    }
    if (o->childCount() > 0) o->children()[0]->SetActive(false);
}

void FadeImeEfekta::Prekidaj_Prikaz_Imena_Efekta() {
    StopTask(kSakrij);
    Sakrij();
}

void FadeImeEfekta::OnEnable() { Prekidaj_Prikaz_Imena_Efekta(); }
