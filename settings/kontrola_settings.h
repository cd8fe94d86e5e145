// kontrolaSettings: the settings screen, an overlay opened from the live camera screen or
// from the still-image screen. Opening hides exactly the opening screen's objects and
// closing shows exactly them again and tells that screen's controller
// ("PovratakIzGalerije"). Entries: back, picture credits, send feedback, rate, more apps,
// sound on/off, caller-ID settings, two like-us entries and manage consent; the hub's
// outward operations do the work. Touches: a press remembers the entry, a release on the
// same entry acts.
#pragma once

#include <vector>

#include "core/podesavanja.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"

class kontrolaSettings : public eng::Component {
public:
    // The two layout variants of the entry list; SettingsiOS is the one shown.
    eng::GameObject* SettingsAndroid = nullptr;
    eng::GameObject* SettingsiOS = nullptr;
    eng::GameObject* ManageConsentButton = nullptr;
    eng::GameObject* temp_transform = nullptr;  // the entry under the last press

    std::vector<eng::GameObject*> objekti_koji_treba_da_se_ukljuce_ulaz_iz_kamere;
    std::vector<eng::GameObject*> objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja;
    eng::GameObject* kontrolerKamere = nullptr;
    eng::GameObject* kontrolerKamereZaSlikuIzGalerije = nullptr;

    eng::GameObject* icon_sound_on = nullptr;
    eng::GameObject* icon_sound_off = nullptr;
    eng::GameObject* icon_sound_on_Android = nullptr;
    eng::GameObject* icon_sound_off_Android = nullptr;

    eng::GameObject* dugme_back = nullptr;
    eng::GameObject* dugme_counter_timer = nullptr;
    eng::GameObject* dugme_send_feedback = nullptr;
    eng::GameObject* dugme_rate_this_app = nullptr;
    eng::GameObject* dugme_more_apps = nullptr;
    eng::GameObject* dugme_sound = nullptr;
    eng::GameObject* dugme_calldorado_settings = nullptr;
    eng::GameObject* dugme_like_us_on_fb = nullptr;
    eng::GameObject* dugme_like_us_on_fb_2 = nullptr;
    eng::GameObject* dugme_send_feedback_Android = nullptr;
    eng::GameObject* dugme_rate_this_app_Android = nullptr;
    eng::GameObject* dugme_more_apps_Android = nullptr;
    eng::GameObject* dugme_sound_Android = nullptr;

    eng::GameObject* Dijalog_Timer = nullptr;  // the picture-credits dialog

    // Name of the child (path under this object) that holds the entries.
    static constexpr const char* kGrupaDugmica = "SettingsiOS/Dugmici";
    // Local y of this object on screens of ratio 2.0 and more.
    static constexpr float kVisokEkranY = -0.541872f;

    // Opens the settings screen `settings` (its root) from the live camera
    // (ulazIzSlikanjaKamere) or from the still-image screen (ulazIzGalerijeUredjaja): the
    // return state, the transition and the switch-on, in that order. False (and a log
    // line) when `settings` is missing.
    static bool Otvori(eng::GameObject* settings, UlazUGaleriju ulaz);

    void OnCreate() override;  // registers with the hub
    void OnEnable() override;  // the opening steps
    void OnUpdate() override;

    void IskljuciSettings();
    void SoundOn();
    void SoundOff();
    void ToggleSound();
    void CheckSound();
    void Counter_Timer();
    void Send_FeedBack();
    void Rate();
    void More_Apps();
    void CalldoradoSettings();
    void LikeUsOnFacebook();
    void ManageConsent();

private:
    void UrediDugmeZaSaglasnost();
    // Built places of the consent, rate, more-apps, sound and second like-us entries.
    eng::Vec3 izvorna_mesta_[5];
};
