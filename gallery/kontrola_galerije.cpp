// kontrolaGalerije: listing, entry, first show and save, page turns, the four buttons,
// back and home, and the re-listing on resume.
#include "gallery/kontrola_galerije.h"

#include <functional>
#include <memory>
#include <new>

#include "core/komunikacija.h"
#include "core/miscellaneous_helper.h"
#include "platform/base/log.h"
#include "platform/engine/animation.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/files/files.h"
#include "core/zvuci.h"
#include "ui/animacije_naslova.h"

namespace {

void GreskaReference(const char* clan, const char* korak) {
    eng::Log::Error(std::string("kontrolaGalerije: ") + clan + " is not set (" + korak + ")");
}

eng::Animator* AnimatorNa(eng::GameObject* o, const char* clan) {
    if (!o) return nullptr;
    auto* a = o->GetComponent<eng::Animator>();
    if (!a) eng::Log::Error(std::string("kontrolaGalerije: ") + clan + " has no Animator");
    return a;
}

// A picture with transparency would make the renderer keep a second, premultiplied copy
// of it (as large as the picture). The gallery's background is near black, so the picture
// is laid onto black here, in place, and is opaque from then on.
void NaTamnuPozadinu(eng::Image& slika) {
    uint8_t* p = slika.pixels.data();
    for (size_t i = 0, n = slika.pixels.size(); i + 3 < n; i += 4) {
        const unsigned a = p[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) p[i + c] = uint8_t((p[i + c] * a + 127) / 255);
        p[i + 3] = 255;
    }
}

float OdnosEkrana() {
    const int w = eng::Screen::width(), h = eng::Screen::height();
    return w > 0 ? float(h) / float(w) : 0.0f;
}

}  // namespace

kontrolaGalerije::kontrolaGalerije() {
    OnMessage("Shareuj_Sliku",
              std::function<void(const std::string&)>([this](const std::string& p) { Shareuj_Sliku(p); }));
    // The hub sends this when another application hands us a picture while the gallery is open.
    OnMessage("IdiNaHomeEkran", std::function<void()>([this] { IdiNaHomeEkran(); }));
}

std::string kontrolaGalerije::FolderSlika() {
    return eng::Files::PersistentDataPath() + Podesavanja::ime_foldera;
}

eng::GameObject* kontrolaGalerije::EkranGalerije() const {
    eng::GameObject* o = gameObject();
    if (!o) return nullptr;
    eng::GameObject* p = o->parent();
    // The scene's invisible root has no parent of its own: an object directly at the top
    // is its own screen.
    if (!p || !p->parent()) return o;
    return p;
}

std::string kontrolaGalerije::IzabranaSlika() const {
    if (trenutni_r_b_slike < 0 || trenutni_r_b_slike >= int32_t(fajlovi_.size())) return "";
    return fajlovi_[size_t(trenutni_r_b_slike)];
}

kontrolaGalerije::Uklapanje kontrolaGalerije::UklapanjeZaEkran(float r, AspecRatio klasa) {
    if (r > 1.8f && r < 2.0f) return {5, 4.99f, 1.805f};
    if (r >= 2.0f && r <= 2.056f) return {5, 5, 1.26f};
    if (r > 2.056f && r <= 2.138f) return {4.74f, 4.74f, 1.39f};
    if (r > 2.138f && r <= 2.194f) return {4.62f, 4.62f, 1.449f};
    if (r > 2.194f && r <= 2.278f) return {4.51f, 4.51f, 1.515f};
    if (r > 2.278f) return {4.29f, 4.29f, 1.62f};
    switch (klasa) {
        case AspecRatio::_9_16: return {5.65f, 5.65f, 1.48f};
        case AspecRatio::_9_15: return {6, 6, 1.295f};
        default: return {6.25f, 6.25f, 1.17f};  // _10_16, _10_15, _3_4
    }
}

// ------------------------------------------------------------------ listing

void kontrolaGalerije::Osvezi_Listu_Slika() {
    // One directory read; the platform returns the names sorted, and with the stamped
    // names of the capture that is oldest first, so the last entry is the newest.
    // The mark is looked for in the file's name only: a data folder whose own path holds
    // it must not make every file a picture.
    std::vector<std::string> svi = eng::Files::ListFiles(FolderSlika());
    fajlovi_.clear();
    fajlovi_.reserve(svi.size());
    for (std::string& put : svi)
        if (eng::Files::FileName(put).find("Photo0") != std::string::npos) fajlovi_.push_back(std::move(put));
}

