// kontrolaTimerDijalog: press remembers one of the five buttons, a release over the same
// button acts: back / OK close the dialog, the three links open in the browser.
#include "camera/kontrola_timer_dijalog.h"

#include "core/miscellaneous_helper.h"
#include "core/zvuci.h"
#include "settings/dugmici_dijaloga.h"

void kontrolaTimerDijalog::OnUpdate() {
    eng::GameObject* d = dijalog::DugmeZaAkciju(
        temp_transform, {dugme_back, dugme_ok, dugme_za_licencu, dugme_za_autora, dugme_za_slicicu},
        "kontrolaTimerDijalog");
    if (!d) return;
    if (d == dugme_back || d == dugme_ok) {
        if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
        gameObject()->SetActive(false);
    } else if (d == dugme_za_licencu) {
        MiscellaneousHelper::OpenURL(adresa_licence);
    } else if (d == dugme_za_autora) {
        MiscellaneousHelper::OpenURL(adresa_autora);
    } else if (d == dugme_za_slicicu) {
        MiscellaneousHelper::OpenURL(adresa_slicice);
    }
}
