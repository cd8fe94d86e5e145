// The desktop side of the device language: at the first frame it hands the desktop's
// language to the text catalogue's PromeniJezikECL by name (an internal name; English for
// an unknown or C/POSIX locale), as a phone's device library would. The catalogue acts on
// it once per installation. A language asked for on the command line is applied after it,
// for this run only: the stored language stays what it was.
#pragma once

#include <string>

#include "platform/engine/object.h"

class IsporukaJezikaUredjaja : public eng::Component {
public:
    // Internal name to apply for this run ("" = none).
    std::string jezik_za_ovo_pokretanje;
    eng::GameObject* Spisak_Tekstova_objekat = nullptr;
    void OnStart() override;
};

// Set by the entry point from --language before the scene is built.
void PostaviJezikZaPokretanje(std::string internoIme);
const std::string& JezikZaPokretanje();
