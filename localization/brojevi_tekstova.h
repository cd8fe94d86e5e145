// Positions of the screens' texts in every language resource ("Lokalizacija/<name>.xml").
// A new text is added at the end of every resource and gets its number here.
#pragma once

namespace brojevi_tekstova {

inline constexpr int Kamera = 0;               // "Camera"
inline constexpr int Galerija = 1;             // "Gallery"
inline constexpr int Jos_Aplikacija = 2;       // "More apps"
inline constexpr int Podnaslov = 3;            // "Live photo effects"
inline constexpr int Podesavanja = 4;          // "Settings"
inline constexpr int Podeli = 5;               // "Share"
inline constexpr int Nema_Slika = 6;           // "No pictures yet"
inline constexpr int Zasluge_Naslov = 7;       // "Picture credits"
inline constexpr int Zasluge_Opis = 8;         // the credits explanation
inline constexpr int Licenca = 9;              // "Licence (CC BY 2.0)"
inline constexpr int Fotograf = 10;            // "Photographer"
inline constexpr int Fotografija = 11;         // "The photo"
inline constexpr int U_Redu = 12;              // "OK"
inline constexpr int Sekunde = 13;             // "{0}s": timer length, {0} = seconds
inline constexpr int Nazad = 14;               // "Back"
inline constexpr int Podsetnik_Prvi = 15;      // reminders 15..19
inline constexpr int Isecanje = 20;            // "Crop" (the title bar)
inline constexpr int Slika = 21;               // "Photo" (the title bar)
inline constexpr int Zvuk = 22;                // "Sound"
inline constexpr int Ocenite_Nas = 23;         // "Rate us"
inline constexpr int Povratne_Informacije = 24;  // "Send feedback"
inline constexpr int Pratite_Nas = 25;         // "Follow us"
inline constexpr int Caller_ID = 26;           // "Caller ID settings"
inline constexpr int Privatnost = 27;          // "Privacy settings"
inline constexpr int Rate_Naslov = 28;         // "Enjoying Velmora?"
inline constexpr int Rate_Opis = 29;           // the rating request
inline constexpr int Oceni_Sada = 30;          // "Rate now"
inline constexpr int Kasnije = 31;             // "Later"
inline constexpr int Ne_Hvala = 32;            // "No, thanks"
inline constexpr int Nema_Interneta = 33;      // "No internet connection"
inline constexpr int Nema_Interneta_Opis = 34; // "Please connect to the internet to continue."
inline constexpr int WiFi_Podesavanja = 35;    // "Wi-Fi settings"
inline constexpr int Pokusaj_Ponovo = 36;      // "Try again"
inline constexpr int Saglasnost_Naslov = 37;   // "Your privacy"
inline constexpr int Saglasnost_Opis = 38;     // the consent explanation
inline constexpr int Prihvati = 39;            // "Accept"
inline constexpr int Upravljaj_Opcijama = 40;  // "Manage options"
inline constexpr int Nastavi = 41;             // "Continue"
inline constexpr int Uklopi = 42;              // "Fit"
inline constexpr int Popuni = 43;              // "Fill"
inline constexpr int Zatvori = 44;             // "Close"
inline constexpr int Uskoro = 45;              // "Coming in a later version"
inline constexpr int Oceni_Aplikaciju = 46;    // "Rate Velmora"
inline constexpr int Zvuk_Ukljucen = 47;       // "On"
inline constexpr int Zvuk_Iskljucen = 48;      // "Off"
inline constexpr int Podeli_Sliku = 49;       // "Share picture" (share sheet title)
inline constexpr int Kopiraj_Sliku = 50;      // "Copy picture"
inline constexpr int Posalji_Mejlom = 51;     // "Send by e-mail"
inline constexpr int Prikazi_U_Folderu = 52;  // "Show in folder"
inline constexpr int Otvori_Sa = 53;          // "Open with…"
inline constexpr int Otkazi = 54;             // "Cancel"
inline constexpr int Starost_Pitanje = 55;    // "How old are you?" (age screen)
inline constexpr int Godina = 56;             // "years" (under the age)
inline constexpr int Cuvamo_Lokalno = 57;     // what the application stores and sends (consent form)
inline constexpr int Odbij = 58;              // "Decline"
inline constexpr int Uputstvo_Za_Isecanje = 59;  // "Drag to move, pinch to zoom"
inline constexpr int Slika_Se_Ne_Otvara = 60;    // "This picture cannot be opened"
inline constexpr int Izaberi_Drugu = 61;         // "Go back to choose another one"
inline constexpr int Izaberi_Sliku = 62;         // "Choose a picture" (the picker's title)
// The same words as a text above, for a place whose box is much wider or narrower than
// that text's other places: a text is fitted to its tightest box, so sharing it would
// leave the wide place's words as small as the narrow one needs.
inline constexpr int Kamera_Dugme = 63;          // "Camera" (the start screen's big button)
inline constexpr int Galerija_Dugme = 64;        // "Gallery" (the start screen's button)
inline constexpr int Jos_Aplikacija_Dugme = 65;  // "More apps" (the start screen's button)
inline constexpr int Jos_Aplikacija_Red = 66;    // "More apps" (the settings rows)
inline constexpr int Kamera_Naslov = 67;         // "Camera" (the camera screen's title)
inline constexpr int Isecanje_Naslov = 68;       // "Crop" (the crop screen's title)
inline constexpr int Isecanje_Dugme = 69;        // "Crop" (the still-image screen's crop button)
inline constexpr int Slika_Naslov = 70;          // "Photo" (the still-image screen's title)
inline constexpr int Zasluge_Red = 71;           // "Picture credits" (the settings row)
inline constexpr int Broj_Tekstova = 72;

}  // namespace brojevi_tekstova
