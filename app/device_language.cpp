/*
 * Gives the scene's text catalogue the desktop's language, then lays a one-run language over it.
 * Both steps go through the Spisak_Tekstova component, so its object must already be in the scene.
 */
#include "app/device_language.h"

#include "localization/spisak_tekstova.h"
#include "platform/base/log.h"
#include "platform/device/desktop_language.h"
#include "platform/prefs/prefs.h"

void IsporuciJezikUredjaja(eng::Scene& scene, const std::string& jezikZaPokretanje) {
    eng::GameObject* o = scene.Find("Spisak_Tekstova");
    auto* spisak = o ? o->GetComponent<Spisak_Tekstova>() : nullptr;
    if (!spisak) {
        eng::Log::Warning("Device: no text catalogue in the scene; the desktop language is not delivered");
        return;
    }
    if (!eng::Prefs::HasKey("jezik_eclipse")) {
        const std::string kod = eng::DesktopLanguageCode();
        std::string ime = Spisak_Tekstova::JezikZaKod(kod);
        if (ime.empty()) ime = "Engleski";
        eng::Log::Info("Device: desktop language \"" + kod + "\" → " + ime);
        spisak->PromeniJezikECL(ime);
    }
    if (!jezikZaPokretanje.empty()) {
        // The key's presence is remembered apart from its value: GetString alone cannot tell a
        // missing key from an empty one, and writing "" back would leave a key that was not there
        // before.
        const bool bio = eng::Prefs::HasKey("setovan_jezik");
        const std::string sacuvan = eng::Prefs::GetString("setovan_jezik");
        spisak->Promeni_Jezik(jezikZaPokretanje);
        if (bio) eng::Prefs::SetString("setovan_jezik", sacuvan);
        else eng::Prefs::DeleteKey("setovan_jezik");
    }
}
