/*
 * Turns a release on a rating dialog's button into a click sound, an extra step for OK, and
 * closing. OK in the first dialog switches on RateDijalog2, OK in the second calls the hub's Rate.
 */
#include "settings/kontrola_rate_dijalog.h"

#include "core/komunikacija.h"
#include "platform/base/log.h"
#include "settings/dugmici_dijaloga.h"
#include "core/zvuci.h"

namespace {
void Klik() {
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
}
}  // namespace

void kontrolaRateDijalog1::OnUpdate() {
    eng::GameObject* d =
        dijalog::DugmeZaAkciju(temp_transform, {dugme_back, dugme_ok, dugme_maybe, dugme_no}, "kontrolaRateDijalog1");
    if (!d) return;
    Klik();
    if (d == dugme_ok) {
        if (RateDijalog2) RateDijalog2->SetActive(true);
        else eng::Log::Error("kontrolaRateDijalog1: RateDijalog2 is not set");
    }
    // Reached for every button, so the dialog closes even when RateDijalog2 is not set and only
    // the error is logged.
    gameObject()->SetActive(false);
}

void kontrolaRateDijalog2::OnUpdate() {
    eng::GameObject* d = dijalog::DugmeZaAkciju(temp_transform, {dugme_back, dugme_ok, dugme_no}, "kontrolaRateDijalog2");
    if (!d) return;
    Klik();
    if (d == dugme_ok) {
        if (Komunikacija::Sistem) Komunikacija::Sistem->Rate();
        else eng::Log::Error("kontrolaRateDijalog2: no hub");
    }
    gameObject()->SetActive(false);
}
