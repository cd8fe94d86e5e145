/*
 * Corrects positions, touch areas, draw order and visibility when an object is created, started or
 * switched on. The layout decisions compare the ratio from OdnosEkrana with fixed thresholds, and
 * below them the scene's own positions stay. The two user-interface shift kinds each keep that
 * ratio in static fields, so NovaScena has to run before the objects of a rebuilt scene are
 * created or switched on, or they would use the previous screen's ratio.
 */
#include "ui/prilagodjavanje_ekranu.h"

#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/particles.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"

namespace prilagodjavanje {
float OdnosEkrana() {
    const int w = eng::Screen::width(), h = eng::Screen::height();
    return w > 0 ? float(h) / float(w) : 1.0f;
}
}  // namespace prilagodjavanje

// Clears only the shared ratios; each object's own setted flag stays, so an object already shifted
// is not shifted twice.
void prilagodjavanje::NovaScena() {
    PodesiPozicijuUIiPhoneX::kolicnik = 1;
    PodesiPozicijuUIiPhoneX::setovanKolicnik = false;
    PodesiPozicijuUIiPhoneXObjekata::kolicnik = 1;
    PodesiPozicijuUIiPhoneXObjekata::setovanKolicnik = false;
}

void PodesiPozicijuTransformiPhoneX::OnEnable() {
    const float r = prilagodjavanje::OdnosEkrana();
    if (r < 2.0f) return;
    eng::GameObject* o = gameObject();
    // At 1080 x 2400 the ratio is 2.22, so only y changes; at 1000 x 2340 it is 2.34 and the named
    // icons move in x too.
    if (r > 2.278f && (o->name == "icon-camera" || o->name == "gallery icon" || o->name == "more apps icon"))
        o->localPosition.x = -0.91f;
    o->localPosition.y = posY;
}

void PodesiPozicijuBoxCollideriPhoneX::OnEnable() {
    if (prilagodjavanje::OdnosEkrana() < 2.0f) return;
    if (auto* c = gameObject()->GetComponent<eng::BoxCollider>()) c->center.y = posY;
}

void MainScreenButtonsPatchS8::OnStart() {
    const bool visok = prilagodjavanje::OdnosEkrana() > 1.8f;
    if (bckS8) bckS8->SetActive(visok);
    if (bckStandard) bckStandard->SetActive(!visok);
}

void LevoDesno::OnCreate() {
    if (!KameraUOdnosuNaKojuSePoravnava) return;
    const float x = desno ? float(eng::Screen::width()) : 0.0f;
    const eng::Vec3 ivica = KameraUOdnosuNaKojuSePoravnava->ScreenToWorldPoint({x, 0, 0});
    eng::Vec3 p = gameObject()->worldPosition();
    p.x = ivica.x;
    gameObject()->SetWorldPosition(p);
}

void BoxColiderSizeFitter::OnEnable() { StartTask("Uklopi", Uklopi()); }

eng::Task BoxColiderSizeFitter::Uklopi() {
    // Waiting lets a sprite size set earlier in the same frame reach the collider.
    co_await eng::WaitEndOfFrame{};
    auto* sprajt = gameObject()->GetComponent<eng::SpriteRenderer>();
    auto* kolajder = gameObject()->GetComponent<eng::BoxCollider>();
    if (sprajt && kolajder) kolajder->size = {sprajt->size.x, kolajder->size.y, 0};
}

void TextSortingLayer::OnEnable() {
    for (auto& c : gameObject()->components())
        if (auto* r = dynamic_cast<eng::Renderable*>(c.get())) {
            r->sortingLayer = eng::SortingLayers::Id(NameOfSortingLayer);
            r->sortingOrder = SortingLayerOrder;
        }
}

// The step ignores frame time: 0.1 degrees a frame is 6 degrees a second at 60 frames, 3 at 30.
void OkreciSe::OnUpdate() { gameObject()->localRotation += brzina_rotacije; }

void PodesiPozicijuUIiPhoneX::OnEnable() {
    if (!setovanKolicnik) {
        kolicnik = prilagodjavanje::OdnosEkrana();
        setovanKolicnik = true;
    }
    // The shift is added, not assigned, so without setted every switching on would move the
    // element by posY again.
    if (kolicnik < 2.0f || setted) return;
    setted = true;
    gameObject()->localPosition.y += posY;
    eng::Log::Info("rt : " + std::to_string(gameObject()->localPosition.y));
}

void PodesiPozicijuUIiPhoneXObjekata::OnCreate() {
    if (setovanKolicnik) return;  // a later object of this kind: its lists wait for SetVrednost
    kolicnik = prilagodjavanje::OdnosEkrana();
    setovanKolicnik = true;
    SetVrednost();
}

// Before the ratio is taken kolicnik is 1, so a call returns without marking setted and can be
// repeated later.
void PodesiPozicijuUIiPhoneXObjekata::SetVrednost() {
    if (kolicnik < 2.0f || setted) return;
    setted = true;
    for (eng::GameObject* t : transformi) {
        if (!t) continue;
        t->localPosition.y += posY;
        eng::Log::Info("rt : " + std::to_string(t->localPosition.y));
    }
    for (eng::GameObject* t : transformi2)
        if (t) t->localPosition.y += posY2;
}

const eng::Color ParticlesSortingLayers::boje[7] = {
    {1, 0, 0, 1}, {0, 1, 1, 1}, {1, 0.92156863f, 0.015686275f, 1}, {0, 0, 1, 1},
    {0, 1, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 1},
};

void ParticlesSortingLayers::OnEnable() {
    auto* sistem = gameObject()->GetComponent<eng::ParticleSystem>();
    if (!sistem) return;
    sistem->sortingLayer = eng::SortingLayers::Id(ime_lejera);
    sistem->sortingOrder = rb_u_lejeru;
    // Both bounds are inclusive and must match the seven entries of boje.
    if (random_pocetna_boja) sistem->startColor = boje[std::uniform_int_distribution<int>(0, 6)(generator)];
}

void UnderAgeDisabler::OnEnable() {
    // An empty std::function throws when called, hence the test first.
    if (korisnikJeMaloletan && korisnikJeMaloletan()) gameObject()->SetActive(false);
}
