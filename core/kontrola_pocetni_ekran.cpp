// kontrolaPocetniEkran: start screen buttons, the hand-overs between the start screen
// and the working screens, the start counter with the notification permission and the
// rating prompt, and the start screen's permission steps.
#include "core/kontrola_pocetni_ekran.h"

#include "core/komunikacija.h"
#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/device/device.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/prefs/prefs.h"
#include "core/zvuci.h"
#include "ui/animacije_naslova.h"

namespace {

// Null entries are skipped, so a list with unfilled slots still switches the rest.
void Ukljuci(const std::vector<eng::GameObject*>& objekti, bool on) {
    for (eng::GameObject* o : objekti)
        if (o) o->SetActive(on);
}

// Returns nullptr after logging which step needed the hub. Callers test the result in their if, so
// without a hub only the hub call is dropped and the rest of the calling method still runs.
Komunikacija* Hub(const char* korak) {
    if (!Komunikacija::Sistem)
        eng::Log::Error(std::string("kontrolaPocetniEkran: there is no Komunikacija (") + korak + ")");
    return Komunikacija::Sistem;
}

void Klik() {
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
}

}  // namespace

// The registered text is what senders use, so renaming a method leaves its message name to be kept
// as it is. Izabrana_Slika, UkljuciKameru and UkljuciGaleriju take a string as methods but are
// registered without an argument, hence the empty string they are given.
kontrolaPocetniEkran::kontrolaPocetniEkran() {
    using Str = std::function<void(const std::string&)>;
    using None = std::function<void()>;
    OnMessage("Paljenje_Pocetnog_Ekrana", None([this] { Paljenje_Pocetnog_Ekrana(); }));
    OnMessage("Pokreni_Kameru", None([this] { Pokreni_Kameru(); }));
    OnMessage("Pokreni_Galeriju", None([this] { Pokreni_Galeriju(); }));
    OnMessage("Izabrana_Slika", None([this] { Izabrana_Slika(""); }));
    OnMessage("CropovanaSlika", None([this] { CropovanaSlika(); }));
    OnMessage("IzKamereUGaleriju", None([this] { IzKamereUGaleriju(); }));
    OnMessage("IzGalerijeUKameru", None([this] { IzGalerijeUKameru(); }));
    OnMessage("Back_Iz_Galerije_Na_Crop", None([this] { Back_Iz_Galerije_Na_Crop(); }));
    OnMessage("UkljuciKameru", None([this] { UkljuciKameru(""); }));
    OnMessage("UkljuciGaleriju", None([this] { UkljuciGaleriju(""); }));
    OnMessage("ProsoPredPermisijuZaKameru", Str([this](const std::string& s) { ProsoPredPermisijuZaKameru(s); }));
    OnMessage("DobioPermisijuZaKameru", Str([this](const std::string& s) { DobioPermisijuZaKameru(s); }));
    OnMessage("NijeDobioPermisijuZaKameru", Str([this](const std::string& s) { NijeDobioPermisijuZaKameru(s); }));
    OnMessage("ProsoPredPermisijuZaGaleriju", Str([this](const std::string& s) { ProsoPredPermisijuZaGaleriju(s); }));
    OnMessage("DobioPermisijuZaGaleriju", Str([this](const std::string& s) { DobioPermisijuZaGaleriju(s); }));
    OnMessage("NijeDobioPermisijuZaGaleriju", Str([this](const std::string& s) { NijeDobioPermisijuZaGaleriju(s); }));
}

// The parent counts as the screen only when it has a parent itself. With root > start > controller
// the result is start; with root > controller it is the controller's own object, so hiding the
// screen never hides the whole scene.
eng::GameObject* kontrolaPocetniEkran::KorenEkrana() const {
    eng::GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
    // An object at the top of the scene is its own screen.
    return p && p->parent() ? p : gameObject();
}

void kontrolaPocetniEkran::OnCreate() {
    if (!PocetniEkran) PocetniEkran = KorenEkrana();
}

