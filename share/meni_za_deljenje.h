// MeniZaDeljenje: the desktop's share sheet. Sharing without a target application opens
// it over the gallery, as a phone opens its share chooser: a card with a row for each
// thing this computer can do with the picture (copy it, e-mail it, show it in its folder,
// open it with another application) and Cancel. While it is open it takes every touch
// and key, so nothing behind it reacts. A row acts on a release over the row the press
// hit; Cancel, the back key or a tap beside the card closes it.
#pragma once

#include <array>
#include <string>

#include "platform/device/desktop_share.h"
#include "platform/engine/object.h"

class MeniZaDeljenje : public eng::Component {
public:
    static inline MeniZaDeljenje* meni = nullptr;

    // Set up with the scene: one row per action (in eng::ShareAction order), the card
    // backgrounds for one to four rows, Cancel and the dimmed backdrop.
    std::array<eng::GameObject*, 4> redovi{};
    std::array<eng::GameObject*, 4> karte{};
    eng::GameObject* dugme_otkazi = nullptr;
    eng::GameObject* pozadina = nullptr;
    // Everything the sheet shows; the component's own object stays on, so that it is the
    // device's share sheet from the start.
    eng::GameObject* sadrzaj = nullptr;
    float najnizi_red_y = 0;  // where the last shown row goes (local y); the others stack above it
    float razmak_redova = 0;

    std::string putanja;                     // the picture being shared
    eng::GameObject* temp_transform = nullptr;  // the row or button under the last press

    ~MeniZaDeljenje() override;
    void OnCreate() override;  // single instance; becomes the device's share sheet
    void OnUpdate() override;

    // Opens the sheet for a picture; false when this desktop can do nothing with it.
    bool Prikazi(const std::string& putanja_slike);
    void Zatvori();
    bool Otvoren() const;
    // The actions of the rows now shown, top to bottom.
    const std::vector<eng::ShareAction>& Prikazane() const { return prikazane_; }

private:
    std::vector<eng::ShareAction> prikazane_;
};
