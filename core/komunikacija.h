// Komunikacija: the hub. One long-lived component that the device library, the
// permission system and the image picker answer by calling one of its operations by
// name with one string argument. It owns the reactions to pause and resume, creates the
// picture folder, runs the back check after a return from the image picker, records the
// first start, decides the share-row button kinds and forwards the device services that
// the screens ask for (pick a picture, share, refresh the device gallery).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/task.h"

class kontrolaPocetniEkran;

class Komunikacija : public eng::Component {
public:
    // The single hub; every other component reaches the hub through it.
    static inline Komunikacija* Sistem = nullptr;
    // Resume counter of the rating prompt (per run).
    static inline int32_t broj_rate_a = 0;
    // "Now" of the waiting test and of the stored times; tests replace it.
    static inline std::function<std::chrono::system_clock::time_point()> Sada = [] {
        return std::chrono::system_clock::now();
    };
    // Addresses of the outward links. They are settings with neutral values of this
    // application's own; a build for a store replaces them.
    static inline std::string package_id = "org.velmora.camera";          // store package identifier
    static inline std::string store_app_scheme = "market://details?id=";  // the store application
    static inline std::string store_web = "https://play.google.com";      // the store's web host
    static inline std::string privacy_policy_url = "https://velmora.example.org/privacy-policy/";
    static inline std::string facebook_page_number = "100000000000000";
    static inline std::string facebook_page_name = "velmora.camera";
    // The store page listing the maker's applications (MoreApps).
    static inline std::string more_apps_url = "https://play.google.com/store/apps/dev?id=velmora";

    // Scene references (set by the scene builder's wiring).
    eng::GameObject* PocetniEkran = nullptr;          // start screen root
    eng::GameObject* kontrolaPocetniEkran = nullptr;  // object carrying the start screen controller
    eng::GameObject* HolderKamera = nullptr;          // object carrying the live camera controller
    eng::GameObject* kontrola_share_menija = nullptr; // object carrying the in-app gallery controller
    eng::GameObject* RateDijalog_1 = nullptr;         // first rating dialog
    eng::GameObject* KontrolaSettings = nullptr;      // the settings screen (it registers itself)

    bool treba_da_bira_sliku = false;  // sent from the camera flow to the picker, result awaited
    bool izabrana_slika = false;       // the picker delivered a picture since the last clear
    int32_t varijanta_share_menija = 1;

    // Registers every named callback (each takes one string argument).
    Komunikacija();
    ~Komunikacija() override;

    void OnCreate() override;   // singleton, picture folder, leftovers of an interrupted capture
    void OnEnable() override;   // first-start record, share-row detection
    // The start of the run counts as the first resume (as on a phone, where the
    // application is resumed once when it opens): back check, rating count, cancel.
    void OnStart() override;
    void OnPause(bool paused) override;
    void OnDestroy() override;

    // Entry point of the device library and of scripts: calls the hub's callback
    // `ime` with `argument`. An unknown name or a missing hub is an error line; false then.
    static bool Pozovi(const std::string& ime, const std::string& argument);

    // Device services for the screens.
    void OdaberiSliku();
    void ProveriZadnjuSliku();
    // Outward links: the store page to rate (web page when the store application does not
    // open), the maker's applications, the privacy-policy (feedback) page, the social
    // page (web page when its application does not open); caller-ID settings is a log line.
    void Rate();
    void MoreApps();
    void MailTo();
    void LikeUsOnFacebook();
    void CalldoradoSettings();
    void Share_uj_sliku(const std::string& putanja_fajla, const std::string& paket_kojim_se_share_uje);
    void OsveziGaleriju(const std::string& putanja_slike);

    // Loader timing (no visible effect of their own).
    void UpaliLoader();
    void UpaliLoader2();
    void UgasiLoader();

    // The waiting test: true when the hours field (0..23, whole days not counted) of the
    // time since the stored first start is greater than 11. A missing or unreadable
    // "firstTimeEnterInApp" gives false.
    static bool CheckTimeAfterFirstStart();
    // The stored form of a local date and time, "M/d/yyyy h:mm:ss AM|PM"
    // (e.g. "12/23/2026 6:43:13 AM"); the reader also accepts "yyyy-MM-dd HH:mm:ss".
    static std::string FormatirajDatum(std::chrono::system_clock::time_point t);
    // Seconds of local wall-clock time from 0001-01-01 for a stored text; false when it
    // does not parse.
    static bool ProcitajDatum(const std::string& tekst, int64_t& sekunde);
    // "StaroVremeIzlaz" text of a moment: UTC ticks since 0001-01-01 with the top bit set.
    static std::string VremeIzlazaTekst(std::chrono::system_clock::time_point t);

    // The temporary screen capture of this run: "Photo1" + stamp + "-" + process id + ".png",
    // so two runs on one folder never share (or delete) each other's.
    static std::string PutanjaPrivremenogSnimka(const std::string& folder, const std::string& zig);
    // The process id in a temporary screen capture's name; 0 for other names, including
    // the older form without one.
    static long VlasnikPrivremenogSnimka(const std::string& ime);

    // Named callbacks.
    void ZapamtiPutanju(const std::string& path);
    void IzIntentaNekeDrugeAplikacije(const std::string& path);
    void PutanjaZadnjeSlike(const std::string& path);
    void UkljuciNoviPrelaz(const std::string& s);
    void NoviRate(const std::string& s);
    void StariRate(const std::string& s);
    void PrikaziPrviDijalog(const std::string& s);
    void PrikaziDrugiDijalog(const std::string& s);

    // Permission steps owned by the hub.
    void TraziPredpermisijuZaKameru();
    void ProsoPredPermisijuZaKameru(const std::string& s);
    void TraziPermisijuZaKameru();
    void ProsoPermisijuZaKameru(const std::string& s);
    void TraziPredpermisijuZaGaleriju();
    void ProsoPredPermisijuZaGaleriju(const std::string& s);
    void TraziPermisijuZaGaleriju();
    void ProsoPermisijuZaGaleriju(const std::string& s);

    // Share-row detection (share/instalirane_aplikacije.cpp).
    std::vector<std::string> GetFirstRowInstalledApps();
    void Instalirane_Aplikacije_Za_Prvi_Red(const std::vector<std::string>& ss);
    std::vector<std::string> GetSecondRowInstalledApps();
    void Instalirane_Aplikacije_Za_Drugi_Red(const std::vector<std::string>& ss);

    // Reminder notifications: scheduled when the application leaves, cancelled when it
    // returns (hooks for the notification component).
    void ZakaziNotifikacije();
    void OtkaziNotifikacije();
    // The reminder component (settings/notifikacije) sits above the hub: it registers
    // here how its reminders are scheduled and cancelled, and clears both when it goes.
    static inline std::function<void()> zakazi_notifikacije, otkazi_notifikacije;

    // Timed tasks.
    eng::Task ProveraBackA();
    eng::Task EnableCamera(float seconds);
    eng::Task Loader();
    eng::Task Loader2();

private:
    // The start screen controller on `kontrolaPocetniEkran`, or nullptr with an error line.
    ::kontrolaPocetniEkran* PocetniKontroler(const char* korak) const;
    void ProveraZaRate();
    void Nastavak();
    void UkljuciPocetniIzIntenta();
};
