// SkriptaZaMenjanjeTekstaZaTajmer: forwards the countdown animation's ticks.
#include "camera/skripta_za_menjanje_teksta_za_tajmer.h"

#include <functional>

#include "camera/kontrola_kamere.h"
#include "platform/base/log.h"

// Registers a handler for the "PromeniTekst" message and passes each one on to the camera
// controller; the kontrolaKamere pointer must be set first, otherwise a tick only logs an error.
SkriptaZaMenjanjeTekstaZaTajmer::SkriptaZaMenjanjeTekstaZaTajmer() {
    OnMessage("PromeniTekst", std::function<void()>([this] { PromeniTekst(); }));
}

void SkriptaZaMenjanjeTekstaZaTajmer::PromeniTekst() {
    if (!kontrolaKamere) {
        eng::Log::Error("SkriptaZaMenjanjeTekstaZaTajmer: kontrolaKamere is not set");
        return;
    }
    kontrolaKamere->Promeni_Tekst_Za_Tajmer();
}
