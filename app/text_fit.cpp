// Text measuring with the renderer's own layout.
#include "app/text_fit.h"

#include <cmath>

#include "localization/spisak_tekstova.h"
#include "platform/device/device.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"
#include "platform/engine/renderers.h"
#include "platform/text/text_layout.h"

namespace {

// The scale an object's parents give it (rotation is not used by labels).
eng::Vec2 SkalaRoditelja(const eng::GameObject* o) {
    // Starts at the parent, so the object's own scale is left out: IzmeriTekstove applies that to
    // the text but not to its frame, which is in the parent's units.
    eng::Vec2 s{1, 1};
    for (const eng::GameObject* p = o->parent(); p; p = p->parent()) {
        s.x *= p->localScale.x;
        s.y *= p->localScale.y;
    }
    return s;
}

}  // namespace

// Height is compared by size alone, while width is checked at both edges, so a shifted text can
// fail even when it is narrower than its frame. Half a pixel of slack absorbs rounding, and a
// nonzero missing count fails at any size.
bool MeraTeksta::staje() const {
    constexpr float kLuft = 0.5f;
    return nedostaje == 0 && visina <= okvirVisina + kLuft && levo >= okvirLevo - kLuft &&
           levo + sirina <= okvirLevo + okvirSirina + kLuft;
}

// Lays out each framed 3D text at its current scale and returns sizes in pixels, with x measured
// from the label's base position. Entries without a transform, a label or a positive frame are
// skipped, so the result can be shorter than the list.
std::vector<MeraTeksta> IzmeriTekstove(const Spisak_Tekstova& spisak, int screenWidth, int screenHeight) {
    (void)screenWidth;
    std::vector<MeraTeksta> mere;
    eng::text::TextLayouter layouter;
    std::vector<eng::text::PlacedGlyph> glyphs;
    const float k = float(screenHeight) / 10.0f;  // pixels per world unit
    for (const Tekstovi& t : spisak.tekstovi) {
        if (t.Tip_doticnog_teksta != Tip_teksta::Standardan_3d_Text || !t.transform_teksta) continue;
        if (!(t.okvir.x > 0) || !(t.okvir.y > 0)) continue;
        const eng::TextLabel* label = t.transform_teksta->GetComponent<eng::TextLabel>();
        if (!label) continue;
        const eng::Vec2 r = SkalaRoditelja(t.transform_teksta);
        const eng::Vec3& s = t.transform_teksta->localScale;
        eng::text::LayoutStyle style;
        // Line height follows the vertical scale and wrap width the horizontal one; a wrap width
        // of 0 stays 0, which keeps the text on one line.
        style.lineHeight = label->characterSize * r.y * s.y * k;
        style.lineSpacing = label->lineSpacing;
        style.wrapWidth = label->wrapWidth > 0 ? label->wrapWidth * r.x * s.x * k : 0;
        style.anchor = label->anchor;
        style.alignment = label->alignment;
        style.richText = label->richText;
        glyphs.clear();
        const eng::text::TextBox box = layouter.Layout(label->font.get(), label->text, style, 0, 0, glyphs);
        MeraTeksta m;
        m.opis = t.opis_teksta;
        m.broj = t.redni_broj_u_xml_u;
        m.sirina = box.width;
        m.visina = box.height;
        m.okvirSirina = t.okvir.x * r.x * k;
        m.okvirVisina = t.okvir.y * r.y * k;
        // The label's shift from its base position moves the text's left edge but not the frame,
        // so staje() sees the offset.
        m.pomak = (t.transform_teksta->localPosition.x - t.osnovna_pozicija.x) * r.x * k;
        m.levo = box.left + m.pomak;
        // The box is anchored like the text: centred on a centred label, starting at a
        // left-anchored one, ending at a right-anchored one.
        switch (label->anchor) {
            case eng::TextAnchor::UpperLeft: case eng::TextAnchor::MiddleLeft: case eng::TextAnchor::LowerLeft:
                m.okvirLevo = 0;
                break;
            case eng::TextAnchor::UpperRight: case eng::TextAnchor::MiddleRight: case eng::TextAnchor::LowerRight:
                m.okvirLevo = -m.okvirSirina;
                break;
            // On a 1920-pixel-high screen k is 192, so a centred frame 2 units wide under unscaled
            // parents is 384 pixels and starts at -192.
            default: m.okvirLevo = -m.okvirSirina / 2; break;
        }
        m.nedostaje = box.missing;
        m.linija = style.lineHeight;
        m.prelama = t.osnovna_sirina_reda > 0;
        mere.push_back(std::move(m));
    }
    return mere;
}

// The device is installed before the scene is built because builders such as BuildStartupGate
// query it. Preferences that are already open are kept.
ScenaZaTekstove::ScenaZaTekstove(int w, int h, const std::string& folder) {
    eng::Files::SetPersistentDataPath(folder);
    if (!eng::Prefs::IsOpen()) (void)eng::Prefs::Open("");
    eng::DesktopDeviceOptions dev;
    dev.headless = true;
    dev.dataDir = folder;
    dev.picturesDir = folder + "/slike";
    eng::Device::Install(eng::MakeDesktopDevice(dev));
    eng::EngineConfig cfg;
    cfg.screenWidth = w;
    cfg.screenHeight = h;
    cfg.render = false;
    engine = std::make_unique<eng::Engine>(cfg);
    ctx = std::make_unique<SceneContext>(engine->scene(), w, h);
    BuildScene(*ctx);
    eng::GameObject* o = engine->scene().Find("Spisak_Tekstova");
    // Borrowed from the scene, and null when the object or its component is absent.
    spisak = o ? o->GetComponent<Spisak_Tekstova>() : nullptr;
}

ScenaZaTekstove::~ScenaZaTekstove() {
    // The context refers to the engine's scene, so it goes first.
    ctx.reset();
    engine.reset();
}
