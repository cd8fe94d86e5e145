/*
 * Fills the no-internet dialog's labels and carries out its two buttons. Enabling writes the texts
 * and registers a language listener, disabling removes it, and in between OnUpdate asks the shared
 * touch pattern for a released button and passes the request to MiscellaneousHelper.
 */
#include "settings/kontrola_no_internet_dijalog.h"

#include "core/miscellaneous_helper.h"
#include "platform/base/log.h"
#include "platform/device/device.h"
#include "platform/engine/renderers.h"
#include "settings/dugmici_dijaloga.h"
#include "settings/saglasnost.h"

namespace {
// A missing object or one without a TextLabel is skipped, so the other texts are still filled.
void Postavi(eng::GameObject* o, int n) {
    if (!o) return;
    if (auto* t = o->GetComponent<eng::TextLabel>()) t->text = Saglasnost::Tekst(n);
}
}  // namespace

void kontrolaNoInternetDijalogGDPR::OnEnable() {
    slusalac_ = Saglasnost::DodajSlusaocaJezika([this] { PopuniTekstove(); });
    PopuniTekstove();
}

// The listener captures this; removing it here keeps a language change from reaching a disabled
// dialog.
void kontrolaNoInternetDijalogGDPR::OnDisable() {
    Saglasnost::UkloniSlusaocaJezika(slusalac_);
    slusalac_ = 0;
}

void kontrolaNoInternetDijalogGDPR::PopuniTekstove() {
    Postavi(nointernetText, 7);
    Postavi(goonlineText, 8);
    Postavi(exitText, 9);
}

void kontrolaNoInternetDijalogGDPR::GoToSettings() { eng::Device::Get().OpenWiFiSettings("android.settings.WIFI_SETTINGS"); }

void kontrolaNoInternetDijalogGDPR::OnUpdate() {
    eng::GameObject* d =
        dijalog::DugmeZaAkciju(temp_transform, {dugme_go_online, dugme_exit}, "kontrolaNoInternetDijalogGDPR");
    if (d == dugme_go_online) {
        eng::Log::Info("GoOnlineButtonClicked");
        MiscellaneousHelper::OpenSettingsWifi();
    } else if (d == dugme_exit) {
        eng::Log::Info("ExitButtonClicked");
        MiscellaneousHelper::MoveAppToBackground("no internet");
    }
}
