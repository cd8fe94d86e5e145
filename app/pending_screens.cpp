// Placeholder screens: a title, a short note and a back button each.
#include "app/pending_screens.h"

#include "app/ui_build.h"
#include "localization/brojevi_tekstova.h"
#include "platform/base/log.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"

// Acts on release, not on press. The ray is cast only if Escape has not already decided, and a hit
// on the panel's collider is a different object, so it leaves the screen open. The null test keeps
// an unset button from matching a ray that reports no object.
void PrivremeniEkran::OnUpdate() {
    bool back = eng::Input::KeyUp(eng::Key::Escape);
    if (!back && eng::Input::PrimaryUp() && dugme_back) {
        eng::RaycastHit hit = eng::Physics::RaycastMain(eng::Input::PrimaryPosition());
        back = hit.object == dugme_back;
    }
    if (back) Zatvori();
}

// The order matters: `returnTo` is switched on before the controller is tested, so a controller
// beneath it already counts as active and gets its message. This screen goes off last. Either
// pointer may be null, and its step is then skipped.
void PrivremeniEkran::Zatvori() {
    eng::Log::Info("PrivremeniEkran: closing " + name());
    if (returnTo) returnTo->SetActive(true);
    if (cameraController && cameraController->activeInHierarchy())
        cameraController->SendMessage("PokreniKameruPonovo", std::string());
    gameObject()->SetActive(false);
}

static eng::GameObject* PendingScreen(SceneContext& ctx, const std::string& name, const std::string& title,
                                      int titleText, const std::string& note, bool fullScreen) {
    eng::GameObject* root = ctx.scene.CreateObject(name);
    // The cameras stand at z -10, so a smaller z is nearer the viewer. Within the root the panel
    // lies at 0.2, the text at 0 and the button at -0.1, which puts the button in front of the
    // panel's collider.
    root->localPosition = {0, 0, fullScreen ? -1.0f : -3.0f};
    const float w = ctx.worldWidth(), h = ctx.worldHeight();
    const eng::Vec2 panel = fullScreen ? eng::Vec2{w, h} : eng::Vec2{w * 0.86f, 3.6f};
    ui::Sprite(root, "pozadina", {0, 0, 0.2f}, panel, {0.08f, 0.085f, 0.095f, fullScreen ? 1.0f : 0.97f},
               fullScreen ? nullptr : ui::RoundedRectTexture(512, 256, 40, {1, 1, 1, 1}), 20);
    // The panel swallows touches meant for the screen below it.
    root->AddComponent<eng::BoxCollider>(eng::Vec3{panel.x, panel.y, 0}, eng::Vec3{0, 0, 0.2f});
    const float top = fullScreen ? h / 2 - 0.8f : 1.1f;
    // The full-screen title gives up 2.4 units of width, 1.2 on each side. The back button is
    // centred 0.7 from the left edge and is 0.9 wide, so it ends at 1.15, just short of the title.
    ui::Lokalizuj(ui::Label(root, "naslov", title, {0, top, 0}, 0.42f, {1, 1, 1, 1}, 22), titleText,
                  {fullScreen ? panel.x - 2.4f : panel.x * 0.9f, 0.6f});
    ui::Lokalizuj(ui::Label(root, "napomena", note, {0, top - 0.8f, 0}, 0.26f, {0.75f, 0.77f, 0.8f, 1}, 22),
                  brojevi_tekstova::Uskoro, {panel.x * 0.9f, 0.5f});
    ui::ButtonLook look;
    look.icon = fullScreen ? eng::icons::kBack : nullptr;
    look.caption = fullScreen ? "" : "Close";
    look.captionText = brojevi_tekstova::Zatvori;
    look.round = fullScreen;
    const eng::Vec3 pos = fullScreen ? eng::Vec3{-w / 2 + 0.7f, h / 2 - 0.8f, -0.1f} : eng::Vec3{0, -1.0f, -0.1f};
    eng::GameObject* back = ui::Button(root, "dugme_back", pos, fullScreen ? eng::Vec2{0.9f, 0.9f} : eng::Vec2{2.2f, 0.8f},
                                       look, 21);
    auto* c = root->AddComponent<PrivremeniEkran>();
    c->dugme_back = back;
    root->SetActive(false);
    return root;
}

eng::GameObject* BuildPendingScreens(SceneContext& ctx) {
    eng::GameObject* crop = PendingScreen(ctx, "CropEkran", "Crop", brojevi_tekstova::Isecanje, "Cropping comes in a later version", true);
    PendingScreen(ctx, "KameraZaSliku", "Photo", brojevi_tekstova::Slika, "Editing picked pictures comes later", true);
    // The lookup waits for the wiring pass, so it does not depend on which screen is built first.
    // The step holds `ctx` by reference, so the context must outlive it.
    ctx.wiring.push_back([&ctx, crop] {
        // Crop goes back to the start screen.
        crop->GetComponent<PrivremeniEkran>()->returnTo = ctx.scene.Find("PocetniEkran");
    });
    return crop;
}
