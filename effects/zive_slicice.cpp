#include "effects/zive_slicice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/effect_tables.h"
#include "effects/kontrola_efekata.h"
#include "effects/slajder_za_efekte.h"
#include "platform/engine/renderers.h"
#include "platform/engine/time.h"
#include "platform/render/raster.h"

namespace {

// A texture's image scaled down to n × n with premultiplied alpha (box filter), the way an
// overlay is laid over a thumbnail.
eng::Image UmanjiPremnozeno(const eng::Image& src, int n) {
    eng::Image out(n, n);
    for (int y = 0; y < n; ++y) {
        const int y0 = y * src.height / n, y1 = std::max(y0 + 1, (y + 1) * src.height / n);
        for (int x = 0; x < n; ++x) {
            const int x0 = x * src.width / n, x1 = std::max(x0 + 1, (x + 1) * src.width / n);
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint8_t* p = src.at(sx, sy);
                    for (int c = 0; c < 3; ++c) sum[c] += uint32_t(p[c]) * p[3];
                    sum[3] += p[3];
                }
            const uint32_t count = uint32_t((y1 - y0) * (x1 - x0));
            uint8_t* o = out.at(x, y);
            for (int c = 0; c < 3; ++c) o[c] = uint8_t((sum[c] / 255 + count / 2) / count);
            o[3] = uint8_t((sum[3] + count / 2) / count);
        }
    }
    return out;
}

}  // namespace

eng::GameObject* ZiveSlicice::Dugme(int k) const {
    const auto* traka = gameObject()->GetComponent<SlajderZaEfekte>();
    if (!traka || !traka->Parent_za_dugmice || k >= traka->Parent_za_dugmice->childCount()) return nullptr;
    return traka->Parent_za_dugmice->GetChild(k);
}

bool ZiveSlicice::Vidljiva(int k) const {
    Pogled p;
    PogledKamere(eng::Camera::Main(), p);
    return Polovina(k, p) >= 0;
}

void ZiveSlicice::PogledKamere(const eng::Camera* kamera, Pogled& p) const {
    const auto* traka = gameObject()->GetComponent<SlajderZaEfekte>();
    p.red = traka ? traka->Parent_za_dugmice : nullptr;
    p.skale.clear();
    p.ima = p.red && kamera;
    if (!p.ima) return;
    p.matrica = p.red->WorldMatrix();
    for (const eng::GameObject* o = p.red; o; o = o->parent()) p.skale.push_back(o->localScale.x);
    p.kamera = kamera->CurrentMapping();
}

int ZiveSlicice::Polovina(int k, const Pogled& p) const {
    if (!p.ima || k >= p.red->childCount()) return -1;
    const eng::GameObject* dugme = p.red->GetChild(k);
    if (!dugme || !dugme->activeInHierarchy()) return -1;
    // A button's world position and lossy scale, as the button's own calls give them.
    const eng::Vec3 c = p.matrica.Apply(dugme->localPosition);
    float skala = dugme->localScale.x;
    for (float s : p.skale) skala *= s;
    const float pola = 0.6f * std::fabs(skala);
    const float levo = p.kamera.WorldToViewport({c.x - pola, c.y, c.z}).x;
    const float desno = p.kamera.WorldToViewport({c.x + pola, c.y, c.z}).x;
    if (!(std::max(levo, desno) > 0 && std::min(levo, desno) < 1)) return -1;
    return levo + desno < 1 ? 0 : 1;
}

