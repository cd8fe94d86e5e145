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

void PredajKadHubPostoji(eng::Engine& engine, const std::string& path) {
    if (Komunikacija::Sistem && Komunikacija::Sistem->gameObject()) {
        PredajSlikuIzDrugeAplikacije(path);
        return;
    }
    // The start-up gate holds the screens (the hub among them) back until the connection
    // and the first start's questions are through: ask again in the next frame.
    engine.Post([&engine, path] { PredajKadHubPostoji(engine, path); });
}

void PredajKadScenaKrene(eng::Engine& engine, const std::string& path) {
    // Callbacks posted now run at the start of the first frame, before the screens' own
    // start; posting once more from there waits for the second.
    engine.Post([&engine, path] { engine.Post([&engine, path] { PredajKadHubPostoji(engine, path); }); });
}
