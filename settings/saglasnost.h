// Saglasnost: the application's own small consent framework. The application keeps its
// pictures and settings on this computer and sends nothing anywhere, so the framework only
// records what the user was told and answered: the age from the age screen (under
// "userAgePrefsKey"), the decision on the consent form (under "consent_decision"), and
// whether a form was loaded for this user. It also reads the local remote-configuration
// file and numbers the texts of the age screen, the consent form and the no-internet dialog.
#pragma once

#include <functional>
#include <string>

class Saglasnost {
public:
    static constexpr int age_gate = 13;
    static constexpr const char* kKljucGodina = "userAgePrefsKey";
    static constexpr const char* kKljucOdluke = "consent_decision";  // 1 agreed, 0 declined
    // The remote configuration: a file in the data folder with one key.
    static constexpr const char* kDatotekaKonfiguracije = "remote-config.txt";
    static constexpr const char* kKljucKonfiguracije = "revoke_consent_settings_required";

    // Whether this run asks the first start's questions (age screen, consent form). The
    // entry point turns it on for a window; unattended runs (headless, scenes built by
    // tests) ask nothing and store nothing on the user's behalf, so a later run that asks
    // still finds the questions open.
    static inline bool pitanjaNaPrvomPokretanju = false;
    // True when the start has to wait for the questions.
    static bool TrebaPitati();
    // Set when a consent form has been loaded for this user.
    static inline bool formaDostupna = false;
    // True while the age screen or the consent form is on screen.
    static inline bool ekranOtvoren = false;
    // Shows the consent form; set by the consent screens' controller.
    static inline std::function<void(bool izPodesavanja)> prikaziFormu;

    static bool IsFormAvailable() { return formaDostupna; }
    static void ShowFormFromSettings();
    // True when an age is stored and it is below age_gate; false when none is stored or
    // the stored value is not a whole number (logged).
    static bool IsUserUnderAge();
    static bool AgeStored();
    static bool DecisionStored();
    static void StoreAge(int godine);
    static void StoreDecision(bool prihvaceno);

    // Text n of the framework's texts in the current language ("" and a log line for an
    // unknown n). The texts live in the text catalogue; the framework keeps their numbers.
    static std::string Tekst(int n);
    // The catalogue number of text n (-1 for an unknown n).
    static int BrojKataloga(int n);
    static int BrojTekstova();
    // Listeners of a change of the framework's language (the no-internet dialog).
    static int DodajSlusaocaJezika(std::function<void()> fn);
    static void UkloniSlusaocaJezika(int id);
    static void JezikPromenjen();

    // Reads `folder`/remote-config.txt: "revoke_consent_settings_required = true|false"
    // (blank lines and '#' comments allowed). Missing, unreadable or malformed: false,
    // with a log line.
    static bool ProcitajKonfiguraciju(const std::string& folder);
    // Reads the file of the data folder into Podesavanja::userFromGDPRcountries.
    static void PrimeniKonfiguraciju();

    // Back to the start values (tests).
    static void VratiPocetneVrednosti();
};
