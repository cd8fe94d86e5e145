// fit_texts: sets the scale factor of every text in the language resources so that it
// fits its box on every screen shape. Run by hand after a translation changes:
//
//   fit_texts assets/Lokalizacija
//
// It builds the whole scene headless on every screen shape of kEkraniZaTekstove (ordinary,
// tall and tablet screens), puts every language in at scale 1, measures each catalogued label with the renderer's layout and writes the
// largest scale (at most 1, in hundredths) at which the text fits all of its boxes into
// the first attribute of that text. Everything else in the files stays as it is.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/text_fit.h"
#include "localization/spisak_tekstova.h"
#include "platform/base/log.h"
#include "platform/prefs/prefs.h"

namespace {

std::vector<std::string> Linije(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> l;
    for (std::string s; std::getline(in, s);) l.push_back(s);
    return l;
}

// The text lines ("<t s=\"…\" …>") in order; their scale attribute is the first one.
bool JeTekst(const std::string& l) { return l.find("<t s=\"") != std::string::npos; }

std::string SaSkalom(const std::string& l, const std::string& skala) {
    const size_t a = l.find("s=\"") + 3, b = l.find('"', a);
    return l.substr(0, a) + skala + l.substr(b);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fit_texts <folder of the language resources>\n");
        return 2;
    }
    const std::filesystem::path izvor = argv[1];
    char tmpl[] = "/tmp/velmora-fit-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::filesystem::path tmp = tmpl;
    std::filesystem::create_directories(tmp / "jezici");
    eng::Log::SetStderrLevel(eng::LogLevel::Off);

    std::map<std::string, std::vector<std::string>> fajlovi;
    for (const std::string& ime : Spisak_Tekstova::SviJezici()) fajlovi[ime] = Linije(izvor / (ime + ".xml"));

    // The languages with the given scales (a text without one at 1) where the measuring
    // scenes read them.
    using Skale = std::map<std::string, std::map<int, float>>;  // language → text → scale
    const auto zapisi = [&](const Skale& skale) {
        for (const auto& [ime, linije] : fajlovi) {
            std::ofstream out(tmp / "jezici" / (ime + ".xml"));
            int broj = 0;
            for (const std::string& l : linije) {
                if (!JeTekst(l)) {
                    out << l << "\n";
                    continue;
                }
                const auto j = skale.find(ime);
                const auto it = j == skale.end() ? std::map<int, float>::const_iterator() : j->second.find(broj);
                char buf[16];
                std::snprintf(buf, sizeof buf, "%.2f",
                              j != skale.end() && it != j->second.end() ? double(it->second) : 1.0);
                out << SaSkalom(l, buf) << "\n";
                ++broj;
            }
        }
    };
    // Each text's least room over all its boxes on every screen shape: how many times
    // larger it could be drawn (below 1 when it does not fit), and whether it fits.
    struct Prostor {
        float puta = 1e9f;
        bool staje = true;
    };
    using Prostori = std::map<std::string, std::map<int, Prostor>>;
    const auto izmeri = [&](Prostori& p) -> bool {
        for (const EkranZaTekstove& e : kEkraniZaTekstove) {
            ScenaZaTekstove scena(e.w, e.h, tmp.string());
            Spisak_Tekstova* spisak = scena.spisak;
            if (!spisak) return false;
            spisak->folder_resursa = (tmp / "jezici").string();
            for (const std::string& ime : Spisak_Tekstova::SviJezici()) {
                spisak->Promeni_Jezik(ime);
                if (!spisak->poslednja_primena_uspela) {
                    std::fprintf(stderr, "fit_texts: %s cannot be applied\n", ime.c_str());
                    return false;
                }
                for (const MeraTeksta& m : IzmeriTekstove(*spisak, e.w, e.h)) {
                    Prostor& pr = p[ime][m.broj];
                    if (m.sirina > 0) pr.puta = std::min(pr.puta, m.okvirSirina / m.sirina);
                    if (m.visina > 0) pr.puta = std::min(pr.puta, m.okvirVisina / m.visina);
                    pr.staje = pr.staje && m.staje();
                    if (m.nedostaje > 0)
                        std::fprintf(stderr, "fit_texts: %s text %d lacks %d glyphs\n", ime.c_str(), m.broj,
                                     m.nedostaje);
                }
            }
        }
        return true;
    };
    // The Thai font's tall line leaves its letters small: they may grow a little.
    const auto najvise = [](const std::string& ime) { return ime == "Tajlandski" ? 1.4f : 1.0f; };
    // Hundredths, rounded down, with a little room for glyph rounding.
    const auto zaokruzi = [](float s) { return std::floor(s * 0.98f * 100.0f) / 100.0f; };

    // First every text at scale 1, shrunk to the room that leaves. A text that wraps takes
    // fewer lines once it is smaller, so the room is measured again at the new scales and
    // a text with room to spare grows into it, as long as it still fits everywhere; one
    // that does not fit shrinks further.
    Skale skale, provereno;  // the current scales, and the last ones that fit everywhere
    zapisi(skale);
    for (int krug = 0; krug < 6; ++krug) {
        Prostori p;
        if (!izmeri(p)) return 1;
        bool promena = false;
        for (auto& [ime, tekstovi] : p)
            for (const auto& [broj, pr] : tekstovi) {
                const float gornja = najvise(ime);
                float& s = skale[ime].emplace(broj, 1.0f).first->second;
                if (pr.staje) provereno[ime][broj] = s;
                float nova = s;
                if (krug == 0) {
                    // At scale 1: the room it leaves, up to the language's limit.
                    nova = s * pr.puta >= gornja ? gornja : zaokruzi(s * pr.puta);
                } else if (!pr.staje || pr.puta < 1) {
                    nova = std::min(s - 0.01f, zaokruzi(s * pr.puta));
                } else if (pr.puta > 1.03f && s < gornja) {
                    nova = std::max(s, s * pr.puta >= gornja ? gornja : zaokruzi(s * pr.puta));
                }
                nova = std::max(0.3f, nova);
                if (std::fabs(nova - s) > 0.001f) promena = true;
                s = nova;
            }
        if (!promena) break;
        zapisi(skale);
    }
    // Whatever moved in the last round without being measured falls back to its last
    // scale that fitted everywhere.
    {
        Prostori p;
        if (!izmeri(p)) return 1;
        for (auto& [ime, tekstovi] : p)
            for (const auto& [broj, pr] : tekstovi)
                if (pr.staje) provereno[ime][broj] = skale[ime][broj];
                else if (!provereno[ime].count(broj)) provereno[ime][broj] = skale[ime][broj];
    }
    skale = provereno;

    for (auto& [ime, linije] : fajlovi) {
        int broj = 0;
        std::ofstream out(izvor / (ime + ".xml"));
        for (const std::string& l : linije) {
            if (!JeTekst(l)) {
                out << l << "\n";
                continue;
            }
            const auto it = skale[ime].find(broj);
            float s = it == skale[ime].end() ? 1.0f : std::max(0.3f, it->second);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.2f", double(s));
            std::string v = buf;
            if (v == "1.00") v = "1";
            out << SaSkalom(l, v) << "\n";
            ++broj;
        }
    }
    eng::Prefs::Close();
    std::filesystem::remove_all(tmp);
    return 0;
}
