/*
 * Plugs the background code into the renderer and the application through callbacks.
 * backgroundInstall hands over the loader and registers the start-up and shut-down rows, while
 * backgroundFillSceneUpCalls supplies the frame's draw, which asks for the current background each
 * time instead of keeping a pointer to one.
 */
#include "app/appsystems.h"
#include "game/view/background/background.h"
#include "game/view/background/backgroundfx.h"
#include "game/view/background/bglightanim.h"
#include "game/view/gamerender3d.h"
#include "game/view/scenesetup.h"

void backgroundInstall() {
  BackgroundLoader loader;
  loader.create = [](const char* name) -> Background* {
    Background* background = Background::create();
    if (background->load(name)) return background;
    // A failed load gives up the object just created, so the loader's caller receives either a
    // loaded background or null.
    background->release();
    return nullptr;
  };
  loader.destroy = [](Background* background) { background->release(); };
  gameRenderSetBackgroundLoader(loader);
  AppSystemInstall<bool()>(CallName::BgLightAnim_Startup, BgLightAnim::Startup);
  AppSystemInstall<bool()>(CallName::BgLightAnim_Shutdown, BgLightAnim::Shutdown);
  AppSystemInstall<bool()>(CallName::GameInit_StartupBackgroundFX, backgroundFXStartupRow);
  AppSystemInstall<bool()>(CallName::GameInit_ShutdownBackgroundFX, backgroundFXShutdownRow);
}

void backgroundFillSceneUpCalls(SceneFrameUpCalls& scene) {
  scene.renderBackground = [](const Camera* camera, const vector3& up, const vector3& right, const vector3& normal,
                              float dt) {
    Background* background = gameRenderGetBackground();
    if (background == nullptr) return;
    background->cull(up, right, normal);
    // The light is updated before the draw, so this frame already shows the colour it copies.
    if (BgLightAnim* light = BgLightAnim::Instance()) light->Update(dt);
    background->render(camera, up, right, normal, true);
  };
}
