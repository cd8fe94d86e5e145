// Podesavanja: the application's shared state. One component on a long-lived object; its
// start-up step (OnCreate) sets the frame-rate target, loads the three on/off settings,
// sets the master volume and classifies the screen shape. Everything else is static
// members that the screens read and write by name; one thread, no locking.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/base/math.h"
#include "platform/engine/object.h"

// Which screen is active (a record only; no decision depends on it).
enum class StanjeAplikacije : int32_t {
    UlazUAplikaciju = 0,
    Kamera = 1,
    SlikaIzGalerije = 2,
    ShareGalerija = 3,
    Settings = 4,
};

// Screen-shape class by r = height / width.
enum class AspecRatio : int32_t {
    _9_16 = 0,   // r > 1.71
    _9_15 = 1,   // 1.61 < r <= 1.71
    _10_16 = 2,  // 1.51 < r <= 1.61
    _10_15 = 3,  // 1.41 < r <= 1.51
    _3_4 = 4,    // r <= 1.41
};

// From which screen the gallery or the settings screen was entered.
enum class UlazUGaleriju : int32_t {
    ulazIzSlikanjaKamere = 0,
    ulazIzGalerijeUredjaja = 1,
};

// The last screen-to-screen transition.
enum class Prelazi_Iz_Ekrana_U_Ekran : int32_t {
    iz_pocetnog_u_kameru = 0,
    iz_kamere_u_pocetni = 1,
    iz_pocetnog_u_intent = 2,
    iz_intenta_u_pocetni = 3,
    iz_kamere_u_intent = 4,
    iz_intenta_u_kameru = 5,
    iz_intenta_u_crop = 6,
    iz_cropa_u_intent = 7,
    iz_cropa_u_kameru_za_sliku = 8,
    iz_kamere_za_sliku_u_crop = 9,
    iz_kamere_za_sliku_u_share = 10,
    iz_share_a_u_kameru_za_sliku = 11,
    iz_kamere_u_share = 12,
    iz_share_a_u_kameru = 13,
    iz_kamere_za_sliku_u_kameru = 14,
    iz_kamere_za_sliku_u_settings = 15,
    iz_settings_a_u_kameru_za_sliku = 16,
    iz_kamere_u_settings = 17,
    iz_settingsa_u_kameru = 18,
    iz_share_a_u_pocetni = 19,
};

// First-row share button kinds (the package of each kind is in share/).
enum class Vrsta_Dugmeta_Prvi_Red : int32_t {
    Save = 0, Instagram = 1, Facebook = 2, Twitter = 3, Weibo = 4, Wechat = 5, VK = 6, OK = 7,
    DefaultShare = 8, none = 9,
};

// Second-row share button kinds; the value is also the candidate's place in the test order.
enum class Vrsta_Dugmeta_Drugi_red : int32_t {
    ima_facebook_mess = 0, ima_viber = 1, ima_dropbox = 2, ima_skype = 3, ima_gtalk = 4,
    ima_whatsapp = 5, ima_gappsplus = 6, ima_tumblr = 7, ima_line = 8, ima_tencent = 9,
    ima_gappsmessenger = 10, ima_kakaotalk = 11, ima_kik = 12, ima_snapchat = 13,
    ima_lineconference = 14, ima_bbm = 15, ima_sgiggle = 16, ima_chopchat = 17, ima_renren = 18,
    ima_tencentWB = 19, ima_tencent_mobileqq = 20, default_dugme = 21,
};

class Podesavanja : public eng::Component {
public:
    static inline StanjeAplikacije trenutnoStanjeAplikacije = StanjeAplikacije::UlazUAplikaciju;
    static inline Prelazi_Iz_Ekrana_U_Ekran trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_pocetnog_u_kameru;
    static inline AspecRatio myAspectRatio = AspecRatio::_9_16;
    static inline UlazUGaleriju myUlazUGaleriju = UlazUGaleriju::ulazIzSlikanjaKamere;
    static inline UlazUGaleriju myUlazUSettings = UlazUGaleriju::ulazIzSlikanjaKamere;
    // The picture a capture just saved: the gallery it opens shows and selects this one
    // (whatever else sorts after it). Cleared when the gallery has read it.
    static inline std::string slika_za_ulaz_u_galeriju;
    static inline std::string ime_foldera = "/Velmora";
    static inline eng::Vec3 skala_slike_koef{1, 1, 1};
    static inline int32_t indeks_efekta = 0;

    // The effect catalogue: count, labels and captions (filled from core/effect_tables.h).
    static const int ukupan_broj_efekata;
    static const std::array<std::string, 60> imena_efekata;
    static const std::array<std::string, 60> imena_efekata_upper;

    static inline bool timerONOFF = false;
    static inline int32_t timer = 3;
    static inline bool pocetak_kamere = true;
    static inline bool iz_kamere_u_galeriju_novo = true;
    static inline bool sound_on = true;
    static inline bool notifications_on = true;
    static inline bool widget_on = false;
    static inline int32_t share_varijanta_prvi_red = 3;
    static inline int32_t share_varijanta_drugi_red = 5;
    static inline Vrsta_Dugmeta_Prvi_Red Dugme_Prvi_Red_1 = Vrsta_Dugmeta_Prvi_Red::Save;
    static inline Vrsta_Dugmeta_Prvi_Red Dugme_Prvi_Red_2 = Vrsta_Dugmeta_Prvi_Red::Save;
    static inline Vrsta_Dugmeta_Prvi_Red Dugme_Prvi_Red_3 = Vrsta_Dugmeta_Prvi_Red::Save;
    static inline Vrsta_Dugmeta_Prvi_Red Dugme_Prvi_Red_4 = Vrsta_Dugmeta_Prvi_Red::Save;
    static inline Vrsta_Dugmeta_Drugi_red Dugme_Drugi_red_1 = Vrsta_Dugmeta_Drugi_red::ima_facebook_mess;
    static inline Vrsta_Dugmeta_Drugi_red Dugme_Drugi_red_2 = Vrsta_Dugmeta_Drugi_red::ima_facebook_mess;
    static inline Vrsta_Dugmeta_Drugi_red Dugme_Drugi_red_3 = Vrsta_Dugmeta_Drugi_red::ima_facebook_mess;
    static inline Vrsta_Dugmeta_Drugi_red Dugme_Drugi_red_4 = Vrsta_Dugmeta_Drugi_red::ima_facebook_mess;
    static inline Vrsta_Dugmeta_Drugi_red Dugme_Drugi_red_5 = Vrsta_Dugmeta_Drugi_red::ima_facebook_mess;
    static inline bool _PromeniJezikECL = false;
    static inline std::string _PromeniJezikECL_string;
    static inline bool userFromGDPRcountries = false;
    // Rating variant chosen by the device library (NoviRate / StariRate); nothing reads it.
    static inline bool novi_rate = false;

    // Start-up step: runs once, when the object is first switched on.
    void OnCreate() override;

    // The shape class of a w × h screen (r = h / w as float; a ratio equal to a bound
    // belongs to the lower class).
    static AspecRatio Klasifikuj(int width, int height);
    // Puts every static member back to its initial value (tests; a new run).
    static void VratiPocetneVrednosti();
};