void ZiveSlicice::UzmiSliku(const IzvorSlicica& izvor) {
    const eng::Image& slika = izvor.slika->image;
    const float tw = float(slika.width), th = float(slika.height);
    // Texel position (continuous, top row first) of three corners of the square view:
    // top-left, top-right and bottom-left.
    eng::Vec2 p00, p10, p01;
    if (izvor.kvad && izvor.kamera) {
        auto texel = [&](float vx, float vy) {
            const eng::Vec3 svet = izvor.kamera->ViewportToWorldPoint({vx, vy, 0});
            const eng::Vec3 l = izvor.kvad->InverseTransformPoint(svet);
            return eng::Vec2{tw * (l.x + 0.5f), th * (0.5f - l.y)};
        };
        p00 = texel(0, 1);
        p10 = texel(1, 1);
        p01 = texel(0, 0);
    } else {
        const float s = std::min(tw, th);
        p00 = {(tw - s) / 2, (th - s) / 2};
        p10 = {p00.x + s, p00.y};
        p01 = {p00.x, p00.y + s};
    }
    const int n = kStrana;
    const eng::Vec2 dx{(p10.x - p00.x) / float(n), (p10.y - p00.y) / float(n)};
    const eng::Vec2 dy{(p01.x - p00.x) / float(n), (p01.y - p00.y) / float(n)};
    // Several samples per thumbnail pixel (up to 2 × 2), so a large picture is averaged,
    // not picked from.
    const float korak = std::max(std::hypot(dx.x, dx.y), std::hypot(dy.x, dy.y));
    const int m = std::clamp(int(std::ceil(korak)), 1, 2);
    // Sample positions (p00 + dx·u) + dy·v at the sample centres u, v: the first sum per
    // column of samples, the second term per row of them.
    const int samples = n * m;
    float ux[2 * kStrana], uy[2 * kStrana], vx[2 * kStrana], vy[2 * kStrana];
    for (int s = 0; s < samples; ++s) {
        const float t = float(s / m) + (float(s % m) + 0.5f) / float(m);
        ux[s] = p00.x + dx.x * t;
        uy[s] = p00.y + dx.y * t;
        vx[s] = dy.x * t;
        vy[s] = dy.y * t;
    }
    eng::raster::AverageSamples(slika, ux, uy, vx, vy, n, m, osnova_);
}

void ZiveSlicice::Nacrtaj(int k) {
    Efekat& e = efekti_[size_t(k)];
    eng::GameObject* dugme = Dugme(k);
    eng::GameObject* nosac = dugme ? dugme->Find("slicica") : nullptr;
    auto* sprajt = nosac ? nosac->GetComponent<eng::SpriteRenderer>() : nullptr;
    if (!sprajt) return;
    if (!e.slicica) {
        // The strip's own texture, so two screens' strips never show each other's picture.
        e.slicica = std::make_shared<eng::Texture>(kStrana, kStrana);
        e.slicica->name = "slicica_uzivo_" + std::to_string(k + 1);
        e.slicica->opaqueHint = true;  // every refresh writes alpha 255
    }
    if (sprajt->sprite != e.slicica) sprajt->sprite = e.slicica;

    const auto* kontrola = [&]() -> const kontrolaEfekata* {
        const auto* traka = gameObject()->GetComponent<SlajderZaEfekte>();
        return traka && traka->kontrola_efekata ? traka->kontrola_efekata->GetComponent<kontrolaEfekata>() : nullptr;
    }();
    // The table and overlay the effect attaches, kept while they stay the same.
    const eng::Texture* tabela = kontrola ? kontrola->filteri[size_t(k)].get() : nullptr;
    if (tabela) tabela->Ready();  // the table may still be decoding in the background
    if (tabela != e.tabelaIz || (tabela && tabela->version() != e.tabelaVerzija)) {
        e.tabelaIz = tabela;
        e.tabelaVerzija = tabela ? tabela->version() : 0;
        auto lut = tabela ? eng::Lut3D::FromStrip(tabela->image) : eng::Result<eng::Lut3D>(eng::Fail("no table"));
        e.tabela = lut ? std::make_shared<eng::Lut3D>(std::move(lut.value())) : nullptr;
        e.spremna.reset();
    }
    if (e.tabela && !e.spremna) e.spremna = std::make_unique<eng::GradingTable>(e.tabela);
    const int v = tabele_efekata::VinjetaZaEfekat(k);
    const eng::GameObject* vinjetaObj = (kontrola && v >= 0) ? kontrola->vinjete[size_t(v)] : nullptr;
    const auto* vinjetaSprajt = vinjetaObj ? vinjetaObj->GetComponent<eng::SpriteRenderer>() : nullptr;
    const eng::Texture* vinjeta = vinjetaSprajt && vinjetaSprajt->visible ? vinjetaSprajt->sprite.get() : nullptr;
    if (vinjeta) vinjeta->Ready();
    if (vinjeta != e.vinjetaIz) {
        e.vinjetaIz = vinjeta;
        e.vinjeta = vinjeta && !vinjeta->image.empty()
                        ? std::make_shared<eng::Image>(UmanjiPremnozeno(vinjeta->image, kStrana))
                        : nullptr;
    }

    eng::Image& slika = e.slicica->image;
    if (slika.width != kStrana || slika.height != kStrana) slika = eng::Image(kStrana, kStrana);
    slika.pixels = osnova_.pixels;
    if (e.spremna) e.spremna->Grade(slika, {0, 0, kStrana, kStrana});
    // The overlay (premultiplied) over the graded picture, which stays opaque: the
    // button's face over it rounds its corners.
    if (e.vinjeta) eng::raster::BlendPremultipliedRow(slika.pixels.data(), e.vinjeta->pixels.data(), kStrana * kStrana);
    e.slicica->MarkChanged();
    e.prikazano = generacija_;
    ++osvezavanja_[size_t(k)];
}

