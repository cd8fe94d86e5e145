// FadeImeEfekta: shows the name of a newly selected effect for one second. Child 1 of its
// object is the animated name (an eng::Animator with the clip "textEffect"); child 0 is a
// companion that is only ever switched off. The same effect is never announced twice in
// a row, also across screen changes.
#pragma once

#include "platform/engine/object.h"
#include "platform/engine/task.h"

class FadeImeEfekta : public eng::Component {
public:
    // Effect index last announced; −1 at construction.
    int prethodni_indeks_efekta = -1;

    // Announces Podesavanja::indeks_efekta unless it was the last one announced: child 1
    // on, "textEffect" from its start, hide after 1 s.
    void Pocni_Prikaz_Imena_Efekta();
    // Hides at once (also when a capture begins).
    void Prekidaj_Prikaz_Imena_Efekta();

    // Every switch-on hides the name at once.
    void OnEnable() override;

private:
    eng::Task Sakrij_Ime_Efekta();
    void Sakrij();
};
