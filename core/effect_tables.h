// The fixed effect catalogue: the 60 effect labels and captions, the display order of the
// strip and the vignette overlay of each effect. Self-contained (no engine headers), so
// the application, velmora-fx and the asset generators share one copy of these tables.
//
// Counting: effect index k = 0..59 (the index into these tables), effect number k + 1,
// display position p = 1..60 (maper_mesta[p - 1] is the effect index standing there).
#pragma once

namespace tabele_efekata {

inline constexpr int ukupan_broj_efekata = 60;
inline constexpr int broj_vinjeta = 38;

// Label of effect index k (shown under its button on the strip).
inline constexpr const char* imena_efekata[ukupan_broj_efekata] = {
    "Supermen", "Instant",  "Mavis",     "Transit",   "Toast",     "Romantic",   "Framed",
    "Process",  "Hue",      "Vintage",   "Retro",     "InstaRetro", "Starlight", "Diamonds",
    "Rusty",    "VSCI",     "Vinty",     "Hipi",      "Matrix",    "Haze",       "Transfer",
    "Electric", "Milky",    "PoP",       "Joy",       "Sepia",     "Paparazzi",  "Sunlight",
    "Noir",     "2078",     "Seine",     "Coco",      "Creme",     "Supreme",    "Highness",
    "Lightsome", "Vivid",   "Chic",      "Blist",     "Misty",     "Stock",      "Love",
    "Lomo",     "July",     "Fridge",    "Glam",      "XXPro",     "Pola",       "Hudson",
    "Amar",     "Earlynews", "Quozi",    "Lomo",      "Lord",      "Secret",     "Sutro",
    "Bubble",   "Brand",    "Mellow",    "Kelvin",
};

// Caption of effect index k: the label with the letters A-Z in upper case.
inline constexpr const char* imena_efekata_upper[ukupan_broj_efekata] = {
    "SUPERMEN", "INSTANT",  "MAVIS",     "TRANSIT",   "TOAST",     "ROMANTIC",   "FRAMED",
    "PROCESS",  "HUE",      "VINTAGE",   "RETRO",     "INSTARETRO", "STARLIGHT", "DIAMONDS",
    "RUSTY",    "VSCI",     "VINTY",     "HIPI",      "MATRIX",    "HAZE",       "TRANSFER",
    "ELECTRIC", "MILKY",    "POP",       "JOY",       "SEPIA",     "PAPARAZZI",  "SUNLIGHT",
    "NOIR",     "2078",     "SEINE",     "COCO",      "CREME",     "SUPREME",    "HIGHNESS",
    "LIGHTSOME", "VIVID",   "CHIC",      "BLIST",     "MISTY",     "STOCK",      "LOVE",
    "LOMO",     "JULY",     "FRIDGE",    "GLAM",      "XXPRO",     "POLA",       "HUDSON",
    "AMAR",     "EARLYNEWS", "QUOZI",    "LOMO",      "LORD",      "SECRET",     "SUTRO",
    "BUBBLE",   "BRAND",    "MELLOW",    "KELVIN",
};

// The order table: element p is the effect index shown at display position p + 1.
inline constexpr int maper_mesta[ukupan_broj_efekata] = {
    38, 33, 1,  6,  45, 44, 37, 31, 43, 4,  36, 25, 41, 24, 40, 26, 47, 14, 23, 12,
    29, 19, 21, 13, 8,  51, 22, 17, 15, 16, 42, 11, 46, 27, 39, 9,  3,  5,  7,  28,
    20, 32, 35, 0,  34, 30, 56, 2,  49, 18, 48, 50, 59, 54, 10, 55, 57, 58, 53, 52,
};

// Vignette overlay of effect index k, −1 for none: effect indices 0..32 use overlays
// 0..32 in order; 35, 37, 39, 41, 42 use 33..37; the other 22 have none.
inline constexpr int vinjeta_efekta[ukupan_broj_efekata] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
    20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, -1, -1, 33, -1, 34, -1, 35,
    -1, 36, 37, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

// Vignette index for an effect index; −1 for none or an index outside 0..59.
constexpr int VinjetaZaEfekat(int indeks) {
    return (indeks >= 0 && indeks < ukupan_broj_efekata) ? vinjeta_efekta[indeks] : -1;
}

// Display position (1..60) of an effect index; 0 when it is not in the order table.
constexpr int PozicijaEfekta(int indeks) {
    for (int p = 0; p < ukupan_broj_efekata; ++p)
        if (maper_mesta[p] == indeks) return p + 1;
    return 0;
}

namespace detail {
constexpr bool IstiTekst(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
constexpr bool VelikaSlovaOdgovaraju() {
    for (int k = 0; k < ukupan_broj_efekata; ++k) {
        const char* a = imena_efekata[k];
        const char* b = imena_efekata_upper[k];
        for (; *a && *b; ++a, ++b) {
            char u = (*a >= 'a' && *a <= 'z') ? char(*a - 'a' + 'A') : *a;
            if (u != *b) return false;
        }
        if (*a != *b) return false;
    }
    return true;
}
constexpr bool JePermutacija() {
    bool seen[ukupan_broj_efekata] = {};
    for (int p = 0; p < ukupan_broj_efekata; ++p) {
        int k = maper_mesta[p];
        if (k < 0 || k >= ukupan_broj_efekata || seen[k]) return false;
        seen[k] = true;
    }
    return true;
}
constexpr bool VinjeteRedom() {
    // Every overlay 0..37 is used exactly once, in increasing effect order.
    int next = 0;
    for (int k = 0; k < ukupan_broj_efekata; ++k) {
        if (vinjeta_efekta[k] == -1) continue;
        if (vinjeta_efekta[k] != next) return false;
        ++next;
    }
    return next == broj_vinjeta;
}
}  // namespace detail

static_assert(detail::VelikaSlovaOdgovaraju(), "captions must be the labels in upper case");
static_assert(detail::JePermutacija(), "the order table must be a permutation of 0..59");
static_assert(detail::VinjeteRedom(), "overlays 0..37 are each used once, in order");
static_assert(maper_mesta[0] == 38 && maper_mesta[59] == 52);
static_assert(detail::IstiTekst(imena_efekata[42], "Lomo") && detail::IstiTekst(imena_efekata[52], "Lomo"));

}  // namespace tabele_efekata
