// Builders for the effect parts shared by the live camera screen and the still-image
// screen: the effect strip (SlajderZaEfekte with its button row, highlight and
// slider-and-clicker), the effect name display (FadeImeEfekta) and the effect controller
// (kontrolaEfekata with its vignette overlays, captions and next/previous buttons).
//
// Typical use from a screen builder (UI objects on kLayerUI, under a parent at the origin
// without rotation or scale, since the strip places itself per screen shape):
//
//   eng::GameObject* name  = BuildEffectNameDisplay(ctx, screenRoot, "Fade_Ime_Efekta", {0, 1.5f, -8});
//   eng::GameObject* strip = BuildEffectStrip(ctx, screenRoot, "Slajder_i_kliker");
//   EffectControllerLayout look;             // next/prev button places, overlay place
//   eng::GameObject* fx = BuildEffectController(ctx, screenRoot, effectCameraObject,
//                                               strip, name, "kontrola_efekata", look);
//
// Build the name display before the strip (an earlier sibling): both react to the screen
// being switched on, and the display's hide-at-once must come before the strip's entry
// selection announces the effect.
//
// BuildEffectController wires the three together (strip → controller and name display,
// controller → strip, controller captions → the name display's labels). The overlays are
// drawn by an overlay camera on kLayerOverlay that the screen builder creates with the
// effect camera's viewport, looking at layout.overlayCentre with ortho size 5.
#pragma once

#include <string>

#include "app/scene_context.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"

// The strip object named `name` under `parent`: it carries SlajderZaEfekte; child 0 is
// the button row (kontrolerPoredjajEfekte, 60 buttons in effect-index order, each with a
// thumbnail of its effect and its label; the highlight "Selektovan_efekat" is the row's
// last child and has no collider); child 1 "skripta_za_slajder" carries Slajder_I_Kliker;
// child 2 "pozadina_za_kliktanje" is the touch area behind the buttons. The strip's place
// and scale are set by SlajderZaEfekte when it starts (per screen shape). The strip object
// also carries ZiveSlicice, the live thumbnails: a screen gives them its picture through
// `izvor_slike` (the texture of its picture quad, the quad and its effect camera), e.g.
//   strip->GetComponent<ZiveSlicice>()->izvor_slike = [=] { return IzvorSlicica{tex, quad, camera}; };
// Until then the buttons show a painted sample graded by each effect.
eng::GameObject* BuildEffectStrip(SceneContext& ctx, eng::GameObject* parent, const std::string& name);

// The name display: an object carrying FadeImeEfekta at `pos` (parent space); child 0 a
// companion (off), child 1 the animated name (Animator with the clip "textEffect") with
// the two caption labels.
eng::GameObject* BuildEffectNameDisplay(SceneContext& ctx, eng::GameObject* parent, const std::string& name,
                                        eng::Vec3 pos);

struct EffectControllerLayout {
    // The 38 overlays: size and world centre (a region of the effect world that the
    // effect camera does not see; the overlay camera looks at it).
    eng::Vec3 overlayCentre{kEffectWorldX, 20, 0};
    eng::Vec2 overlaySize{10, 10};
    // Next/previous effect buttons, in the parent's space (UI units).
    eng::Vec3 nextButtonPos{2.35f, 1.5f, -8.0f};
    eng::Vec3 previousButtonPos{-2.35f, 1.5f, -8.0f};
    float buttonSize = 0.8f;
};

// The effect controller object named `name` under `parent` (kontrolaEfekata), with its
// overlays (child "Vinjete", 38 children "vinjeta_VV", layer kLayerOverlay), the
// next/previous buttons "dugme_sledeci_efekat" / "dugme_prethodni_efekat" and the lookup
// tables loaded. `effectCameraObject` must carry eng::ColorGrading (added when missing).
// `strip` (from BuildEffectStrip) and `nameDisplay` (from BuildEffectNameDisplay) may be
// null and are then wired later by the caller; with no name display the captions are
// created under the controller object.
eng::GameObject* BuildEffectController(SceneContext& ctx, eng::GameObject* parent, eng::GameObject* effectCameraObject,
                                       eng::GameObject* strip, eng::GameObject* nameDisplay,
                                       const std::string& name = "kontrola_efekata",
                                       const EffectControllerLayout& layout = {});

// Wires strip, controller and name display to each other (BuildEffectController does this
// when it gets them; a screen that builds them in another order calls it itself).
void ConnectEffectParts(eng::GameObject* strip, eng::GameObject* controller, eng::GameObject* nameDisplay);
