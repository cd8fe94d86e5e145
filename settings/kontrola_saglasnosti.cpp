/*
 * Leads the user through the age screen and the consent form and reports back when done. Pokreni
 * picks the first unanswered step, the buttons handled in OnUpdate store each answer, and Zavrsi
 * ends the flow by running the callback given to Pokreni. Saglasnost holds the stored answers and
 * the flags other screens read, such as ekranOtvoren while a screen is up.
 */
#include "settings/kontrola_saglasnosti.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/engine/renderers.h"
#include "settings/dugmici_dijaloga.h"
#include "settings/saglasnost.h"
#include "core/zvuci.h"

namespace {
void Klik() {
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
}
}  // namespace

// The hook set in OnCreate captures this, so it must not stay behind once the component is gone.
kontrolaSaglasnosti::~kontrolaSaglasnosti() {
    if (Saglasnost::prikaziFormu) Saglasnost::prikaziFormu = nullptr;
}

void kontrolaSaglasnosti::OnCreate() {
    Saglasnost::PrimeniKonfiguraciju();
    Saglasnost::formaDostupna = Saglasnost::DecisionStored();
    Saglasnost::prikaziFormu = [this](bool izPodesavanja) { PrikaziFormu(izPodesavanja); };
    if (EkranGodina) EkranGodina->SetActive(false);
    if (FormaSaglasnosti) FormaSaglasnosti->SetActive(false);
}

void kontrolaSaglasnosti::Pokreni(std::function<void()> gotovo) {
    // Stored before any check, because Zavrsi may run it within this same call.
    gotovo_ = std::move(gotovo);
    if (!Saglasnost::TrebaPitati()) {
        if (!Saglasnost::pitanjaNaPrvomPokretanju && !Saglasnost::DecisionStored())
            eng::Log::Info("Saglasnost: an unattended run; the first-start questions stay open for a later run");
        Zavrsi();
        return;
    }
    if (!Saglasnost::AgeStored()) {
        eng::Log::Info("Saglasnost: no age stored; the age screen opens");
        // A step of 0 keeps the age and only writes it to the label.
        PromeniGodine(0);
        Saglasnost::ekranOtvoren = true;
        if (EkranGodina) EkranGodina->SetActive(true);
        return;
    }
    // Reached when an age is stored but no decision, for example after a run that ended on the
    // form; the age is not asked again.
    if (!Saglasnost::DecisionStored()) {
        PrikaziFormu(false);
        return;
    }
    Zavrsi();
}

void kontrolaSaglasnosti::PrikaziFormu(bool izPodesavanja) {
    // Odluka reads this to choose between closing back to settings and finishing the flow.
    izPodesavanja_ = izPodesavanja;
    Saglasnost::formaDostupna = true;
    Saglasnost::ekranOtvoren = true;
    if (EkranGodina) EkranGodina->SetActive(false);
    if (FormaSaglasnosti) FormaSaglasnosti->SetActive(true);
    else eng::Log::Error("kontrolaSaglasnosti: FormaSaglasnosti is not set");
}

void kontrolaSaglasnosti::PromeniGodine(int razlika) {
    // At 120 a plus stays at 120, and at 1 a minus stays at 1.
    godine = std::clamp(godine + razlika, kNajmanje, kNajvise);
    if (tekstGodine)
        if (auto* t = tekstGodine->GetComponent<eng::TextLabel>()) t->text = std::to_string(godine);
}

void kontrolaSaglasnosti::PotvrdiGodine() {
    Saglasnost::StoreAge(godine);
    eng::Log::Info("Saglasnost: age " + std::to_string(godine) + " stored" +
                   (Saglasnost::IsUserUnderAge() ? " (under age)" : ""));
    if (Saglasnost::DecisionStored()) {
        if (EkranGodina) EkranGodina->SetActive(false);
        Zavrsi();
        return;
    }
    PrikaziFormu(false);
}

void kontrolaSaglasnosti::Odluka(bool prihvaceno) {
    Saglasnost::StoreDecision(prihvaceno);
    eng::Log::Info(std::string("Saglasnost: the user ") + (prihvaceno ? "agreed" : "declined"));
    if (FormaSaglasnosti) FormaSaglasnosti->SetActive(false);
    // A form opened from settings has no flow to finish, so gotovo_ is not run.
    if (izPodesavanja_) {
        izPodesavanja_ = false;
        Saglasnost::ekranOtvoren = false;
        return;
    }
    Zavrsi();
}

void kontrolaSaglasnosti::Zavrsi() {
    Saglasnost::ekranOtvoren = false;
    Saglasnost::formaDostupna = Saglasnost::DecisionStored();
    // The callback is taken out and the member cleared before the call, so it runs once, and a
    // callback that calls Pokreni again does not lose its new one.
    auto f = std::move(gotovo_);
    gotovo_ = nullptr;
    if (f) f();
}

void kontrolaSaglasnosti::OnUpdate() {
    const bool godina = EkranGodina && EkranGodina->activeInHierarchy();
    const bool forma = FormaSaglasnosti && FormaSaglasnosti->activeInHierarchy();
    if (!godina && !forma) return;
    // Only the visible screen's buttons are offered; if both were active, the age screen would
    // win.
    eng::GameObject* d = godina ? dijalog::DugmeZaAkciju(temp_transform, {dugme_minus, dugme_plus, dugme_nastavi},
                                                         "kontrolaSaglasnosti")
                                : dijalog::DugmeZaAkciju(temp_transform, {dugme_prihvati, dugme_odbij},
                                                         "kontrolaSaglasnosti");
    if (!d) return;
    Klik();
    if (d == dugme_minus) PromeniGodine(-1);
    else if (d == dugme_plus) PromeniGodine(1);
    else if (d == dugme_nastavi) PotvrdiGodine();
    else if (d == dugme_prihvati) Odluka(true);
    else if (d == dugme_odbij) Odluka(false);
}
