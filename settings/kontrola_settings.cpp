/*
 * Runs the settings screen as an overlay over one of two camera screens. Otvori records where the
 * user came from and switches the screen on; OnEnable then hides that screen's objects, arranges
 * the entries and sets the sound icons. While it is open, OnUpdate turns the back key or a
 * released button into one call, several of which end in the hub, Komunikacija::Sistem.
 * IskljuciSettings reads the recorded origin again to bring back the right objects, so
 * Podesavanja::myUlazUSettings must not change while the screen is open.
 */
#include "settings/kontrola_settings.h"

#include "core/komunikacija.h"
#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/prefs/prefs.h"
#include "settings/dugmici_dijaloga.h"
#include "settings/saglasnost.h"
#include "core/zvuci.h"

namespace {

void Prikazi(eng::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

void Klik() {
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
}

// Does nothing when either entry is missing, so the entry below a missing one keeps its built
// place.
void Prenesi(eng::GameObject* u, const eng::GameObject* iz) {
    if (u && iz) u->localPosition = iz->localPosition;
}

// Logs the step that found no hub and returns null; callers test the result and drop the request.
Komunikacija* Hub(const char* korak) {
    if (!Komunikacija::Sistem) eng::Log::Error(std::string("kontrolaSettings: no hub (") + korak + ")");
    return Komunikacija::Sistem;
}

}  // namespace

bool kontrolaSettings::Otvori(eng::GameObject* settings, UlazUGaleriju ulaz) {
    if (!settings) {
        eng::Log::Error("kontrolaSettings: there is no settings screen to open");
        return false;
    }
    // Must be set before SetActive: OnEnable reads it to choose which objects to hide, and an old
    // value would hide the other screen's.
    Podesavanja::myUlazUSettings = ulaz;
    Podesavanja::trenutni_prelaz = ulaz == UlazUGaleriju::ulazIzSlikanjaKamere
                                       ? Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_settings
                                       : Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_settings;
    settings->SetActive(true);
    return true;
}

void kontrolaSettings::OnCreate() {
    if (Komunikacija::Sistem) Komunikacija::Sistem->KontrolaSettings = gameObject();
    // The places as built: the gap is closed from these on every opening, so repeated
    // openings never move the entries further.
    eng::GameObject* const mesta[5] = {ManageConsentButton, dugme_rate_this_app, dugme_more_apps, dugme_sound,
                                       dugme_like_us_on_fb_2};
    // A missing entry gets a default position as a filler; UrediDugmeZaSaglasnost skips missing
    // entries when it restores the places.
    for (int i = 0; i < 5; ++i) izvorna_mesta_[i] = mesta[i] ? mesta[i]->localPosition : eng::Vec3{};
}

void kontrolaSettings::OnEnable() {
    Prikazi(SettingsAndroid, false);
    Prikazi(SettingsiOS, true);
    if (eng::GameObject* grupa = gameObject()->Find(kGrupaDugmica)) grupa->localPosition = {0, 2.165f, 0};

    UrediDugmeZaSaglasnost();

    if (eng::Engine::Exists()) {
        const eng::Engine& e = eng::Engine::Get();
        // The casts keep the fraction: 2400 by 1080 gives 2.22 and moves the screen, 1920 by 1080
        // gives 1.78 and leaves y as it is. A ratio of 1.9 passes the first test but not the
        // second, so 2.0 is the real limit.
        const float r = float(e.screenHeight()) / float(e.screenWidth());
        if (r > 1.8f && r >= 2.0f) gameObject()->localPosition.y = kVisokEkranY;
    }

    Podesavanja::trenutnoStanjeAplikacije = StanjeAplikacije::Settings;
    const auto& skrij = Podesavanja::myUlazUSettings == UlazUGaleriju::ulazIzSlikanjaKamere
                            ? objekti_koji_treba_da_se_ukljuce_ulaz_iz_kamere
                            : objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja;
    // The lists are named for what closing switches on; here the same objects are switched off.
    for (eng::GameObject* o : skrij) Prikazi(o, false);
    // Refreshes the icons on each opening, so they show the current flag even if it changed while
    // the screen was closed.
    CheckSound();
}

// The consent entry is shown only when there is a form to show and the remote
// configuration asks for it; otherwise the entries below it move up one place each.
void kontrolaSettings::UrediDugmeZaSaglasnost() {
    eng::GameObject* const mesta[5] = {ManageConsentButton, dugme_rate_this_app, dugme_more_apps, dugme_sound,
                                       dugme_like_us_on_fb_2};
    // Undoes the shift of an earlier opening first, so the entries also return to their built
    // places when the consent entry is shown again.
    for (int i = 0; i < 5; ++i)
        if (mesta[i]) mesta[i]->localPosition = izvorna_mesta_[i];
    if (Saglasnost::IsFormAvailable() && Podesavanja::userFromGDPRcountries) {
        Prikazi(ManageConsentButton, true);
        return;
    }
    Prikazi(ManageConsentButton, false);
    // Each place is read before it is overwritten.
    Prenesi(dugme_like_us_on_fb_2, dugme_sound);
    // With built places P0 to P4 from consent to second like-us, the result is rate at P0, more
    // apps at P1, sound at P2 and like-us at P3. Moving rate first would instead pass P0 down to
    // all of them.
    Prenesi(dugme_sound, dugme_more_apps);
    Prenesi(dugme_more_apps, dugme_rate_this_app);
    Prenesi(dugme_rate_this_app, ManageConsentButton);
}

// Mirrors the opening. The application state is set and the screen's objects are shown before the
// controller gets its message, so it reacts with its screen already in place.
void kontrolaSettings::IskljuciSettings() {
    if (Podesavanja::myUlazUSettings == UlazUGaleriju::ulazIzGalerijeUredjaja) {
        Podesavanja::trenutnoStanjeAplikacije = StanjeAplikacije::SlikaIzGalerije;
        for (eng::GameObject* o : objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja) Prikazi(o, true);
        if (kontrolerKamereZaSlikuIzGalerije) kontrolerKamereZaSlikuIzGalerije->SendMessage("PovratakIzGalerije");
    } else {
        Podesavanja::trenutnoStanjeAplikacije = StanjeAplikacije::Kamera;
        for (eng::GameObject* o : objekti_koji_treba_da_se_ukljuce_ulaz_iz_kamere) Prikazi(o, true);
        if (kontrolerKamere) kontrolerKamere->SendMessage("PovratakIzGalerije");
    }
    // With a parent, only the parent is switched off and this object's own active flag is left
    // alone, so switching the parent on is enough to bring settings back.
    eng::GameObject* roditelj = gameObject()->parent();
    if (roditelj) roditelj->SetActive(false);
    else gameObject()->SetActive(false);  // directly at the top of the scene
}

// SoundOn and SoundOff only save the preference and set the flag; the volume and the icons are
// brought in line by ToggleSound.
void kontrolaSettings::SoundOn() {
    eng::Prefs::SetInt("sound_on", 1);
    Podesavanja::sound_on = true;
}

void kontrolaSettings::SoundOff() {
    eng::Prefs::SetInt("sound_on", 0);
    Podesavanja::sound_on = false;
}

void kontrolaSettings::ToggleSound() {
    if (Podesavanja::sound_on) SoundOff();
    else SoundOn();
    // Read after the flip, so the volume follows the new state: off to on gives 1, on to off gives
    // 0.
    eng::Audio::SetMasterVolume(Podesavanja::sound_on ? 1.0f : 0.0f);
    CheckSound();
}

// Sets the icons of both layout variants from the one flag, so it does not matter which variant is
// shown.
void kontrolaSettings::CheckSound() {
    const bool on = Podesavanja::sound_on;
    Prikazi(icon_sound_on, on);
    Prikazi(icon_sound_on_Android, on);
    Prikazi(icon_sound_off, !on);
    Prikazi(icon_sound_off_Android, !on);
}

// Despite its name it starts no timer; it opens the credits dialog, which then holds back touches
// and the back key in OnUpdate.
void kontrolaSettings::Counter_Timer() {
    if (Dijalog_Timer) Dijalog_Timer->SetActive(true);
    else eng::Log::Error("kontrolaSettings: Dijalog_Timer is not set");
}

void kontrolaSettings::Send_FeedBack() {
    if (auto* h = Hub("Send_FeedBack")) h->MailTo();
}

// The preference is written before the hub is looked up, so it stays set even when there is no hub
// to open the page.
void kontrolaSettings::Rate() {
    // Someone who rated from here is never asked again by the automatic prompt.
    eng::Prefs::SetInt("Rateovao", 1);
    if (auto* h = Hub("Rate")) h->Rate();
}

void kontrolaSettings::More_Apps() {
    if (auto* h = Hub("More_Apps")) h->MoreApps();
}

void kontrolaSettings::CalldoradoSettings() {
    if (auto* h = Hub("CalldoradoSettings")) h->CalldoradoSettings();
}

void kontrolaSettings::LikeUsOnFacebook() {
    if (auto* h = Hub("LikeUsOnFacebook")) h->LikeUsOnFacebook();
}

void kontrolaSettings::ManageConsent() { Saglasnost::ShowFormFromSettings(); }

void kontrolaSettings::OnUpdate() {
    // The back key closes settings, but not from under the credits dialog or the consent form.
    if (eng::Input::KeyUp(eng::Key::Escape) && !(Dijalog_Timer && Dijalog_Timer->activeInHierarchy()) &&
        !Saglasnost::ekranOtvoren) {
        // Returns right after closing, so a touch in the same frame cannot also trigger an entry.
        IskljuciSettings();
        return;
    }
    // While the credits dialog is open it takes the touches.
    if (Dijalog_Timer && Dijalog_Timer->activeInHierarchy()) return;
    eng::GameObject* d = dijalog::DugmeZaAkciju(
        temp_transform,
        {dugme_back, dugme_counter_timer, dugme_send_feedback, dugme_rate_this_app, dugme_more_apps, dugme_sound,
         dugme_calldorado_settings, dugme_like_us_on_fb, dugme_like_us_on_fb_2, dugme_send_feedback_Android,
         dugme_rate_this_app_Android, dugme_more_apps_Android, dugme_sound_Android, ManageConsentButton},
        "kontrolaSettings");
    // From here d is not null, so a button that was never set cannot match in the comparisons
    // below.
    if (!d) return;
    auto log = [](const char* ime) { eng::Log::Info(std::string("<color=yellow>Settings:</color> ") + ime); };
    if (d == dugme_back) {
        log("dugme_back");
        Klik();
        IskljuciSettings();
    } else if (d == dugme_counter_timer) {
        log("dugme_counter_timer");
        Klik();
        Counter_Timer();
    } else if (d == dugme_send_feedback || d == dugme_send_feedback_Android) {
        log("dugme_send_feedback");
        Klik();
        Send_FeedBack();
    } else if (d == dugme_rate_this_app || d == dugme_rate_this_app_Android) {
        log("dugme_rate_this_app");
        Klik();
        Rate();
    } else if (d == dugme_more_apps || d == dugme_more_apps_Android) {
        log("dugme_more_apps");
        Klik();
        More_Apps();
    } else if (d == dugme_sound || d == dugme_sound_Android) {
        log("dugme_sound");
        ToggleSound();
        Klik();  // heard only when sound is now on
    } else if (d == dugme_calldorado_settings) {
        log("dugme_calldorado_settings");
        Klik();
        CalldoradoSettings();
    } else if (d == dugme_like_us_on_fb || d == dugme_like_us_on_fb_2) {
        log("dugme_like_us_on_fb");
        Klik();
        LikeUsOnFacebook();
    } else if (d == ManageConsentButton) {
        ManageConsent();
    }
}