// ------------------------------------------------------------------ entry

void kontrolaGalerije::OnEnable() {
    eng::Log::Info("OnEnableKontrolaGalerije");
    eng::Resources::UnloadUnusedAssets();
    Podesavanja::trenutnoStanjeAplikacije = StanjeAplikacije::ShareGalerija;

    if (Podesavanja::myUlazUGaleriju == UlazUGaleriju::ulazIzGalerijeUredjaja)
        UkljuciObjekte(objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja, false,
                       "objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja");
    else
        UkljuciObjekte(objekti_koji_treba_da_se_ukljuce_ulaz_iz_kamere, false,
                       "objekti_koji_treba_da_se_ukljuce_ulaz_iz_kamere");

    const std::string folder = FolderSlika();
    if (eng::Files::DirExists(folder)) {
        Osvezi_Listu_Slika();
    } else {
        eng::Status st = eng::Files::CreateDir(folder);
        if (!st) eng::Log::Error("kontrolaGalerije: cannot create " + folder + ": " + st.error());
    }

    StopTask("PrikazSlike");
    StartTask("PrikazSlike", PrikazSlike());

    if (Komunikacija::Sistem) Komunikacija::Sistem->UgasiLoader();
    else eng::Log::Error("kontrolaGalerije: there is no hub (UgasiLoader)");

    AnimacijaNaslova();

    if (Komunikacija::Sistem) Komunikacija::Sistem->ProveriZadnjuSliku();
    else eng::Log::Error("kontrolaGalerije: there is no hub (ProveriZadnjuSliku)");
}

void kontrolaGalerije::OnDisable() {
    // Leaving during a page turn (the back key): the turn's end is done at once so the
    // next entry starts from a resting picture.
    if (animacija_ukljucena) ZavrsiOkretanje();
}

eng::Task kontrolaGalerije::PrikazSlike() {
    co_await eng::WaitEndOfFrame{};
    eng::Log::Info("-------sacekao je jedan frejm kontrola galerije");
    // A capture enters on its own picture; otherwise the newest that can be shown.
    int32_t pocetna = int32_t(fajlovi_.size()) - 1;
    if (!Podesavanja::slika_za_ulaz_u_galeriju.empty()) {
        for (size_t i = 0; i < fajlovi_.size(); ++i)
            if (fajlovi_[i] == Podesavanja::slika_za_ulaz_u_galeriju) pocetna = int32_t(i);
        Podesavanja::slika_za_ulaz_u_galeriju.clear();
    }
    trenutni_r_b_slike = pocetna;
    if (!fajlovi_.empty()) {
        const int32_t prikazana = PrikaziPrvuMogucu(pocetna, -1, mat_slike);
        if (prikazana >= 0) trenutni_r_b_slike = prikazana;
    }
    co_await eng::WaitSeconds{0.1f};
    StopTask("Zapamti");
    StartTask("Zapamti", Zapamti());
}

eng::Task kontrolaGalerije::Zapamti() {
    co_await eng::WaitSeconds{0.1f};
    Zapamti_Sliku();
}

std::string kontrolaGalerije::PrikazanaSlika() const {
    // Only a picture that is also the selection is on display: a resting gallery shows
    // its selection, and the album, the share and the thumbnail must agree with the eye.
    // During a page turn the selection is the incoming picture, which turns only once it
    // could be shown.
    const std::string izabrana = IzabranaSlika();
    return animacija_ukljucena || prikazana_ == izabrana ? izabrana : std::string();
}

void kontrolaGalerije::Zapamti_Sliku() {
    eng::Log::Info("Zapamti sliku");
    const std::string put = PrikazanaSlika();
    if (put.empty()) return;  // nothing on display, nothing to put into the device gallery
    if (!eng::Files::FileExists(put)) {
        eng::Log::Warning("kontrolaGalerije: " + put + " is gone; not put into the device gallery");
        return;
    }
    // The device gallery's newest picture (the gallery button's thumbnail) follows the copy.
    MiscellaneousHelper::OsveziGaleriju(put, "Velmora");
}

