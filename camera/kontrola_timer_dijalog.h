// kontrolaTimerDijalog: the picture-credits dialog (opened from the settings screen).
// Back and OK close it; the licence, author and picture buttons open their web
// addresses in the browser. A button acts on a release over the button that the press hit.
#pragma once

#include <string>

#include "platform/engine/object.h"

class kontrolaTimerDijalog : public eng::Component {
public:
    eng::GameObject* dugme_back = nullptr;
    eng::GameObject* dugme_ok = nullptr;
    eng::GameObject* dugme_za_licencu = nullptr;
    eng::GameObject* dugme_za_autora = nullptr;
    eng::GameObject* dugme_za_slicicu = nullptr;
    // The button under the last press that hit one of the five.
    eng::GameObject* temp_transform = nullptr;

    // The addresses the three link buttons open.
    static inline std::string adresa_licence = "https://creativecommons.org/licenses/by/2.0/";
    static inline std::string adresa_autora = "https://www.flickr.com/people/velmora-sample-photographer/";
    static inline std::string adresa_slicice = "https://www.flickr.com/photos/velmora-sample-photographer/1000000001/";

    void OnUpdate() override;
};
