// Zvuci: plays the four UI sounds while the shared sound flag is on.
#include "core/zvuci.h"

#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/engine/scene.h"

// Plays a UI sound by number: the four fixed entry points and the indexed one all end in Pusti,
// which checks the flag, the range and the source first. The destructor clears mZvuci only if it
// points here, so a discarded duplicate leaves the active player registered.
Zvuci::~Zvuci() {
    if (mZvuci == this) mZvuci = nullptr;
}

void Zvuci::OnCreate() {
    if (!TakeSingleInstance(mZvuci, "Zvuci: a second sound player destroys its own object")) return;
}

void Zvuci::Pusti(int indeks) {
    // Tested before the index, so a missing source is not logged while sound is off.
    if (!Podesavanja::sound_on) return;
    if (indeks < 0 || indeks >= int(zvuci_sve.size()) || !zvuci_sve[size_t(indeks)]) {
        eng::Log::Error("Zvuci: zvuci_sve has no audio source " + std::to_string(indeks));
        return;
    }
    zvuci_sve[size_t(indeks)]->Play();
}

void Zvuci::Pusti_Zvuk_0() { Pusti(0); }
void Zvuci::Pusti_Zvuk_1() { Pusti(1); }
void Zvuci::Pusti_Zvuk_2() { Pusti(2); }
void Zvuci::Pusti_Zvuk_3() { Pusti(3); }

void Zvuci::Pusti_Zvuk_Po_Indeksu(int indeks) {
    switch (indeks) {
        case 0: Pusti_Zvuk_0(); break;
        case 1: Pusti_Zvuk_1(); break;
        case 2: Pusti_Zvuk_2(); break;
        case 3: Pusti_Zvuk_3(); break;
        default: break;  // no such sound
    }
}
