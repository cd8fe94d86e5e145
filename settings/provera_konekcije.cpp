/*
 * Tests the network at start and, when there is none, shows the dialog and repeats the test in a
 * task until it succeeds. Both routes meet in PokreniSaglasnost, which hands the consent flow a
 * callback. That callback, or a missing flow, leads to NastaviPokretanje, where the held objects
 * are switched on.
 */
#include "settings/provera_konekcije.h"

#include "core/miscellaneous_helper.h"
#include "platform/base/log.h"
#include "platform/engine/time.h"
#include "settings/kontrola_saglasnosti.h"

void ProveraKonekcije::OnStart() {
    if (MiscellaneousHelper::HasNetworkConnection()) {
        PokreniSaglasnost();
        return;
    }
    eng::Log::Info("ProveraKonekcije: no network connection; the no-internet dialog is shown");
    if (NoInternetDijalog) NoInternetDijalog->SetActive(true);
    StartTask("PonavljajProveru", PonavljajProveru());
}

eng::Task ProveraKonekcije::PonavljajProveru() {
    for (;;) {
        // The wait comes before the test because OnStart has just tested.
        co_await eng::WaitSeconds{kRazmakProvere};
        if (MiscellaneousHelper::HasNetworkConnection()) break;
    }
    eng::Log::Info("ProveraKonekcije: connected at " + std::to_string(eng::Time::Seconds()) +
                   " s; the no-internet dialog closes");
    if (NoInternetDijalog) NoInternetDijalog->SetActive(false);
    PokreniSaglasnost();
}

void ProveraKonekcije::PokreniSaglasnost() {
    auto* k = Saglasnost ? Saglasnost->GetComponent<kontrolaSaglasnosti>() : nullptr;
    if (!k) {
        eng::Log::Error("ProveraKonekcije: no consent flow; the start goes on without it");
        NastaviPokretanje();
        return;
    }
    // The callback keeps this, so the component must outlive the consent flow.
    k->Pokreni([this] { NastaviPokretanje(); });
}

void ProveraKonekcije::NastaviPokretanje() {
    // Set before the loop below, the flag turns away a repeated callback, even one raised while
    // the objects are being switched on.
    if (pusteno) return;
    pusteno = true;
    eng::Log::Info("ProveraKonekcije: connection and consent done; the start goes on");
    for (eng::GameObject* o : zadrzani)
        if (o) o->SetActive(true);
}
