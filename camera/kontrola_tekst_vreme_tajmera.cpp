// kontrolaTekstVremeTajmera: writes the timer length onto the timer button's label.
#include "camera/kontrola_tekst_vreme_tajmera.h"

#include "core/podesavanja.h"
#include "localization/brojevi_tekstova.h"
#include "localization/spisak_tekstova.h"
#include "platform/base/log.h"
#include "platform/engine/renderers.h"

namespace {
void Upisi(kontrolaTekstVremeTajmera* k) {
    eng::GameObject* o = k->gameObject();
    eng::GameObject* dete = o ? o->GetChild(0) : nullptr;
    auto* natpis = dete ? dete->GetComponent<eng::TextLabel>() : nullptr;
    if (!natpis) {
        eng::Log::Error("kontrolaTekstVremeTajmera: child 0 carries no text label");
        return;
    }
    natpis->text = kontrolaTekstVremeTajmera::TekstZaTajmerUJeziku(Podesavanja::timer);
    k->jezik_natpisa = Spisak_Tekstova::TrenutniJezik();
}
}  // namespace

const char* kontrolaTekstVremeTajmera::TekstZaTajmer(int sekunde) {
    switch (sekunde) {
        case 6: return "6s";
        case 9: return "9s";
        default: return "3s";
    }
}

std::string kontrolaTekstVremeTajmera::TekstZaTajmerUJeziku(int sekunde) {
    // The same lengths as the plain label: anything but 6 and 9 shows as 3.
    std::string broj = TekstZaTajmer(sekunde);
    broj.pop_back();
    std::string obrazac = Spisak_Tekstova::Tekst(brojevi_tekstova::Sekunde, "{0}s");
    const size_t mesto = obrazac.find("{0}");
    if (mesto == std::string::npos) return TekstZaTajmer(sekunde);
    return obrazac.replace(mesto, 3, broj);
}

void kontrolaTekstVremeTajmera::PodesiTekstZaVremeTajmera() {
    if (!isActiveAndEnabled()) {
        // A label that is not shown cannot run its task; it is right when it shows.
        Upisi(this);
        return;
    }
    StopTask("Cek");
    StartTask("Cek", Cek());
}

eng::Task kontrolaTekstVremeTajmera::Cek() {
    co_await eng::WaitSeconds{0.02f};
    Upisi(this);
}

void kontrolaTekstVremeTajmera::OnUpdate() {
    if (jezik_natpisa != Spisak_Tekstova::TrenutniJezik()) Upisi(this);
}
