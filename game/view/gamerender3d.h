#pragma once
// One frame of the 3-D game world. The main game screen calls, between gameRendererStart3D and
// gameRendererEnd3D and with the camera command's camera, first gameRender3DSetup (the
// per-frame camera and visibility work: fog and render interpolation, the camera command, the
// camera distances, the viewer, the visuals, the background) and then gameRender3D (the passes
// in their fixed order, switching capabilities, lights and fog between them, with a
// checkpoint of the back end at each named point).
//
// The passes of the kinds this layer draws itself (resources, missiles, pebbles, weapon fire,
// dust clouds and clouds, nebulae, way points, background) are here. What other parts draw or
// drive (ships and battle scars, effects, navigation lights, engine trails, the sensors view,
// the main interface, the camera command, the object visuals, the background and stars, the
// scene's fog, lights and switches) is reached through SceneFrameUpCalls (game/view/upcalls.h); an unfilled slot
// does nothing (or answers the neutral value its comment gives).
//
// Drawing reads interpolated values and never writes simulation state. Main thread only;
// nothing here fails.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/view/upcalls.h"
#include "game/world/sob/sobtype.h"

class Camera;
class MeshRenderProxy;
class Selection;
class Sob;

/// The switches of the scene the frame reads (values at start).
struct SceneFrameSwitches {
  bool renderShips = true;
  bool renderEffects = true;
  int useLighting = 1;  ///< 2 brackets the solid passes with the lighting hooks
  float glareIntensity = 0.35f;
  bool displayBackground = true;
  bool renderAIPaths = false;
  bool renderLevelVolumes = false;
};

/// The frame's set-up and the frame itself (see the file comment).
void gameRender3DSetup(const Camera* camera);
void gameRender3D(const Camera* camera);

/// The render frame counter: advanced once by each set-up; passes stamp what they draw.
unsigned int gameRenderGetCounter();
/// Enables the lights of the kinds (1 key, 2 fill, 4 ambient, 8 point) around position, at
/// most maxLights of which maxPointLights point lights; the number enabled.
unsigned gameRenderExecuteLights(uint32_t kindMask, unsigned maxLights, unsigned maxPointLights, const vector3& position);
/// Back to the state at load: counter 0, no effects time.
void gameRenderResetFrame();

/// The passes; each draws the viewer's render list of its kind, in list order unless said.
void renderBackground(const Camera* camera, float dt);
void renderResourcesType(const Camera* camera, SobType type);
void renderMissiles(const Camera* camera);
void renderPebbles(const Camera* camera);
void renderWeaponFire(const Camera* camera);
/// Dust clouds and clouds together, farthest first.
void renderDustClouds(const Camera* camera);
void renderNebula(const Camera* camera, const Selection& list);
void renderWaypoints(const Camera* camera);

/// The colour of AI paths.
extern vector4 grTwkAIPathColour;
