// The texts of the settings screen and the rating dialogs (English), in one table, so
// that they can move into the text catalogue as they are.
#pragma once

#include <array>
#include <string>
#include <string_view>

enum class TekstPodesavanja : int {
    Naslov,
    ImeAplikacije,
    ZaslugeZaSlike,
    PosaljiUtisak,
    PozivalacId,
    OceniAplikaciju,
    ViseAplikacija,
    Zvuk,
    Ukljuceno,
    Iskljuceno,
    LajkujteNas,
    LajkujteNasKartica,
    Rate1Naslov,
    Rate1Opis,
    Rate1Da,
    Rate1Mozda,
    Rate1Ne,
    Rate2Naslov,
    Rate2Opis,
    Rate2Oceni,
    Rate2Ne,
    Broj,
};

inline constexpr std::array<std::string_view, size_t(TekstPodesavanja::Broj)> kTekstoviPodesavanja = {
    "Settings",
    "Velmora",
    "Picture credits",
    "Send feedback",
    "Caller ID settings",
    "Rate this app",
    "More apps",
    "Sound",
    "On",
    "Off",
    "Like us",
    "Like us and follow the news",
    "Enjoying Velmora?",
    "Tell us whether you like taking pictures with it.",
    "Yes, I like it",
    "Maybe later",
    "Not really",
    "Rate Velmora",
    "A rating on the store page helps others find the app.",
    "Rate now",
    "No, thanks",
};

inline std::string Tekst(TekstPodesavanja t) { return std::string(kTekstoviPodesavanja[size_t(t)]); }
