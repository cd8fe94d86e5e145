// fit_texts: sets the scale factor of every text in the language resources so that it
// fits its box on every screen shape. Run by hand after a translation changes:
//
//   fit_texts assets/Lokalizacija
//
// It builds the whole scene headless on every screen shape of kEkraniZaTekstove (ordinary,
// tall and tablet screens), puts every language in at scale 1, measures each catalogued
// label with the renderer's layout and writes the largest scale (at most 1, in hundredths)
// at which the text fits all of its boxes into the first attribute of that text. A one-line label grows and shrinks as a whole, so one
// measure gives its scale; a wrapped label keeps its line length on the screen and takes
// fewer lines as it shrinks, so its scale is searched for, a hundredth at a time from the
// top. Everything else in the files stays as it is.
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
    // A language's resource with the given scales (texts not named: 1).
    auto zapisi = [&](const std::string& ime, const std::map<int, float>& skale) {
        std::ofstream out(tmp / "jezici" / (ime + ".xml"));
        int broj = 0;
        for (const std::string& l : fajlovi[ime]) {
            if (!JeTekst(l)) {
                out << l << "\n";
                continue;
            }
            const auto it = skale.find(broj++);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.2f", double(it == skale.end() ? 1.0f : it->second));
            out << SaSkalom(l, buf) << "\n";
        }
    };

    std::map<std::string, std::map<int, float>> skale;  // language → text → scale
    for (const EkranZaTekstove& e : kEkraniZaTekstove) {
        ScenaZaTekstove scena(e.w, e.h, tmp.string());
        Spisak_Tekstova* spisak = scena.spisak;
        if (!spisak) return 1;
        spisak->folder_resursa = (tmp / "jezici").string();
        for (const std::string& ime : Spisak_Tekstova::SviJezici()) {
            auto primeni = [&](const std::map<int, float>& s) {
                zapisi(ime, s);
                spisak->Promeni_Jezik(ime);
                if (!spisak->poslednja_primena_uspela) {
                    std::fprintf(stderr, "fit_texts: %s cannot be applied\n", ime.c_str());
                    std::exit(1);
                }
                return IzmeriTekstove(*spisak, e.w, e.h);
            };
            // The Thai font's tall line leaves its letters small: they may grow a little.
            const float najvise = ime == "Tajlandski" ? 1.4f : 1.0f;
            std::map<int, float> ovde;      // text → scale on this screen
            std::map<int, bool> prelama;    // texts with a wrapped place
            for (const MeraTeksta& m : primeni({})) {
                float s = najvise;
                if (m.sirina > 0) s = std::min(s, m.okvirSirina / m.sirina);
                if (m.visina > 0) s = std::min(s, m.okvirVisina / m.visina);
                // Hundredths, rounded down, with a little room for glyph rounding.
                if (s < najvise) s = std::floor(s * 0.98f * 100.0f) / 100.0f;
                auto [it, novo] = ovde.emplace(m.broj, s);
                if (!novo) it->second = std::min(it->second, s);
                if (m.prelama) prelama[m.broj] = true;
                if (m.nedostaje > 0)
                    std::fprintf(stderr, "fit_texts: %s text %d lacks %d glyphs\n", ime.c_str(), m.broj, m.nedostaje);
            }
            // Wrapped texts: the largest hundredth at which every place fits with 2 % to
            // spare; the one-measure scale above always fits and is the floor.
            std::map<int, float> trazi;
            for (const auto& [k, da] : prelama)
                if (da && ovde[k] < najvise) trazi[k] = najvise;
            while (!trazi.empty()) {
                std::map<int, bool> staje;
                for (const auto& [k, c] : trazi) staje[k] = true;
                for (const MeraTeksta& m : primeni(trazi))
                    if (trazi.count(m.broj))
                        staje[m.broj] = staje[m.broj] && m.staje() && m.sirina * 1.02f <= m.okvirSirina &&
                                        m.visina * 1.02f <= m.okvirVisina;
                for (auto it = trazi.begin(); it != trazi.end();) {
                    const float dalje = std::round((it->second - 0.01f) * 100.0f) / 100.0f;
                    if (staje[it->first] || dalje <= ovde[it->first]) {
                        if (staje[it->first]) ovde[it->first] = it->second;
                        it = trazi.erase(it);
                    } else {
                        it->second = dalje;
                        ++it;
                    }
                }
            }
            for (const auto& [k, s] : ovde) {
                auto [it, novo] = skale[ime].emplace(k, s);
                if (!novo) it->second = std::min(it->second, s);
            }
        }
    }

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