void kontrolaGalerije::Shareuj_Sliku(const std::string& paket_kojim_se_share_uje) {
    eng::Log::Info("Share-uj sliku uz pomoc : " + paket_kojim_se_share_uje);
    const std::string put = PrikazanaSlika();
    if (put.empty()) {
        eng::Log::Warning("kontrolaGalerije: no picture to share");
        return;
    }
    MiscellaneousHelper::Share_Image(put, paket_kojim_se_share_uje);
}

// ------------------------------------------------------------------ showing

void kontrolaGalerije::Prikazi_Sliku(const std::string& put, const eng::MaterialPtr& mat_slike_) {
    PrikaziSliku(put, mat_slike_);
}

bool kontrolaGalerije::PrikaziSliku(const std::string& put, const eng::MaterialPtr& mat_slike_) {
    eng::Log::Info("Prikazuje : " + put);
    if (!eng::Files::FileExists(put)) return false;
    eng::Log::Info("Postoji fajl kontrola galerije -> cita fajl");
    if (!mat_slike_) {
        GreskaReference("mat_slike", "Prikazi_Sliku");
        return false;
    }
    auto bajtovi = eng::Files::ReadAll(put);
    if (!bajtovi) {
        eng::Log::Error("kontrolaGalerije: cannot read " + put + ": " + bajtovi.error());
        return false;
    }
    // A new texture per picture; decoding gives it the picture's size. The old one goes
    // when nothing shows it any more.
    std::shared_ptr<eng::Texture> tekstura;
    try {
        tekstura = std::make_shared<eng::Texture>(2, 2);
        tekstura->name = eng::Files::FileName(put);
        tekstura->wrap = eng::WrapMode::Mirror;
        eng::Status st = tekstura->LoadImage(bajtovi.value());
        if (!st) {
            eng::Log::Error("kontrolaGalerije: cannot show " + put + ": " + st.error());
            return false;
        }
        NaTamnuPozadinu(tekstura->image);
        tekstura->opaqueHint = true;
    } catch (const std::bad_alloc&) {
        eng::Log::Error("kontrolaGalerije: cannot show " + put + ": out of memory for a picture of this size");
        return false;
    }

    if (Slika_Sve) {
        const eng::Vec3 k = Podesavanja::skala_slike_koef;
        const Uklapanje u = UklapanjeZaEkran(OdnosEkrana(), Podesavanja::myAspectRatio);
        Slika_Sve->localScale = {k.x * u.sx, k.y * u.sy, 0.1f};
        Slika_Sve->localPosition = {0, u.y, 0};
    } else {
        GreskaReference("Slika_Sve", "Prikazi_Sliku");
    }
    if (Parent_slike_za_rezoluciju_10_16_i_uze) Parent_slike_za_rezoluciju_10_16_i_uze->SetActive(true);
    else GreskaReference("Parent_slike_za_rezoluciju_10_16_i_uze", "Prikazi_Sliku");
    mat_slike_->mainTexture = std::move(tekstura);
    if (mat_slike_ == mat_slike) prikazana_ = put;
    return true;
}

// ------------------------------------------------------------------ paging

void kontrolaGalerije::Sledeca_slika(int plus_minus) {
    if (fajlovi_.empty()) return;
    // A turn still running is brought to its end first, so its picture is the one that
    // slides out.
    if (animacija_ukljucena) {
        StopTask("Animacije_Slika_Levo_Desno");
        ZavrsiOkretanje();
    }
    // Pictures that cannot be shown are passed over: the page turns to the next one that
    // can. When none other can, nothing turns and the selection stays on display.
    const int32_t sledeca = PrikaziPrvuMogucu(trenutni_r_b_slike + plus_minus, plus_minus, mat_slike_pom);
    if (sledeca < 0 || sledeca == trenutni_r_b_slike) return;
    trenutni_r_b_slike = sledeca;

    StartTask("Animacije_Slika_Levo_Desno", Animacije_Slika_Levo_Desno(plus_minus));
}

