// Share-row detection: the first row is the share chooser behind up to three known
// social applications; the second row is the installed messaging applications (tested
// one by one through the device bridge) followed by the share chooser.
#include "share/instalirane_aplikacije.h"

#include "core/komunikacija.h"
#include "core/miscellaneous_helper.h"
#include "platform/base/log.h"

namespace {

// The first-row kind of an application package (values 1..7), or none.
bool PrepoznajPrviRed(const std::string& paket, Vrsta_Dugmeta_Prvi_Red& vrsta) {
    for (int v = int(Vrsta_Dugmeta_Prvi_Red::Instagram); v <= int(Vrsta_Dugmeta_Prvi_Red::OK); ++v) {
        if (paket == paketi_prvi_red[size_t(v)]) {
            vrsta = Vrsta_Dugmeta_Prvi_Red(v);
            return true;
        }
    }
    return false;
}

// The second-row kind of an application package (values 0..20), or none.
bool PrepoznajDrugiRed(const std::string& paket, Vrsta_Dugmeta_Drugi_red& vrsta) {
    for (int v = 0; v < int(Vrsta_Dugmeta_Drugi_red::default_dugme); ++v) {
        if (paket == paketi_drugi_red[size_t(v)]) {
            vrsta = Vrsta_Dugmeta_Drugi_red(v);
            return true;
        }
    }
    return false;
}

Vrsta_Dugmeta_Prvi_Red* SlotPrviRed(int slot) {
    switch (slot) {
        case 1: return &Podesavanja::Dugme_Prvi_Red_1;
        case 2: return &Podesavanja::Dugme_Prvi_Red_2;
        case 3: return &Podesavanja::Dugme_Prvi_Red_3;
        case 4: return &Podesavanja::Dugme_Prvi_Red_4;
        default: return nullptr;
    }
}

Vrsta_Dugmeta_Drugi_red* SlotDrugiRed(int slot) {
    switch (slot) {
        case 1: return &Podesavanja::Dugme_Drugi_red_1;
        case 2: return &Podesavanja::Dugme_Drugi_red_2;
        case 3: return &Podesavanja::Dugme_Drugi_red_3;
        case 4: return &Podesavanja::Dugme_Drugi_red_4;
        case 5: return &Podesavanja::Dugme_Drugi_red_5;
        default: return nullptr;
    }
}

}  // namespace

std::string PaketZaPrviRed(Vrsta_Dugmeta_Prvi_Red vrsta) {
    const int v = int(vrsta);
    return v >= 0 && v < int(paketi_prvi_red.size()) ? paketi_prvi_red[size_t(v)] : "";
}

std::string PaketZaDrugiRed(Vrsta_Dugmeta_Drugi_red vrsta) {
    const int v = int(vrsta);
    return v >= 0 && v < int(paketi_drugi_red.size()) ? paketi_drugi_red[size_t(v)] : "";
}

std::vector<std::string> Komunikacija::GetFirstRowInstalledApps() { return {kDefaultShare}; }

void Komunikacija::Instalirane_Aplikacije_Za_Prvi_Red(const std::vector<std::string>& ss) {
    for (const std::string& s : ss) eng::Log::Info(s);
    const int broj = int(ss.size());
    Podesavanja::share_varijanta_prvi_red = broj > 4 ? 4 : broj;

    int n = 0;
    for (int i = 0; i < broj && i < 4; ++i) {
        Vrsta_Dugmeta_Prvi_Red vrsta;
        if (!PrepoznajPrviRed(ss[size_t(i)], vrsta)) continue;  // "default_share" included
        if (n <= 2) *SlotPrviRed(n + 1) = vrsta;
        ++n;
    }
    eng::Log::Info("brojac : " + std::to_string(n));
    // The share chooser follows the last application.
    *SlotPrviRed(n <= 2 ? n + 1 : 4) = Vrsta_Dugmeta_Prvi_Red::DefaultShare;
}

std::vector<std::string> Komunikacija::GetSecondRowInstalledApps() {
    std::vector<std::string> instalirane;
    for (int v = 0; v < int(Vrsta_Dugmeta_Drugi_red::default_dugme); ++v) {
        const char* paket = paketi_drugi_red[size_t(v)];
        if (MiscellaneousHelper::IsPackageInstalled(paket)) instalirane.emplace_back(paket);
    }
    return instalirane;
}

void Komunikacija::Instalirane_Aplikacije_Za_Drugi_Red(const std::vector<std::string>& ss) {
    Podesavanja::share_varijanta_drugi_red = int(ss.size()) + 1;
    int n = 0;
    for (const std::string& s : ss) {
        Vrsta_Dugmeta_Drugi_red vrsta;
        if (!PrepoznajDrugiRed(s, vrsta)) continue;
        if (n <= 3) *SlotDrugiRed(n + 1) = vrsta;
        ++n;
    }
    // With five or more applications the last slot keeps its earlier kind.
    if (n <= 4) *SlotDrugiRed(n + 1) = Vrsta_Dugmeta_Drugi_red::default_dugme;
}
