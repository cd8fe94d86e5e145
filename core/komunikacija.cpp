// Komunikacija: the hub's start, switch-on, pause and resume steps, the named callbacks,
// the back check after the image picker, the rating check on resume, the permission
// steps it owns and the stored date and time texts.
#include "core/komunikacija.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <signal.h>
#include <unistd.h>

#include "core/kontrola_pocetni_ekran.h"
#include "core/miscellaneous_helper.h"
#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/device/callbacks.h"
#include "platform/device/device.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"

namespace {

// Written once by OnEnable and read back by CheckTimeAfterFirstStart, so the stored text has to
// stay in a form that ProcitajDatum accepts.
constexpr const char* kPrviUlazak = "firstTimeEnterInApp";
constexpr const char* kDozvolaKamera = "android.permission.CAMERA";
constexpr const char* kDozvolaSlike = "android.permission.READ_MEDIA_IMAGES";
constexpr const char* kDozvolaSpoljna = "android.permission.WRITE_EXTERNAL_STORAGE";

// Days from 0001-01-01 to y-m-d in the proleptic Gregorian calendar.
int64_t DaniOdPocetka(int64_t y, int64_t m, int64_t d) {
    // Days since 1970-01-01 (H. Hinnant's algorithm), shifted to 0001-01-01.
    y -= m <= 2;
    // January and February were just counted to the year before, so year 1 can become 0 here. The
    // y - 399 keeps the division rounding down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The year is counted from March, so a leap day falls on its last day and needs no special
    // case: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The two constants move the zero from the algorithm's own start to 1970 and then to year 1.
    // For 1 January of year 1, doe is 306 and the result 306 - 719468 + 719162 = 0; for 1 January
    // 1970 it is 719162.
    return era * 146097 + doe - 719468 + 719162;
}

bool PrestupnaGodina(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool IspravanDatum(int y, int mo, int d, int h, int mi, int s) {
    static const int dana[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes dana; the upper limit of the day has to wait for the
    // next line, because it depends on month and year.
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1) return false;
    const int max = dana[mo - 1] + (mo == 2 && PrestupnaGodina(y) ? 1 : 0);
    return d <= max && h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

// Local wall-clock broken-down time of a moment.
std::tm LokalnoVreme(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm lt{};
    // localtime_r fills the caller's structure, so the result does not depend on the static buffer
    // that localtime shares.
    localtime_r(&tt, &lt);
    return lt;
}

// Seconds on the local wall clock from the start of year 1, the same scale as ProcitajDatum, so
// the two can be subtracted directly. tm_year counts from 1900 and tm_mon from 0, hence the
// corrections.
int64_t SekundeLokalno(const std::tm& lt) {
    return DaniOdPocetka(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) * 86400 + lt.tm_hour * 3600 +
           lt.tm_min * 60 + lt.tm_sec;
}

}  // namespace

// ------------------------------------------------------------------ set-up

Komunikacija::Komunikacija() {
    using Str = std::function<void(const std::string&)>;
    using None = std::function<void()>;
    // The names registered here are the ones Pozovi can deliver; it refuses and logs any other.
    // Renaming a method is harmless, but changing one of these strings cuts off its sender.
    OnMessage("ZapamtiPutanju", Str([this](const std::string& s) { ZapamtiPutanju(s); }));
    OnMessage("IzIntentaNekeDrugeAplikacije", Str([this](const std::string& s) { IzIntentaNekeDrugeAplikacije(s); }));
    OnMessage("PutanjaZadnjeSlike", Str([this](const std::string& s) { PutanjaZadnjeSlike(s); }));
    OnMessage("UkljuciNoviPrelaz", Str([this](const std::string& s) { UkljuciNoviPrelaz(s); }));
    OnMessage("ProsoPredPermisijuZaKameru", Str([this](const std::string& s) { ProsoPredPermisijuZaKameru(s); }));
    OnMessage("ProsoPredPermisijuZaGaleriju", Str([this](const std::string& s) { ProsoPredPermisijuZaGaleriju(s); }));
    OnMessage("ProsoPermisijuZaKameru", Str([this](const std::string& s) { ProsoPermisijuZaKameru(s); }));
    OnMessage("ProsoPermisijuZaGaleriju", Str([this](const std::string& s) { ProsoPermisijuZaGaleriju(s); }));
    OnMessage("PrikaziPrviDijalog", Str([this](const std::string& s) { PrikaziPrviDijalog(s); }));
    OnMessage("PrikaziDrugiDijalog", Str([this](const std::string& s) { PrikaziDrugiDijalog(s); }));
    OnMessage("NoviRate", Str([this](const std::string& s) { NoviRate(s); }));
    OnMessage("StariRate", Str([this](const std::string& s) { StariRate(s); }));
    // Steps without an argument accept a message with any argument.
    OnMessage("TraziPredpermisijuZaKameru", None([this] { TraziPredpermisijuZaKameru(); }));
    OnMessage("TraziPredpermisijuZaGaleriju", None([this] { TraziPredpermisijuZaGaleriju(); }));
    OnMessage("TraziPermisijuZaKameru", None([this] { TraziPermisijuZaKameru(); }));
    OnMessage("TraziPermisijuZaGaleriju", None([this] { TraziPermisijuZaGaleriju(); }));
    OnMessage("OdaberiSliku", None([this] { OdaberiSliku(); }));
    OnMessage("ProveriZadnjuSliku", None([this] { ProveriZadnjuSliku(); }));
    OnMessage("MoreApps", None([this] { MoreApps(); }));
    OnMessage("Rate", None([this] { Rate(); }));
    OnMessage("MailTo", None([this] { MailTo(); }));
    OnMessage("LikeUsOnFacebook", None([this] { LikeUsOnFacebook(); }));
    OnMessage("CalldoradoSettings", None([this] { CalldoradoSettings(); }));
}

// Only the hub that holds Sistem clears it and the callback receiver. A rejected second hub must
// leave the live one registered when it goes away.
Komunikacija::~Komunikacija() {
    if (Sistem == this) {
        Sistem = nullptr;
        eng::SetDeviceCallbackReceiver(nullptr);
    }
}

// The process number in the name lets a later start tell an abandoned grab from one still being
// written. VlasnikPrivremenogSnimka parses exactly this form, so both must change together.
std::string Komunikacija::PutanjaPrivremenogSnimka(const std::string& folder, const std::string& zig) {
    return folder + "/Photo1" + zig + "-" + std::to_string(long(::getpid())) + ".png";
}

// Returns the process number from a temporary grab's name, or 0 when the name has another form.
// The hyphen must stand at index 18, after the 6 characters of the prefix and the 12 of the stamp.
long Komunikacija::VlasnikPrivremenogSnimka(const std::string& ime) {
    constexpr size_t kCrtica = 6 + 12;  // "Photo1" and the stamp
    if (ime.rfind("Photo1", 0) != 0 || ime.size() <= kCrtica + 5 || ime[kCrtica] != '-' ||
        ime.compare(ime.size() - 4, 4, ".png") != 0)
        return 0;
    // Drops the 19 characters up to and including the hyphen and the 4 of ".png". With process
    // 4321 the name has 27 characters, and 27 - 18 - 5 = 4 digits remain.
    const std::string broj = ime.substr(kCrtica + 1, ime.size() - kCrtica - 5);
    // At most nine digits are accepted, so the number fits a long of any size and std::stol cannot
    // throw.
    if (broj.empty() || broj.size() > 9 || broj.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stol(broj);
}

void Komunikacija::OnCreate() {
    // The early return comes before the callback receiver is set and the folder swept, so a second
    // hub does neither.
    if (!TakeSingleInstance(Sistem, "Komunikacija: a second hub destroys its own object")) return;
    // The desktop's sources of device callbacks (a dropped file, a script) reach the hub.
    eng::SetDeviceCallbackReceiver(&Komunikacija::Pozovi);

    const std::string folder = eng::Files::PersistentDataPath() + Podesavanja::ime_foldera;
    // A folder that cannot be created is only logged; the start goes on, and the stale-file sweep
    // further down checks for the folder again.
    if (!eng::Files::DirExists(folder)) {
        eng::Status st = eng::Files::CreateDir(folder);
        if (!st) eng::Log::Error("Komunikacija: cannot create the picture folder " + folder + ": " + st.error());
    }

    // A capture interrupted by an exit leaves its temporary screen grab ("Photo1…") or a
    // half-written file behind; neither may ever be listed as a picture. A grab whose
    // process still runs belongs to a capture in progress and stays.
    int uklonjeno = 0;
    for (const std::string& f : eng::Files::ListFiles(folder)) {
        const std::string ime = eng::Files::FileName(f);
        if (ime.rfind("Photo1", 0) == 0 && ime.size() >= 4 && ime.compare(ime.size() - 4, 4, ".png") == 0) {
            const long vlasnik = VlasnikPrivremenogSnimka(ime);
            // Signal 0 delivers nothing and only asks whether the process exists; EPERM means it
            // does but belongs to another user. A file with this process's own number is removed,
            // since at this point it can only come from an earlier process that had the same
            // number. Names without a readable owner give 0 and are removed too.
            if (vlasnik > 0 && vlasnik != long(::getpid()) && (::kill(pid_t(vlasnik), 0) == 0 || errno == EPERM))
                continue;
            if (eng::Files::Delete(f)) ++uklonjeno;
        }
    }
    if (eng::Files::DirExists(folder)) uklonjeno += eng::Files::RemoveStaleTemporaries(folder);
    // An interrupted copy into the device gallery's album leaves its temporaries there.
    eng::Device::Get().RemoveAlbumLeftovers("Velmora");
    if (uklonjeno > 0)
        eng::Log::Info("Komunikacija: removed " + std::to_string(uklonjeno) +
                       " leftover temporary file(s) of an interrupted capture from " + folder);
}

void Komunikacija::OnEnable() {
    (void)CheckTimeAfterFirstStart();
    // The date is written only while the key is missing, so later enables keep the first one and
    // the time since then can be measured.
    if (!eng::Prefs::HasKey(kPrviUlazak)) {
        eng::Log::Info("<color=red>NEMA KLJUC firstTimeEnterInApp</color>");
        eng::Prefs::SetString(kPrviUlazak, FormatirajDatum(Sada()));
    }
    Instalirane_Aplikacije_Za_Prvi_Red(GetFirstRowInstalledApps());
    Instalirane_Aplikacije_Za_Drugi_Red(GetSecondRowInstalledApps());
}

// The start takes the same steps as a resume, so it also adds one to broj_rate_a; that is why
// ProveraZaRate waits for 2 and not 1.
void Komunikacija::OnStart() { Nastavak(); }

void Komunikacija::OnPause(bool paused) {
    if (paused) {
        // The exit time is set before Save so that it reaches storage with the rest; a paused
        // application may be ended without another chance to write. A failed save does not stop
        // the reminders from being scheduled.
        eng::Prefs::SetString("StaroVremeIzlaz", VremeIzlazaTekst(Sada()));
        eng::Status st = eng::Prefs::Save();
        if (!st) eng::Log::Error("Komunikacija: saving the preferences on pause failed: " + st.error());
        ZakaziNotifikacije();
        return;
    }
    Nastavak();
}

void Komunikacija::Nastavak() {
    // The restart also restarts the 0.3 s wait in ProveraBackA, so after two quick resumes only
    // the last one is judged.
    StartTask("ProveraBackA", ProveraBackA());  // a running one is stopped first
    ProveraZaRate();
    OtkaziNotifikacije();
}

void Komunikacija::OnDestroy() {
    // A rejected second hub must not schedule reminders while the live one is running. Sistem is
    // still set here for the live hub, because it is the destructor that clears it.
    if (Sistem != this) return;
    ZakaziNotifikacije();
}

// Static entry for device callbacks, usable before a hub exists or after it is gone. False means
// no hub or an unknown name, both logged; otherwise the result is that of ReceiveMessage.
bool Komunikacija::Pozovi(const std::string& ime, const std::string& argument) {
    if (!Sistem) {
        eng::Log::Error("Komunikacija: callback " + ime + " arrived, but there is no hub");
        return false;
    }
    if (!Sistem->HandlesMessage(ime)) {
        eng::Log::Error("Komunikacija: unknown callback \"" + ime + "\" (argument \"" + argument + "\")");
        return false;
    }
    return Sistem->ReceiveMessage(ime, argument);
}

::kontrolaPocetniEkran* Komunikacija::PocetniKontroler(const char* korak) const {
    // The member has the same name as the controller class, so the class is written with a leading
    // :: wherever it is meant. korak names the calling step in the log; callers only need to test
    // for null.
    if (!kontrolaPocetniEkran) {
        eng::Log::Error(std::string("Komunikacija: kontrolaPocetniEkran is not set (") + korak + ")");
        return nullptr;
    }
    auto* k = kontrolaPocetniEkran->GetComponent<::kontrolaPocetniEkran>();
    if (!k) eng::Log::Error(std::string("Komunikacija: ") + kontrolaPocetniEkran->Path() +
                            " carries no start screen controller (" + korak + ")");
    return k;
}

// ------------------------------------------------------------------ dates

std::string Komunikacija::FormatirajDatum(std::chrono::system_clock::time_point t) {
    const std::tm lt = LokalnoVreme(t);
    // Hours 0 and 12 both show as 12 and the suffix tells them apart: 0 becomes 12 AM, 13 becomes
    // 1 PM.
    const int h12 = lt.tm_hour % 12 == 0 ? 12 : lt.tm_hour % 12;
    char buf[64];
    // The order is month, day, year, and it does not follow the device language. ProcitajDatum
    // expects exactly this order when it reads the text back.
    std::snprintf(buf, sizeof buf, "%d/%d/%04d %d:%02d:%02d %s", lt.tm_mon + 1, lt.tm_mday, lt.tm_year + 1900, h12,
                  lt.tm_min, lt.tm_sec, lt.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

// Tries the 12-hour form first and then the ISO-like one. The %n position must equal the text's
// length, so trailing characters make a form fail. sekunde is written only on success.
bool Komunikacija::ProcitajDatum(const std::string& tekst, int64_t& sekunde) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, n = 0;
    char ampm[3] = {0, 0, 0};
    // "M/d/yyyy h:mm:ss AM"
    if (std::sscanf(tekst.c_str(), "%d/%d/%d %d:%d:%d %2[AaPp]%*1[Mm]%n", &mo, &d, &y, &h, &mi, &s, ampm, &n) == 7 &&
        size_t(n) == tekst.size()) {
        if (h < 1 || h > 12) return false;
        const bool pm = ampm[0] == 'P' || ampm[0] == 'p';
        // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
        h = (h % 12) + (pm ? 12 : 0);
    } else {
        // "yyyy-MM-dd HH:mm:ss" (or with a "T")
        n = 0;
        // The separator is read as any character and checked afterwards, so one pattern serves
        // both the space and the "T".
        char sep = 0;
        if (std::sscanf(tekst.c_str(), "%d-%d-%d%c%d:%d:%d%n", &y, &mo, &d, &sep, &h, &mi, &s, &n) != 7 ||
            size_t(n) != tekst.size() || (sep != ' ' && sep != 'T'))
            return false;
    }
    // sscanf accepts any integers, so month 13 or 30 February is caught only here, before the day
    // count is made.
    if (!IspravanDatum(y, mo, d, h, mi, s)) return false;
    sekunde = DaniOdPocetka(y, mo, d) * 86400 + int64_t(h) * 3600 + mi * 60 + s;
    return true;
}

bool Komunikacija::CheckTimeAfterFirstStart() {
    if (!eng::Prefs::HasKey(kPrviUlazak)) return false;
    const std::string tekst = eng::Prefs::GetString(kPrviUlazak);
    int64_t prvi = 0;
    if (!ProcitajDatum(tekst, prvi)) {
        eng::Log::Warning("Komunikacija: stored firstTimeEnterInApp \"" + tekst + "\" is not a date and time");
        return false;
    }
    // Wall-clock difference of two local times, like the stored text itself.
    const int64_t razlika = SekundeLokalno(LokalnoVreme(Sada())) - prvi;
    // A difference of 13 hours gives 13 and one of 30 hours gives 6.
    const int64_t sati = (razlika / 3600) % 24;  // the hours field; whole days are not counted
    // Exactly 12 hours passes, while one second less still counts as 11. A clock set back to
    // before the first start gives zero or a negative value and so false.
    return sati > 11;
}

std::string Komunikacija::VremeIzlazaTekst(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // The 719162 days from year 1 to 1970, each of 864000000000 ticks of 100 ns.
    constexpr int64_t kTicksDo1970 = 621355968000000000LL;
    // The moment is taken as it is, without conversion to local time, unlike the text of
    // FormatirajDatum.
    const int64_t ticks = duration_cast<nanoseconds>(t.time_since_epoch()).count() / 100 + kTicksDo1970;
    // The tick count does not reach bit 63, so setting it loses nothing but makes the signed
    // number negative: the start of 1970 is stored as -8602016068854775808. A reader must clear
    // that bit to get the ticks back.
    const uint64_t obelezeno = uint64_t(ticks) | (uint64_t(1) << 63);
    return std::to_string(int64_t(obelezeno));
}

// ------------------------------------------------------------------ operations

void Komunikacija::OdaberiSliku() {
    eng::Resources::UnloadUnusedAssets();
    eng::Log::Info("kk oces bre vise");
    // Coming back from the picker runs Nastavak, which adds one to the count, so the subtraction
    // here cancels it.
    --broj_rate_a;  // the return from the picker is not a return to the application
    MiscellaneousHelper::OdaberiSliku();
}

void Komunikacija::ProveriZadnjuSliku() { MiscellaneousHelper::GetZadnjiFajlSrediIPosaljiPoruku(); }

void Komunikacija::Rate() {
    eng::Log::Info("Rate");
    // The store application is tried first; the web page opens only when the device refuses this
    // address.
    const eng::Status st = eng::Device::Get().OpenUrl(store_app_scheme + package_id);
    if (st) return;
    eng::Log::Info("Komunikacija: Rate: " + st.error());
    MiscellaneousHelper::OpenURL(store_web + "/store/apps/details?id=" + package_id);
    eng::Log::Info("Market is not installed!");
}

void Komunikacija::MoreApps() {
    eng::Log::Info("More Apps");
    if (!MiscellaneousHelper::_instance) {
        eng::Log::Error("Komunikacija: MoreApps: there is no MiscellaneousHelper");
        return;
    }
    MiscellaneousHelper::OpenURL(more_apps_url);
}

// Opens privacy_policy_url in the browser; no mail is composed.
void Komunikacija::MailTo() {
    eng::Log::Info("MailTo");
    if (!MiscellaneousHelper::_instance) {
        eng::Log::Error("Komunikacija: MailTo: there is no MiscellaneousHelper");
        return;
    }
    MiscellaneousHelper::OpenURL(privacy_policy_url);
}

void Komunikacija::LikeUsOnFacebook() {
    eng::Log::Info("Upali Like Us On Facebook");
    // The Facebook application is addressed by page number and the web fallback by page name, so
    // both values must point to the same page.
    const eng::Status st = eng::Device::Get().OpenUrl("fb://page/" + facebook_page_number);
    if (st) return;
    eng::Log::Info("Market not installed!");
    MiscellaneousHelper::OpenURL("https://www.facebook.com/" + facebook_page_name);
}

void Komunikacija::CalldoradoSettings() { eng::Log::Info("Upali Calldorado Settings"); }

void Komunikacija::Share_uj_sliku(const std::string& putanja_fajla, const std::string& paket_kojim_se_share_uje) {
    MiscellaneousHelper::Share_Image(putanja_fajla, paket_kojim_se_share_uje);
}

void Komunikacija::OsveziGaleriju(const std::string& putanja_slike) {
    MiscellaneousHelper::OsveziGaleriju(putanja_slike, "Velmora");
}

void Komunikacija::UpaliLoader() {
    // UpaliLoader and UpaliLoader2 stop both tasks before starting their own, so the two never run
    // side by side.
    StopTask("Loader2");
    StopTask("Loader");
    StartTask("Loader", Loader());
}

void Komunikacija::UpaliLoader2() {
    StopTask("Loader2");
    StopTask("Loader");
    StartTask("Loader2", Loader2());
}

void Komunikacija::UgasiLoader() {
    StopTask("Loader2");
    StopTask("Loader");
}

eng::Task Komunikacija::Loader() { co_await eng::WaitSeconds{0.5f}; }

eng::Task Komunikacija::Loader2() { co_await eng::WaitSeconds{0.1f}; }

void Komunikacija::ZakaziNotifikacije() {
    // An empty hook means that the scene has no reminder component. That is worth a warning here,
    // while OtkaziNotifikacije passes over it silently because there is nothing to cancel.
    if (!zakazi_notifikacije) {
        eng::Log::Warning("Komunikacija: no reminder component in the scene, no reminder scheduled");
        return;
    }
    zakazi_notifikacije();
}

void Komunikacija::OtkaziNotifikacije() {
    if (otkazi_notifikacije) otkazi_notifikacije();
}

// ------------------------------------------------------------------ callbacks

void Komunikacija::ZapamtiPutanju(const std::string& path) {
    // Tells ProveraBackA that a picture was chosen. It has to be set before that task's wait ends,
    // or the return would be treated as a cancelled choice.
    izabrana_slika = true;
    Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_intenta_u_crop;
    // The transition and the path are both stored before the start screen is told, so its handler
    // can already find them.
    eng::Prefs::SetString("putanja_do_slike_iz_galerije_uredjaja", path);
    if (auto* k = PocetniKontroler("ZapamtiPutanju")) k->Izabrana_Slika("");
    eng::Resources::UnloadUnusedAssets();
}

void Komunikacija::IzIntentaNekeDrugeAplikacije(const std::string& path) {
    const bool primljeno =
        kontrola_share_menija && kontrola_share_menija->SendMessage("IdiNaHomeEkran", std::string(""));
    if (!primljeno) {
        // No gallery controller answered: do its return to the start screen here.
        if (kontrola_share_menija) {
            // The gallery is taken to be the parent of the share menu's object. If that parent is
            // missing or is itself a top-level object, only the share menu's object is switched
            // off, so that a root holding other things stays active.
            eng::GameObject* galerija = kontrola_share_menija->parent();
            if (!galerija || !galerija->parent()) galerija = kontrola_share_menija;  // directly at the top
            galerija->SetActive(false);
        }
        if (auto* k = PocetniKontroler("IzIntentaNekeDrugeAplikacije")) k->Paljenje_Pocetnog_Ekrana();
        else if (PocetniEkran) PocetniEkran->SetActive(true);
    }
    // The picture is handed over last, once the gallery has been left and the start screen brought
    // up.
    ZapamtiPutanju(path);
}

void Komunikacija::PutanjaZadnjeSlike(const std::string& path) {
    eng::Prefs::SetString("putanja_do_zadnje_slike", path);
}

// Anything other than "ima" clears the flag. It decides whether ProveraBackA and
// ProsoPermisijuZaGaleriju may go to the camera screen instead of the start screen.
void Komunikacija::UkljuciNoviPrelaz(const std::string& s) { Podesavanja::iz_kamere_u_galeriju_novo = (s == "ima"); }

void Komunikacija::NoviRate(const std::string&) { Podesavanja::novi_rate = true; }

void Komunikacija::StariRate(const std::string&) { Podesavanja::novi_rate = false; }

void Komunikacija::PrikaziPrviDijalog(const std::string& s) {
    // "camera" and "writeExternal" are the only words acted on; others are dropped without a log
    // line.
    if (s == "camera") {
        eng::Log::Info("***************** KOMUNIKACIJA PrikaziPrviDijalog CAMERA ***************");
        TraziPermisijuZaKameru();
    } else if (s == "writeExternal") {
        eng::Log::Info("***************** KOMUNIKACIJA PrikaziPrviDijalog WRITE EXTERNAL ***************");
        TraziPermisijuZaGaleriju();
    }
}

void Komunikacija::PrikaziDrugiDijalog(const std::string& s) {
    if (s == "camera")
        eng::Log::Info("***************** KOMUNIKACIJA PrikaziDrugiDijalog CAMERA ***************");
    else if (s == "writeExternal")
        eng::Log::Info("***************** KOMUNIKACIJA PrikaziDrugiDijalog WRITE EXTERNAL ***************");
}

// ------------------------------------------------------------------ resume checks

eng::Task Komunikacija::ProveraBackA() {
    // Gives the picker's result time to arrive through ZapamtiPutanju, as it may come after the
    // resume itself.
    co_await eng::WaitSeconds{0.3f};
    if (treba_da_bira_sliku && !izabrana_slika) {
        // The user left the picker of the camera flow without choosing.
        if (!Podesavanja::iz_kamere_u_galeriju_novo) {
            UkljuciPocetniIzIntenta();
        } else if (HolderKamera && HolderKamera->activeInHierarchy()) {
            // Only a camera screen that is visible can take the user back; if it is hidden, the
            // start screen opens instead.
            HolderKamera->SendMessage("PokreniKameruPonovo", std::string(""));
        } else {
            UkljuciPocetniIzIntenta();
        }
    }
    // Both flags are cleared after every completed check, so the outcome of one visit to the
    // picker cannot affect the next resume.
    treba_da_bira_sliku = false;
    izabrana_slika = false;
}

void Komunikacija::UkljuciPocetniIzIntenta() {
    // Set before the screen is activated, so that whatever runs on its appearance already sees
    // this transition.
    Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_intenta_u_pocetni;
    if (PocetniEkran) PocetniEkran->SetActive(true);
    else eng::Log::Error("Komunikacija: PocetniEkran is not set (ProveraBackA)");
}

void Komunikacija::ProveraZaRate() {
    ++broj_rate_a;
    // The test is for exactly 2, so later returns do not ask again. OdaberiSliku can bring the
    // count down to 1, though, and the next return then repeats the check; the "Rateovao" key
    // keeps that from showing a second prompt.
    if (broj_rate_a == 2 && CheckTimeAfterFirstStart() && !eng::Prefs::HasKey("Rateovao")) {
        // Stored before the dialog opens, so the prompt counts as used even when RateDijalog_1 is
        // not set.
        eng::Prefs::SetInt("Rateovao", 1);
        eng::Log::Info("Komunikacija: the rating prompt opens (first return to the application)");
        if (RateDijalog_1) RateDijalog_1->SetActive(true);
        else eng::Log::Error("Komunikacija: RateDijalog_1 is not set (rating check)");
    }
}

// ------------------------------------------------------------------ permissions

void Komunikacija::TraziPredpermisijuZaKameru() {
    // No explanation dialog: the step passes at once.
    ProsoPredPermisijuZaKameru("");
}

void Komunikacija::ProsoPredPermisijuZaKameru(const std::string&) {
    if (auto* k = PocetniKontroler("ProsoPredPermisijuZaKameru")) k->ProsoPredPermisijuZaKameru("");
}

void Komunikacija::TraziPermisijuZaKameru() {
    // The answer can arrive after the hub has been destroyed, so the callback goes through Sistem
    // and does not capture this. Its argument is not looked at.
    MiscellaneousHelper::CheckAndRequestPermission(kDozvolaKamera, [](const std::string&) {
        if (!Sistem) return;
        Sistem->StartTask("EnableCamera", Sistem->EnableCamera(1.0f));
    });
}

eng::Task Komunikacija::EnableCamera(float seconds) {
    co_await eng::WaitSeconds{seconds};
    ProsoPermisijuZaKameru("");
}

void Komunikacija::ProsoPermisijuZaKameru(const std::string&) {
    // The permission is recorded before the controller is looked up, so it is remembered even if
    // the start screen is not available.
    eng::Prefs::SetInt("permisija_za_kameru_", 1);
    auto* k = PocetniKontroler("ProsoPermisijuZaKameru");
    if (!k) return;
    // The start screen is brought up first when it is hidden, so its controller is told about the
    // permission only afterwards.
    if (!k->gameObject()->activeInHierarchy()) k->Paljenje_Pocetnog_Ekrana();
    k->DobioPermisijuZaKameru("");
}

void Komunikacija::TraziPredpermisijuZaGaleriju() { ProsoPredPermisijuZaGaleriju(""); }

void Komunikacija::ProsoPredPermisijuZaGaleriju(const std::string&) {
    if (auto* k = PocetniKontroler("ProsoPredPermisijuZaGaleriju")) k->ProsoPredPermisijuZaGaleriju("");
}

void Komunikacija::TraziPermisijuZaGaleriju() {
    eng::Log::Developer(eng::LogLevel::Error, "GALERIJA - TRAZI PERMISIJU");
    const int api = eng::Device::Get().ApiLevel();
    // Without a valid API level there is no way to choose between the two permissions, so nothing
    // is requested and the flow stops here.
    if (api <= 0) {
        eng::Log::Error("Komunikacija: TraziPermisijuZaGaleriju: the API level could not be read; no request made");
        return;
    }
    // From API level 33 Android guards pictures with their own read permission; below that the
    // storage permission is asked for. Level 34 requests READ_MEDIA_IMAGES, level 32
    // WRITE_EXTERNAL_STORAGE.
    const char* dozvola = api >= 33 ? kDozvolaSlike : kDozvolaSpoljna;
    MiscellaneousHelper::CheckAndRequestPermission(dozvola, [](const std::string&) {
        eng::Log::Developer(eng::LogLevel::Error, "GALERIJA - MISC HELPER CHECK AND REQUEST PERMISSION");
        if (Sistem) Sistem->ProsoPermisijuZaGaleriju("");
        // Looks up the newest picture even when there is no hub any more, because this call does
        // not depend on Sistem.
        MiscellaneousHelper::GetZadnjiFajlSrediIPosaljiPoruku();
    });
}

void Komunikacija::ProsoPermisijuZaGaleriju(const std::string&) {
    eng::Prefs::SetInt("permisija_za_galeriju_", 1);
    // In the camera flow the visible camera screen gets the answer itself and the start screen is
    // left alone. If the flag is clear or the camera is hidden, the start screen's controller
    // continues.
    if (Podesavanja::iz_kamere_u_galeriju_novo && HolderKamera && HolderKamera->activeInHierarchy()) {
        HolderKamera->SendMessage("DobioPermisijuZaGaleriju", std::string("komunikacija"),
                                  eng::SendOptions::RequireReceiver);
        return;
    }
    auto* k = PocetniKontroler("ProsoPermisijuZaGaleriju");
    if (!k) return;
    if (!k->gameObject()->activeInHierarchy()) k->Paljenje_Pocetnog_Ekrana();
    k->DobioPermisijuZaGaleriju("");
}