int32_t kontrolaGalerije::PrikaziPrvuMogucu(int32_t od, int korak, const eng::MaterialPtr& mat) {
    const int32_t n = int32_t(fajlovi_.size());
    if (n == 0) return -1;
    auto omotaj = [n](int32_t i) { return ((i % n) + n) % n; };
    const int32_t pocetak = omotaj(od);
    // The picture on display now is where a page turn came from; reaching it again ends the
    // search.
    const std::string sada = prikazana_;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = omotaj(pocetak + k * korak);
        if (mat == mat_slike_pom && fajlovi_[size_t(i)] == sada && !sada.empty()) return i;
        if (PrikaziSliku(fajlovi_[size_t(i)], mat)) return i;
        eng::Log::Warning("kontrolaGalerije: " + fajlovi_[size_t(i)] + " cannot be shown; passed over");
    }
    return -1;
}

eng::Task kontrolaGalerije::Animacije_Slika_Levo_Desno(int plus_minus) {
    animacija_ukljucena = true;
    eng::Animator* vidljiva = AnimatorNa(Slika_Sve, "Slika_Sve");
    eng::Animator* dolazna = AnimatorNa(Slika_Sve_pom, "Slika_Sve_pom");
    // The incoming picture takes the visible one's fit, so both are the same size.
    if (Slika_Sve && Slika_Sve_pom) Slika_Sve_pom->localScale = Slika_Sve->localScale;
    if (plus_minus == 1) {
        if (vidljiva) vidljiva->Play("slika_na_levo");
        if (dolazna) dolazna->Play("slika_s_desna");
    } else {
        if (vidljiva) vidljiva->Play("slika_na_desno");
        if (dolazna) dolazna->Play("slika_s_leva");
    }

    co_await eng::WaitSeconds{kTrajanjeOkretanja};

    ZavrsiOkretanje();
}

void kontrolaGalerije::ZavrsiOkretanje() {
    eng::Animator* vidljiva = AnimatorNa(Slika_Sve, "Slika_Sve");
    eng::Animator* dolazna = AnimatorNa(Slika_Sve_pom, "Slika_Sve_pom");
    if (mat_slike && mat_slike_pom) {
        mat_slike->mainTexture = mat_slike_pom->mainTexture;
        prikazana_ = IzabranaSlika();
    }
    // The incoming clip's last pose is where the visible picture rests.
    if (dolazna && dolazna->IsPlaying()) {
        const std::string klip = dolazna->current();
        dolazna->Sample(klip, kTrajanjeOkretanja);
    }
    if (vidljiva) vidljiva->Stop();
    if (dolazna) dolazna->Stop();
    if (Slika_Sve && Slika_Sve_pom) Slika_Sve->SetWorldPosition(Slika_Sve_pom->worldPosition());
    if (Slika_Sve_pom) Slika_Sve_pom->localPosition = kParkiranaPozicija;
    eng::Resources::UnloadUnusedAssets();
    animacija_ukljucena = false;
}

// ------------------------------------------------------------------ buttons

void kontrolaGalerije::OnUpdate() {
    if (eng::Input::KeyUp(eng::Key::Escape)) {
        IskljuciGaleriju();
        return;
    }
    const eng::Camera* kamera = eng::Camera::Main();
    if (eng::Input::PrimaryDown()) {
        eng::RaycastHit hit = eng::Physics::Raycast(kamera, eng::Input::PrimaryPosition());
        eng::GameObject* o = hit.object;
        if (o && (o == dugme_sledeca_slika || o == dugme_prethodna_slika || o == dugme_back || o == dugme_home))
            temp_transform = o;
    }
    if (!eng::Input::PrimaryUp()) return;
    eng::RaycastHit hit = eng::Physics::Raycast(kamera, eng::Input::PrimaryPosition());
    if (!hit.object || hit.object != temp_transform || animacija_ukljucena) return;
    const size_t broj = fajlovi_.size();
    if (temp_transform == dugme_sledeca_slika) {
        if (broj >= 2) Sledeca_slika(1);
    } else if (temp_transform == dugme_prethodna_slika) {
        if (broj >= 2) Sledeca_slika(-1);
    } else if (temp_transform == dugme_back) {
        if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
        IskljuciGaleriju();
    } else if (temp_transform == dugme_home) {
        if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_pocetni;
        IdiNaHomeEkran();
    }
}

// ------------------------------------------------------------------ leaving