void kontrolaPocetniEkran::OnStart() { PrvoPojavljivanje(); }

// Runs at each switch-on, not just the first. Activating the screen by any route therefore also
// resets the application state and switches the camera, gallery and crop objects off.
void kontrolaPocetniEkran::OnEnable() {
    Paljenje_Pocetnog_Ekrana();
    if (AnimacijeNaslova::Anim) AnimacijeNaslova::Anim->Zavrsavaj_Animacije();
}

void kontrolaPocetniEkran::PrvoPojavljivanje() {
    if (prvo_pojavljivanje_gotovo_) return;
    // Set before the counting, so a second call in the same lifetime cannot count the start twice.
    prvo_pojavljivanje_gotovo_ = true;

    // A missing counter reads as 0, which makes the first start n = 1. The new value is stored
    // before the checks below use it.
    const int n = eng::Prefs::GetInt("broj_ulaza_u_app", 0) + 1;
    eng::Prefs::SetInt("broj_ulaza_u_app", n);

    // Equality, not >=: a refusal on start 3 is not followed by another request on start 4.
    if (n == 3) {
        eng::Log::Developer(eng::LogLevel::Error, "NOTIFICATIONS PERMISSION");
        const std::string dozvola = "android.permission.POST_NOTIFICATIONS";
        eng::DeviceServices& d = eng::Device::Get();
        if (!d.HasPermission(dozvola)) {
            eng::Log::Info("NOTIFICATIONS PERMISSION - REQUEST");
            d.RequestPermission(dozvola, [](eng::PermissionResult) {});  // the outcome changes nothing here
        }
    }

    // Here >= is needed, because the time test may fail on start 3 and pass on a later one. Only
    // the presence of "Rateovao" counts, not its value.
    if (n >= 3 && !eng::Prefs::HasKey("Rateovao") && CheckTimeAfterFirstStart()) {
        // Written before the dialog opens, so later starts find the key and skip the prompt
        // whatever the user answers.
        eng::Prefs::SetInt("Rateovao", 1);
        eng::Log::Info("kontrolaPocetniEkran: the rating prompt opens (start " + std::to_string(n) + ")");
        if (RateDijalog_1) RateDijalog_1->SetActive(true);
        else eng::Log::Error("kontrolaPocetniEkran: RateDijalog_1 is not set");
    }
}

void kontrolaPocetniEkran::OnUpdate() {
    if (eng::Input::KeyUp(eng::Key::Escape)) {
        eng::Log::Info("kontrolaPocetniEkran: back key, quitting");
        eng::Engine::Get().RequestQuit();
    }

    // A button reacts to a press and a release on the same object. The press only remembers the
    // button; the action waits for the release below.
    if (eng::Input::PrimaryDown()) {
        eng::RaycastHit hit = eng::Physics::RaycastMain(eng::Input::PrimaryPosition());
        if (hit && (hit.object == dugme_camera || hit.object == dugme_gallery || hit.object == dugme_more_apps))
            temp_transform = hit.object;
    }

    if (eng::Input::PrimaryUp()) {
        eng::RaycastHit hit = eng::Physics::RaycastMain(eng::Input::PrimaryPosition());
        // The null test on temp_transform covers a release before any button press was recorded,
        // and keeps an unset button pointer from matching in the comparisons below.
        if (!hit || hit.object != temp_transform || !temp_transform) return;
        if (temp_transform == dugme_camera) {
            Klik();
            ProveriPermisijuZaKameru();
        } else if (temp_transform == dugme_gallery) {
            Klik();
            ProveriPermisijuZaGaleriju();
        } else if (temp_transform == dugme_more_apps) {
            Klik();
            More_Apps();
        }
    }
}

// ------------------------------------------------------------------ switching

void kontrolaPocetniEkran::IskljuciPocetniEkran() {
    // The screen root is this controller's own object or its parent, so this switches off the
    // controller too. The methods that open a screen call it last.
    if (eng::GameObject* koren = KorenEkrana()) koren->SetActive(false);
}

