#include "app/device_language.h"

#include "localization/spisak_tekstova.h"
#include "platform/device/desktop_language.h"
#include "platform/prefs/prefs.h"

namespace {
std::string& ZaPokretanje() {
    static std::string s;
    return s;
}
}  // namespace

void PostaviJezikZaPokretanje(std::string internoIme) { ZaPokretanje() = std::move(internoIme); }
const std::string& JezikZaPokretanje() { return ZaPokretanje(); }

void IsporukaJezikaUredjaja::OnStart() {
    auto* spisak = Spisak_Tekstova_objekat ? Spisak_Tekstova_objekat->GetComponent<Spisak_Tekstova>() : nullptr;
    if (!spisak) return;
    std::string ime = Spisak_Tekstova::JezikZaKod(eng::DesktopLanguageCode());
    if (ime.empty()) ime = "Engleski";
    spisak->PromeniJezikECL(ime);
    if (!jezik_za_ovo_pokretanje.empty()) {
        const bool bio = eng::Prefs::HasKey("setovan_jezik");
        const std::string sacuvan = eng::Prefs::GetString("setovan_jezik");
        spisak->Promeni_Jezik(jezik_za_ovo_pokretanje);
        if (bio) eng::Prefs::SetString("setovan_jezik", sacuvan);
        else eng::Prefs::DeleteKey("setovan_jezik");
    }
}
