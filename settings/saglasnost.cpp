/*
 * Decides whether the first-start questions are still open, keeps their answers in the
 * preferences, and serves numbered texts and one configuration flag. Both answers are read back
 * through CeoBroj, so a value of the wrong type counts as no answer. A text number leads through a
 * fixed table to the catalogue, with the English text passed along. Language listeners share one
 * map, keyed by the ids given out at registration, and JezikPromenjen calls them.
 */
#include "settings/saglasnost.h"

#include <climits>
#include <map>
#include <vector>

#include "core/podesavanja.h"
#include "localization/brojevi_tekstova.h"
#include "localization/spisak_tekstova.h"
#include "platform/base/log.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"

namespace {

// The framework's texts, by number: the English text and its place in the text catalogue,
// which holds them in every language. Numbers 7, 8 and 9 are the no-internet dialog's.
struct TekstSaglasnosti {
    const char* engleski;
    int broj;
};
const std::vector<TekstSaglasnosti>& TekstoviSaglasnosti() {
    namespace bt = brojevi_tekstova;
    // A text's number is its position in this list, so new rows belong at the end; one inserted
    // earlier would renumber those after it.
    static const std::vector<TekstSaglasnosti> t = {
        /* 0 */ {"How old are you?", bt::Starost_Pitanje},
        /* 1 */ {"years", bt::Godina},
        /* 2 */ {"Continue", bt::Nastavi},
        /* 3 */ {"Your privacy", bt::Saglasnost_Naslov},
        /* 4 */ {"Velmora keeps your pictures and settings on this computer and sends nothing.", bt::Cuvamo_Lokalno},
        /* 5 */ {"Accept", bt::Prihvati},
        /* 6 */ {"Decline", bt::Odbij},
        /* 7 */ {"Please connect to the internet to continue.", bt::Nema_Interneta_Opis},
        /* 8 */ {"Wi-Fi settings", bt::WiFi_Podesavanja},
        /* 9 */ {"Close", bt::Zatvori},
        /* 10 */ {"No internet connection", bt::Nema_Interneta},
    };
    return t;
}

std::map<int, std::function<void()>>& Slusaoci() {
    static std::map<int, std::function<void()>> s;
    return s;
}
// VratiPocetneVrednosti clears the map but leaves this counter running, so an id kept from before
// the reset cannot remove a listener added later.
int sledeciSlusalac = 1;

// An integer preference, or nullopt-like false when it is missing or of another type.
bool CeoBroj(const char* kljuc, int& vrednost) {
    if (!eng::Prefs::HasKey(kljuc)) return false;
    // Two reads with different fallbacks expose a value of another type: a stored 12 gives 12
    // twice, while a fallback gives INT_MIN and INT_MAX. On false, vrednost is left untouched.
    const int a = eng::Prefs::GetInt(kljuc, INT_MIN), b = eng::Prefs::GetInt(kljuc, INT_MAX);
    if (a != b) {
        eng::Log::Warning(std::string("Saglasnost: the stored ") + kljuc + " is not a whole number; it is ignored");
        return false;
    }
    vrednost = a;
    return true;
}

// Stripping \r as well lets the configuration parser accept files with Windows line ends.
std::string Obrezi(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

// One missing answer is enough to ask. When the run does not ask questions, the preferences are
// not even read.
bool Saglasnost::TrebaPitati() { return pitanjaNaPrvomPokretanju && (!AgeStored() || !DecisionStored()); }

void Saglasnost::ShowFormFromSettings() {
    if (!prikaziFormu) {
        eng::Log::Error("Saglasnost: there is no consent form to show");
        return;
    }
    prikaziFormu(true);
}

bool Saglasnost::AgeStored() {
    int g = 0;
    return CeoBroj(kKljucGodina, g);
}

// A whole number other than 0 or 1 counts as undecided, so a stored 2 opens the question again.
bool Saglasnost::DecisionStored() {
    int d = 0;
    return CeoBroj(kKljucOdluke, d) && (d == 0 || d == 1);
}

// The limit itself is not under age: 12 gives true, 13 gives false.
bool Saglasnost::IsUserUnderAge() {
    int g = 0;
    return CeoBroj(kKljucGodina, g) && g < age_gate;
}

// The value is stored without a range check, and a failed save is only logged, so the caller does
// not learn of it.
void Saglasnost::StoreAge(int godine) {
    eng::Prefs::SetInt(kKljucGodina, godine);
    if (eng::Status st = eng::Prefs::Save(); !st) eng::Log::Error("Saglasnost: saving the age failed: " + st.error());
}

void Saglasnost::StoreDecision(bool prihvaceno) {
    eng::Prefs::SetInt(kKljucOdluke, prihvaceno ? 1 : 0);
    if (eng::Status st = eng::Prefs::Save(); !st)
        eng::Log::Error("Saglasnost: saving the consent decision failed: " + st.error());
}

std::string Saglasnost::Tekst(int n) {
    const auto& t = TekstoviSaglasnosti();
    if (n < 0 || n >= int(t.size())) {
        eng::Log::Warning("Saglasnost: no text number " + std::to_string(n));
        return "";
    }
    return Spisak_Tekstova::Tekst(t[size_t(n)].broj, t[size_t(n)].engleski);
}

int Saglasnost::BrojKataloga(int n) {
    const auto& t = TekstoviSaglasnosti();
    return n >= 0 && n < int(t.size()) ? t[size_t(n)].broj : -1;
}

int Saglasnost::BrojTekstova() { return int(TekstoviSaglasnosti().size()); }

int Saglasnost::DodajSlusaocaJezika(std::function<void()> fn) {
    const int id = sledeciSlusalac++;
    Slusaoci()[id] = std::move(fn);
    return id;
}

void Saglasnost::UkloniSlusaocaJezika(int id) { Slusaoci().erase(id); }

// Listeners run in ascending id order, which is the order of registration. One added during the
// round is first called at the next change.
void Saglasnost::JezikPromenjen() {
    const auto kopija = Slusaoci();  // a listener may remove itself
    for (const auto& [id, fn] : kopija)
        if (fn) fn();
}

bool Saglasnost::ProcitajKonfiguraciju(const std::string& folder) {
    const std::string put = folder + "/" + kDatotekaKonfiguracije;
    if (!eng::Files::FileExists(put)) {
        eng::Log::Info("Saglasnost: no remote configuration (" + put + "); " + kKljucKonfiguracije + " = false");
        return false;
    }
    auto bajtovi = eng::Files::ReadAll(put, 64 * 1024);
    if (!bajtovi) {
        eng::Log::Warning("Saglasnost: remote configuration unreadable: " + bajtovi.error() + "; " +
                          kKljucKonfiguracije + " = false");
        return false;
    }
    const std::string tekst(bajtovi.value().begin(), bajtovi.value().end());
    bool nadjeno = false, vrednost = false;
    size_t pocetak = 0;
    int red = 0;
    // The <= lets a last line without a line feed end the loop cleanly: kraj becomes the size and
    // pocetak the size plus one. After a final line feed there is one more, empty pass, which is
    // skipped as blank.
    while (pocetak <= tekst.size()) {
        size_t kraj = tekst.find('\n', pocetak);
        if (kraj == std::string::npos) kraj = tekst.size();
        const std::string linija = Obrezi(tekst.substr(pocetak, kraj - pocetak));
        pocetak = kraj + 1;
        ++red;
        if (linija.empty() || linija[0] == '#') continue;
        const size_t eq = linija.find('=');
        const std::string kljuc = eq == std::string::npos ? "" : Obrezi(linija.substr(0, eq));
        const std::string v = eq == std::string::npos ? "" : Obrezi(linija.substr(eq + 1));
        // One bad line rejects the whole file, even after a valid one, so a repeated key gives
        // false whatever its values are. The comparison is exact: "True" is refused.
        if (kljuc != kKljucKonfiguracije || (v != "true" && v != "false") || nadjeno) {
            eng::Log::Warning("Saglasnost: remote configuration " + put + " line " + std::to_string(red) +
                              " is not \"" + kKljucKonfiguracije + " = true|false\" (or repeats it); " +
                              kKljucKonfiguracije + " = false");
            return false;
        }
        nadjeno = true;
        vrednost = v == "true";
    }
    if (!nadjeno) {
        eng::Log::Warning("Saglasnost: remote configuration " + put + " has no " + kKljucKonfiguracije + "; false");
        return false;
    }
    return vrednost;
}

void Saglasnost::PrimeniKonfiguraciju() {
    Podesavanja::userFromGDPRcountries = ProcitajKonfiguraciju(eng::Files::PersistentDataPath());
}

// Stored answers stay in the preferences; only the in-memory state is reset.
void Saglasnost::VratiPocetneVrednosti() {
    formaDostupna = false;
    ekranOtvoren = false;
    pitanjaNaPrvomPokretanju = false;
    prikaziFormu = nullptr;
    Slusaoci().clear();
}