// Returns everything to the start state, so methods that go on to another screen must call it
// first; called afterwards, it would switch their objects off again.
void kontrolaPocetniEkran::Paljenje_Pocetnog_Ekrana() {
    eng::Log::Info("kontrolaPocetniEkran -> PALJENJE POCETNOG EKRANA");
    if (PocetniEkran) PocetniEkran->SetActive(true);
    else if (eng::GameObject* koren = KorenEkrana()) koren->SetActive(true);
    Podesavanja::trenutnoStanjeAplikacije = StanjeAplikacije::UlazUAplikaciju;
    Ukljuci(objekti_koji_se_ukljucuju_za_kameru, false);
    Ukljuci(objekti_koji_se_ukljucuju_za_galeriju, false);
    Ukljuci(objekti_koji_se_ukljucuju_za_crop, false);
}

void kontrolaPocetniEkran::Pokreni_Kameru() {
    Podesavanja::trenutnoStanjeAplikacije = StanjeAplikacije::Kamera;
    Ukljuci(objekti_koji_se_ukljucuju_za_kameru, true);
    IskljuciPocetniEkran();
}

// The start screen stays on while the picture is being chosen; Izabrana_Slika is what hides it.
void kontrolaPocetniEkran::Pokreni_Galeriju() {
    Podesavanja::trenutnoStanjeAplikacije = StanjeAplikacije::SlikaIzGalerije;
    if (auto* hub = Hub("Pokreni_Galeriju")) hub->OdaberiSliku();
}

void kontrolaPocetniEkran::Izabrana_Slika(const std::string&) {
    Ukljuci(objekti_koji_se_ukljucuju_za_kameru, false);
    Ukljuci(objekti_koji_se_ukljucuju_za_galeriju, false);
    // Switched on after the other two lists are off, so an object listed for both crop and camera
    // ends up on.
    Ukljuci(objekti_koji_se_ukljucuju_za_crop, true);
    IskljuciPocetniEkran();
}

void kontrolaPocetniEkran::CropovanaSlika() {
    Ukljuci(objekti_koji_se_ukljucuju_za_galeriju, true);
    IskljuciPocetniEkran();
}

void kontrolaPocetniEkran::IzKamereUGaleriju() {
    // Set before the picker is requested, so the hub already knows that a camera-flow result is
    // awaited.
    if (auto* hub = Hub("IzKamereUGaleriju")) hub->treba_da_bira_sliku = true;
    Paljenje_Pocetnog_Ekrana();
    // Must follow Paljenje_Pocetnog_Ekrana, which sets the state to UlazUAplikaciju; this call
    // replaces it with SlikaIzGalerije. It also skips the 0.2 second wait and leaves
    // trenutni_prelaz unchanged.
    Pokreni_Galeriju();
}

void kontrolaPocetniEkran::IzGalerijeUKameru() {
    Paljenje_Pocetnog_Ekrana();
    Pokreni_Kameru();
}

// Izabrana_Slika does not set the application state, so it remains UlazUAplikaciju while the crop
// objects are shown.
void kontrolaPocetniEkran::Back_Iz_Galerije_Na_Crop() {
    Paljenje_Pocetnog_Ekrana();
    Izabrana_Slika("");
}

// Records the transition as coming from the start screen. IzGalerijeUKameru calls Pokreni_Kameru
// directly and so leaves the recorded transition alone.
void kontrolaPocetniEkran::UkljuciKameru(const std::string&) {
    Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_pocetnog_u_kameru;
    Pokreni_Kameru();
}

void kontrolaPocetniEkran::UkljuciGaleriju(const std::string&) {
    if (!isActiveAndEnabled()) {
        // The task needs an active screen; the grant step switches it on first.
        eng::Log::Error("kontrolaPocetniEkran: UkljuciGaleriju while the start screen is off");
        return;
    }
    // Two requests 0.1 seconds apart open the picker once, 0.2 seconds after the second.
    StartTask("Galerija", Galerija());  // a running one is stopped first
}