void ZiveSlicice::OnLateUpdate() {
    if (!izvor_slike) return;
    const IzvorSlicica izvor = izvor_slike();
    const eng::Texture* slika = izvor.slika.get();
    if (!slika || slika->width() < 32 || slika->height() < 32) return;  // no real picture yet
    const double sada = eng::Time::Seconds();
    const double pre = promenjeno_;  // when the picture changed before
    bool novaSada = false, drugaSlika = false;
    if (slika != videnaSlika_ || slika->version() != videnaVerzija_) {
        drugaSlika = slika != videnaSlika_;
        if (drugaSlika) uzeto_ = -1e9;
        videnaSlika_ = slika;
        videnaVerzija_ = slika->version();
        zastarela_ = true;
        novaSada = true;
        promenjeno_ = sada;
    }
    // Which halves of the view are refreshed in this frame, and whether the picture is
    // taken anew for them.
    bool osvezi[2] = {false, false};
    bool uzmi = false;
    if (drugaSlika) {
        // Another picture (a new crop, the other camera) is shown at once.
        osvezi[0] = osvezi[1] = uzmi = true;
    } else if (novaSada) {
        // A picture that keeps changing is taken in a frame that brought a new one, which
        // is drawn anyway, so a refresh never costs a frame of its own (the window draws
        // only frames that change); the small tolerance keeps a camera frame that comes a
        // little early from being skipped. The two halves take turns, the one refreshed
        // longer ago first; the second draws from the picture the first took when that
        // is less than an interval old. A picture that had been steady for an interval is
        // shown on both at once.
        for (int h = 0; h < 2; ++h) osvezi[h] = sada - osvezenaPolovina_[h] >= razmak * 0.9;
        const bool tece = sada - pre < razmak;
        if (tece && osvezi[0] && osvezi[1]) osvezi[osvezenaPolovina_[1] < osvezenaPolovina_[0] ? 0 : 1] = false;
        uzmi = (osvezi[0] || osvezi[1]) && sada - uzeto_ >= razmak * 0.9;
        for (int h = 0; h < 2; ++h)
            if (osvezi[h]) osvezenaPolovina_[h] = sada;
    } else if (sada - promenjeno_ >= razmak - 1e-4) {
        // A picture that stopped changing is taken once it has been still for an
        // interval, and every thumbnail in view shows it.
        osvezi[0] = osvezi[1] = true;
        uzmi = zastarela_ && sada - uzeto_ >= razmak - 1e-4;
    }
    if (uzmi && zastarela_) {
        UzmiSliku(izvor);
        ++generacija_;
        uzeto_ = sada;
        zastarela_ = false;
    }
    if (generacija_ == 0) return;
    PogledKamere(eng::Camera::Main(), pogled_);
    for (int k = 0; k < tabele_efekata::ukupan_broj_efekata; ++k) {
        Efekat& e = efekti_[size_t(k)];
        const int h = Polovina(k, pogled_);
        // A thumbnail that comes into view is brought up to date at once.
        if (h >= 0 && e.prikazano != generacija_ && (osvezi[h] || !e.bilaVidljiva)) Nacrtaj(k);
        e.bilaVidljiva = h >= 0;
        if (h < 0) e.spremna.reset();
    }
}
