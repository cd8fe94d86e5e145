// The display order of the effects and the slot placement of the strip's buttons.
#include "effects/kontroler_poredjaj_efekte.h"

#include "core/effect_tables.h"
#include "platform/base/log.h"

// The table and slots are filled during construction, so the lookups and PostaviDugmice work
// before OnCreate runs. Lookups take a 0-based effect index; neighbours come back as 1-based
// effect numbers.
kontrolerPoredjajEfekte::kontrolerPoredjajEfekte() {
    for (int p = 0; p < tabele_efekata::ukupan_broj_efekata; ++p) maper_mesta[p] = tabele_efekata::maper_mesta[p];
    for (int s = 0; s < int(niz_pozicija_efekata.size()); ++s) niz_pozicija_efekata[s] = {1.2f * float(s), 0.0f, -0.2f};
}

int kontrolerPoredjajEfekte::VratiPrviIndeks() const { return maper_mesta[0] + 1; }

int kontrolerPoredjajEfekte::VratiIndeksEfekta(int indeks) const {
    for (int p = 0; p < int(maper_mesta.size()); ++p)
        if (maper_mesta[p] == indeks) return p + 1;
    // A caller cannot tell this fallback from a real first position.
    return 1;
}

int kontrolerPoredjajEfekte::VratiSledeciIndeks(int indeks) const {
    const int n = int(maper_mesta.size());
    for (int p = 0; p < n; ++p)
        if (maper_mesta[p] == indeks) return maper_mesta[(p + 1) % n] + 1;
    return 1;
}

int kontrolerPoredjajEfekte::VratiPrethodniIndeks(int indeks) const {
    const int n = int(maper_mesta.size());
    // Adding n before the modulo keeps position 0 from going negative: (0 + 60 - 1) % 60 = 59, the
    // last entry.
    for (int p = 0; p < n; ++p)
        if (maper_mesta[p] == indeks) return maper_mesta[(p + n - 1) % n] + 1;
    return 1;
}

void kontrolerPoredjajEfekte::PostaviDugmice() {
    eng::GameObject* red = gameObject();
    if (!red) return;
    for (int p = 0; p < int(maper_mesta.size()); ++p) {
        const int k = maper_mesta[p];
        if (k < 0 || k >= red->childCount()) {
            eng::Log::Error("kontrolerPoredjajEfekte: no button child " + std::to_string(k) + " under " + red->Path());
            continue;
        }
        // The child is picked by effect index, the slot by display position, so child order stays
        // untouched.
        red->children()[size_t(k)]->localPosition = niz_pozicija_efekata[size_t(p)];
    }
}

void kontrolerPoredjajEfekte::OnCreate() { PostaviDugmice(); }