eng::Task kontrolaPocetniEkran::Galerija() {
    co_await eng::WaitSeconds{0.2f};
    // Set after the wait, so a task stopped early changes neither the transition nor the
    // application state.
    Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_pocetnog_u_intent;
    Pokreni_Galeriju();
}

void kontrolaPocetniEkran::More_Apps() {
    if (auto* hub = Hub("More_Apps")) hub->MoreApps();
}

bool kontrolaPocetniEkran::CheckTimeAfterFirstStart() { return Komunikacija::CheckTimeAfterFirstStart(); }

// ------------------------------------------------------------------ permissions

void kontrolaPocetniEkran::ProveriPermisijuZaKameru() {
    // Either flag skips the preliminary step. Even a stored grant does not open the camera
    // directly: the request still goes through the hub, and the camera opens when
    // DobioPermisijuZaKameru arrives.
    if (eng::Prefs::GetInt("predpermisija_za_kameru", 0) == 1 || eng::Prefs::GetInt("permisija_za_kameru_", 0) == 1) {
        ProsoPredPermisijuZaKameru("");
    } else if (auto* hub = Hub("ProveriPermisijuZaKameru")) {
        hub->TraziPredpermisijuZaKameru();
    }
}

void kontrolaPocetniEkran::ProsoPredPermisijuZaKameru(const std::string&) {
    // Stored before the system request, so refusing that request does not bring the preliminary
    // step back on the next tap.
    eng::Prefs::SetInt("predpermisija_za_kameru", 1);
    TraziPermisijuZaKameru();
}

void kontrolaPocetniEkran::TraziPermisijuZaKameru() {
    if (auto* hub = Hub("TraziPermisijuZaKameru")) hub->TraziPermisijuZaKameru();
}

void kontrolaPocetniEkran::DobioPermisijuZaKameru(const std::string&) {
    eng::Log::Info("kontrolaPocetniEkran -> DobioPermisijuZaKameru ");
    eng::Prefs::SetInt("permisija_za_kameru_", 1);
    UkljuciKameru("");
}

// A refusal leaves the start screen and the stored flags as they are, so the next tap on the
// camera button asks the hub again.
void kontrolaPocetniEkran::NijeDobioPermisijuZaKameru(const std::string&) {}

// Same path as for the camera but with its own two keys, so a camera grant does not shorten the
// gallery steps.
void kontrolaPocetniEkran::ProveriPermisijuZaGaleriju() {
    if (eng::Prefs::GetInt("predpermisija_za_galeriju", 0) == 1 ||
        eng::Prefs::GetInt("permisija_za_galeriju_", 0) == 1) {
        ProsoPredPermisijuZaGaleriju("");
    } else if (auto* hub = Hub("ProveriPermisijuZaGaleriju")) {
        hub->TraziPredpermisijuZaGaleriju();
    }
}

void kontrolaPocetniEkran::ProsoPredPermisijuZaGaleriju(const std::string&) {
    eng::Prefs::SetInt("predpermisija_za_galeriju", 1);
    TraziPermisijuZaGaleriju();
}

void kontrolaPocetniEkran::TraziPermisijuZaGaleriju() {
    if (auto* hub = Hub("TraziPermisijuZaGaleriju")) hub->TraziPermisijuZaGaleriju();
}

void kontrolaPocetniEkran::DobioPermisijuZaGaleriju(const std::string&) {
    eng::Log::Info("kontrolaPocetniEkran -> DobioPermisijuZaGaleriju ");
    eng::Prefs::SetInt("permisija_za_galeriju_", 1);
    // Unlike the camera path, this needs the controller active: otherwise UkljuciGaleriju logs an
    // error and drops the request, though the grant is already stored.
    UkljuciGaleriju("");
}

void kontrolaPocetniEkran::NijeDobioPermisijuZaGaleriju(const std::string&) {}
