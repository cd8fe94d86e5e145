// Small components that adapt the layout to the screen's shape, each on the object it
// moves: tall-screen positions of objects and touch areas, the background of the start
// screen's buttons, pinning to a screen edge, touch areas as wide as their element, the
// draw order of a renderer, and a slow turn of a decoration. The screen ratio is height
// divided by width in pixels; "tall" means 2.0 and more.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/object.h"
#include "platform/engine/task.h"

namespace prilagodjavanje {
// Screen height / width of the running engine (1 without a screen).
float OdnosEkrana();
// Forgets the ratio that the two user-interface shift kinds keep for the run. A scene
// built again in the same process (a test, a rebuild for another screen) takes its own
// screen's ratio, and its first group object applies its lists again.
void NovaScena();
}  // namespace prilagodjavanje

// On tall screens the object's local y becomes posY; on the tallest (above 2.278) the
// three start-screen icons also move to x = −0.91. Applied each time it is switched on.
class PodesiPozicijuTransformiPhoneX : public eng::Component {
public:
    float posY = 0;
    void OnEnable() override;
};

// On tall screens the centre y of the object's box collider becomes posY.
class PodesiPozicijuBoxCollideriPhoneX : public eng::Component {
public:
    float posY = 0;
    void OnEnable() override;
};

// Above ratio 1.8 the tall background (bckS8) is shown, otherwise the standard one.
class MainScreenButtonsPatchS8 : public eng::Component {
public:
    eng::GameObject* bckS8 = nullptr;
    eng::GameObject* bckStandard = nullptr;
    void OnStart() override;
};

// Puts the object's world x on the left (or, with desno, the right) edge of the screen as
// the given camera sees it; y and z stay.
class LevoDesno : public eng::Component {
public:
    const eng::Camera* KameraUOdnosuNaKojuSePoravnava = nullptr;
    bool desno = false;
    void OnCreate() override;
};

// Makes the object's box collider as wide as its sprite (the element's rectangle), at the
// end of the frame it is switched on in, keeping the collider's height.
class BoxColiderSizeFitter : public eng::Component {
public:
    void OnEnable() override;

private:
    eng::Task Uklopi();
};

// Sets the draw order of the object's renderer each time it is switched on.
class TextSortingLayer : public eng::Component {
public:
    std::string NameOfSortingLayer = "Default";
    int SortingLayerOrder = 0;
    void OnEnable() override;
};

// On tall screens the element's anchored position (its local position) moves up by posY,
// once per element however often it is switched on. The ratio is taken once per run, by
// the first element of this kind.
class PodesiPozicijuUIiPhoneX : public eng::Component {
public:
    float posY = 0;
    bool setted = false;
    static inline float kolicnik = 1;
    static inline bool setovanKolicnik = false;
    void OnEnable() override;
};

// The same shift for two lists of elements (posY for transformi, posY2 for transformi2),
// applied by the first object of this kind when it is created; a later one applies its
// own lists through SetVrednost. Its ratio is its own kind's, taken once per run.
class PodesiPozicijuUIiPhoneXObjekata : public eng::Component {
public:
    float posY = 0;
    std::vector<eng::GameObject*> transformi;
    float posY2 = 0;
    std::vector<eng::GameObject*> transformi2;
    bool setted = false;
    static inline float kolicnik = 1;
    static inline bool setovanKolicnik = false;
    void OnCreate() override;
    void SetVrednost();
};

// Sets the sorting layer and order of the object's particle system each time it is
// switched on and, with random_pocetna_boja, gives it one of seven start colours.
class ParticlesSortingLayers : public eng::Component {
public:
    std::string ime_lejera = "Default";
    int rb_u_lejeru = 0;
    bool random_pocetna_boja = false;
    // The seven start colours: red, cyan, yellow, blue, green, magenta, white.
    static const eng::Color boje[7];
    std::mt19937 generator{std::random_device{}()};  // tests may seed it
    void OnEnable() override;
};

// Switches its own object off, each time it is switched on, when the user is under age.
class UnderAgeDisabler : public eng::Component {
public:
    // The consent framework's answer (set with the scene; it sits in a layer above this
    // one). Without a framework nobody is under age.
    static inline std::function<bool()> korisnikJeMaloletan;
    void OnEnable() override;
};

// Turns the object about its z axis by brzina_rotacije degrees every frame.
class OkreciSe : public eng::Component {
public:
    float brzina_rotacije = 0.1f;
    void OnUpdate() override;
};
