// ZiveSlicice: live thumbnails on the effect strip. Every thumbnail that is in view shows
// the screen's current picture (the live camera, or the cropped picture on the still-image
// screen) through its own effect's table and overlay, framed and turned the way the
// square view shows it. A picture that keeps changing (a camera) refreshes the
// thumbnails `razmak` apart, in frames that bring a new picture (15 times a second: every
// second frame of a 30-frame camera, so a late frame never pulls it under 10, and never a
// frame drawn for the thumbnails alone); the thumbnails in the left half of the view and
// those in the right half take turns, so that no frame pays for the whole strip and each
// frame redraws only half of it. A steady picture that changes, or another picture, is
// shown at once on all of them; a thumbnail that scrolls into view is brought up to
// date in that frame. Thumbnails out of view are not touched. A thumbnail is an opaque
// square (alpha 255 everywhere): the button's face, a frame laid over it, rounds its
// corners, so a refresh redraws the thumbnail alone and not what lies under it.
//
// It sits on the strip object next to SlajderZaEfekte and reads the button row from it
// and the tables and overlays from the effect controller (kontrola_efekata), so a
// thumbnail always shows exactly the grading its effect attaches. The screen sets
// `izvor_slike`; without it (or before the first real picture) the buttons keep the
// painted sample they were built with.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/image.h"
#include "platform/engine/camera.h"
#include "platform/engine/object.h"
#include "platform/engine/resources.h"
#include "platform/grading/grading.h"

// Where the thumbnails take their picture from: the texture the square view shows, the
// quad that shows it and the camera that looks at the quad. Without the quad or the
// camera a thumbnail is the texture's centre square.
struct IzvorSlicica {
    eng::TexturePtr slika;
    const eng::GameObject* kvad = nullptr;
    const eng::Camera* kamera = nullptr;
};

class ZiveSlicice : public eng::Component {
public:
    static constexpr int kStrana = 96;  // thumbnail side in pixels

    // The source-picture hook, asked once per frame.
    std::function<IzvorSlicica()> izvor_slike;
    // Seconds between refreshes while the picture keeps changing.
    float razmak = 1.0f / 15;

    // Whether the thumbnail of effect index k is in the main camera's view.
    bool Vidljiva(int k) const;
    // How many times thumbnail k has been redrawn from a picture (for tests and
    // benchmarks).
    int Osvezavanja(int k) const { return k >= 0 && k < 60 ? osvezavanja_[size_t(k)] : 0; }

    void OnLateUpdate() override;

private:
    struct Efekat {
        const eng::Texture* tabelaIz = nullptr;  // the table texture the kept table came from
        uint64_t tabelaVerzija = 0;
        std::shared_ptr<eng::Lut3D> tabela;
        // The table made ready for grading, kept while the thumbnail is in view.
        std::unique_ptr<eng::GradingTable> spremna;
        const eng::Texture* vinjetaIz = nullptr;
        std::shared_ptr<eng::Image> vinjeta;  // premultiplied, kStrana × kStrana
        eng::TexturePtr slicica;               // this strip's own thumbnail texture
        uint64_t prikazano = 0;                // the picture generation it shows (0: none)
        bool bilaVidljiva = false;             // in view in the last frame
    };

    // What placing the buttons in the view takes, found once for all of them: the button
    // row, its world matrix and its and its parents' x scales, the camera's mapping.
    struct Pogled {
        const eng::GameObject* red = nullptr;
        eng::Affine2D matrica;
        std::vector<float> skale;
        eng::Camera::Mapping kamera;
        bool ima = false;  // a row and a camera
    };
    // Fills `p` for the camera (its scales' room kept from one frame to the next).
    void PogledKamere(const eng::Camera* kamera, Pogled& p) const;

    eng::GameObject* Dugme(int k) const;
    // The half of the view thumbnail k is in (0 left, 1 right), or -1 when out of view.
    int Polovina(int k, const Pogled& pogled) const;
    void UzmiSliku(const IzvorSlicica& izvor);  // samples the picture into osnova_
    void Nacrtaj(int k);                        // thumbnail k from osnova_

    std::array<Efekat, 60> efekti_{};
    std::array<int, 60> osvezavanja_{};
    Pogled pogled_;                  // reused from frame to frame
    eng::Image osnova_;              // the picture at thumbnail size
    uint64_t generacija_ = 0;        // bumped whenever osnova_ is resampled
    const eng::Texture* videnaSlika_ = nullptr;
    uint64_t videnaVerzija_ = 0;
    double uzeto_ = -1e9;             // when osnova_ was last resampled
    double osvezenaPolovina_[2] = {-1e9, -1e9};  // when each half of the view was last refreshed
    double promenjeno_ = -1e9;        // when the picture last changed
    bool zastarela_ = false;          // the picture changed since osnova_ was taken
};
