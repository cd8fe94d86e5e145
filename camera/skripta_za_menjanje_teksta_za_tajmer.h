// SkriptaZaMenjanjeTekstaZaTajmer: sits on the countdown text object, whose animation
// sends "PromeniTekst" once per second; each one is a countdown tick of the camera.
#pragma once

#include "platform/engine/object.h"

class kontrolaKamere;

class SkriptaZaMenjanjeTekstaZaTajmer : public eng::Component {
public:
    SkriptaZaMenjanjeTekstaZaTajmer();

    ::kontrolaKamere* kontrolaKamere = nullptr;

    // One countdown tick: the camera's Promeni_Tekst_Za_Tajmer.
    void PromeniTekst();
};
