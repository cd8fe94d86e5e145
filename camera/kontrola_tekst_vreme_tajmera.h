// kontrolaTekstVremeTajmera: the "3s" / "6s" / "9s" label on the timer button's running
// look. Its object's child 0 carries the text label.
#pragma once

#include <string>

#include "platform/engine/object.h"
#include "platform/engine/task.h"

class kontrolaTekstVremeTajmera : public eng::Component {
public:
    // Restarts the label task "Cek".
    void PodesiTekstZaVremeTajmera();
    // After 0.02 s: "3s" for 3, "6s" / "9s" for 6 / 9, "3s" for anything else.
    eng::Task Cek();
    // The label text for a timer length.
    static const char* TekstZaTajmer(int sekunde);
    // The same in the current language (its seconds pattern, "{0}s" in English).
    static std::string TekstZaTajmerUJeziku(int sekunde);
    // A language switch while the label shows rewrites it at once.
    void OnUpdate() override;
    // The language whose pattern the label shows.
    std::string jezik_natpisa;
};