void kontrolaGalerije::UkljuciObjekte(const std::vector<eng::GameObject*>& objekti, bool ukljuci,
                                      const char* clan) {
    for (eng::GameObject* o : objekti) {
        if (o) o->SetActive(ukljuci);
        else eng::Log::Error(std::string("kontrolaGalerije: an entry of ") + clan + " is not set");
    }
}

void kontrolaGalerije::IskljuciGaleriju() {
    eng::GameObject* kontroler = nullptr;
    if (Podesavanja::myUlazUGaleriju == UlazUGaleriju::ulazIzGalerijeUredjaja) {
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_kameru_za_sliku;
        Podesavanja::trenutnoStanjeAplikacije = StanjeAplikacije::SlikaIzGalerije;
        UkljuciObjekte(objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja, true,
                       "objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja");
        kontroler = kontrolerKamereZaSlikuIzGalerije;
        if (!kontroler) GreskaReference("kontrolerKamereZaSlikuIzGalerije", "IskljuciGaleriju");
    } else {
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_kameru;
        Podesavanja::trenutnoStanjeAplikacije = StanjeAplikacije::Kamera;
        UkljuciObjekte(objekti_koji_treba_da_se_ukljuce_ulaz_iz_kamere, true,
                       "objekti_koji_treba_da_se_ukljuce_ulaz_iz_kamere");
        kontroler = kontrolerKamere;
        if (!kontroler) GreskaReference("kontrolerKamere", "IskljuciGaleriju");
    }
    if (kontroler) kontroler->SendMessage("PovratakIzGalerije");
    if (eng::GameObject* ekran = EkranGalerije()) ekran->SetActive(false);
}

void kontrolaGalerije::IdiNaHomeEkran() {
    if (PocetniEkran) PocetniEkran->SetActive(true);
    else GreskaReference("PocetniEkran", "IdiNaHomeEkran");
    if (eng::GameObject* ekran = EkranGalerije()) ekran->SetActive(false);
}

// ------------------------------------------------------------------ title and resume

void kontrolaGalerije::AnimacijaNaslova() {
    const auto prelaz = Podesavanja::trenutni_prelaz;
    AnimacijeNaslova* anim = AnimacijeNaslova::Anim;
    if (prelaz == Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_share ||
        prelaz == Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_share) {
        if (Za_Animaciju_Naslova) Za_Animaciju_Naslova->SetActive(false);
        if (anim) {
            anim->Zavrsavaj_Animacije();
            anim->Animiraj_Naslov(prelaz == Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_share
                                      ? AnimacijeNaslova::NaslovCamera
                                      : AnimacijeNaslova::NaslovPhoto,
                                  AnimacijeNaslova::Na_Levo);
            anim->Animiraj_Naslov(AnimacijeNaslova::NaslovGallery, AnimacijeNaslova::S_Desna);
        } else {
            eng::Log::Error("kontrolaGalerije: there is no title animator");
        }
        StartTask("CekajKrajAnimacije", CekajKrajAnimacije());
    } else {
        if (anim) anim->Zavrsavaj_Animacije();
        if (Za_Animaciju_Naslova) Za_Animaciju_Naslova->SetActive(true);
    }
}

eng::Task kontrolaGalerije::CekajKrajAnimacije() {
    co_await eng::WaitSeconds{kTrajanjeNaslova};
    if (Za_Animaciju_Naslova) Za_Animaciju_Naslova->SetActive(true);
    if (AnimacijeNaslova::Anim) AnimacijeNaslova::Anim->Zavrsavaj_Animacije();
}

void kontrolaGalerije::OnPause(bool paused) {
    if (paused) {
        eng::Log::Info("kontrolaGalerije: in the background");
        return;
    }
    // Back from a share sheet (or anything else): the newest picture is shown and
    // selected, so the next share sends what is on display.
    if (animacija_ukljucena) {
        StopTask("Animacije_Slika_Levo_Desno");
        ZavrsiOkretanje();
    }
    Osvezi_Listu_Slika();
    trenutni_r_b_slike = int32_t(fajlovi_.size()) - 1;
    if (!fajlovi_.empty()) {
        const int32_t prikazana = PrikaziPrvuMogucu(trenutni_r_b_slike, -1, mat_slike);
        if (prikazana >= 0) trenutni_r_b_slike = prikazana;
    }
}
