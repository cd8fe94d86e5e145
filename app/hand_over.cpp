// Pictures handed to the application from outside, delivered as the device library does.
#include "app/hand_over.h"

#include "core/komunikacija.h"
#include "platform/base/log.h"
#include "platform/device/single_instance.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"

void PredajSlikuIzDrugeAplikacije(const std::string& path) {
    auto checked = eng::CheckHandedPath(path);
    if (!checked) {
        eng::Log::Warning("Velmora: the handed-over picture is refused: " + checked.error());
        return;
    }
    if (!Komunikacija::Sistem || !Komunikacija::Sistem->gameObject()) {
        eng::Log::Error("Velmora: no hub to hand " + checked.value() + " to");
        return;
    }
    Komunikacija::Sistem->gameObject()->SendMessage("IzIntentaNekeDrugeAplikacije", checked.value(),
                                                    eng::SendOptions::RequireReceiver);
}

void PredajKadScenaKrene(eng::Engine& engine, const std::string& path) {
    // Callbacks posted now run at the start of the first frame, before the screens' own
    // start; posting once more from there waits for the second.
    engine.Post([&engine, path] { engine.Post([path] { PredajSlikuIzDrugeAplikacije(path); }); });
}
