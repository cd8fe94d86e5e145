// Measuring the catalogued texts as the renderer lays them out: for every entry of the
// text catalogue, the size of its drawn block against its box on a given screen, and the
// characters that no font has. The language resources' scale factors come from this
// measure (tools/fit_texts), and the tests check every language with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/scene_context.h"
#include "platform/engine/engine.h"

class Spisak_Tekstova;

struct MeraTeksta {
    std::string opis;     // the entry's description (parent/name)
    int broj = 0;         // its text number
    float sirina = 0, visina = 0;          // the drawn block, pixels
    float okvirSirina = 0, okvirVisina = 0;  // its box, pixels
    float levo = 0;       // left edge of the block from the label's base position, pixels
    float okvirLevo = 0;  // left edge of the box from the label's base position, pixels
    int nedostaje = 0;    // characters drawn as the missing-glyph box
    float pomak = 0;      // horizontal offset of the current language, pixels
    float linija = 0;     // the height of one line of the text as drawn, pixels
    bool prelama = false; // a wrapped label: its lines keep their length whatever its scale
    // Inside the box (half a pixel of slack for rounding).
    bool staje() const;
};

// The screen shapes every text must fit on: phones from 5:3 to 21:9 and tablets. The
// tallest are the narrowest in world units (the main camera shows 10 units of height), so
// their boxes that follow the screen's width are the tightest.
struct EkranZaTekstove {
    int w, h;
};
inline constexpr EkranZaTekstove kEkraniZaTekstove[] = {
    {1080, 1920}, {1080, 2160}, {1080, 2400}, {1080, 2520}, {1440, 3200},
    {1080, 1800}, {800, 1280},  {768, 1024},  {1536, 2048},
};

// Every localised entry with a box, on a screen of screenWidth × screenHeight pixels
// (the main camera shows 10 world units of height).
std::vector<MeraTeksta> IzmeriTekstove(const Spisak_Tekstova& spisak, int screenWidth, int screenHeight);

// The whole scene built headless (nothing drawn, nothing started) on a w × h screen, for
// measuring its texts outside the running application (fit_texts, tests, benchmarks).
// `folder` becomes the data folder: the preference store is opened in memory and a
// headless desktop device writes there.
struct ScenaZaTekstove {
    ScenaZaTekstove(int w, int h, const std::string& folder);
    ~ScenaZaTekstove();
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<SceneContext> ctx;
    Spisak_Tekstova* spisak = nullptr;  // nullptr when the scene has no catalogue
};
