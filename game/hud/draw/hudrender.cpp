/*
 * Advances and draws one frame of the main screen. muiDrawMainScreen steps panning, fades,
 * interpolated time and the camera, runs the 3-D pass when the scene is visible, resets the blend
 * state and ends with the 2-D and debug layers. Within the 3-D pass, overlays go in priority
 * order: selected squadrons, those under the mouse, then the rest, and a squadron that reports
 * alreadyDisplayedATI() is passed over. The steps share state through MainUIImpl, the frame's
 * camera pointer and Interpolator's times, so the updates have to run before the drawing that
 * reads them.
 */
#include "game/hud/draw/hudrender.h"

#include <algorithm>
#include <cfloat>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "app/task.h"
#include "core/debug.h"
#include "core/framestats.h"
#include "core/math/rect.h"
#include "game/hud/cameraview.h"
#include "game/hud/mainscreen.h"
#include "game/hud/mainuiimpl.h"
#include "game/hud/upcalls.h"
#include "game/players/player.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/ati.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/sensors/pieplate.h"
#include "game/sensors/selector.h"
#include "game/sensors/selpredicates.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/modifieruiinfo.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/squadron.h"
#include "game/view/background/background.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/camera/cameravq.h"
#include "game/view/cursor/cursor.h"
#include "game/view/gamerender.h"
#include "game/view/gamerender3d.h"
#include "game/view/scenesetup.h"
#include "game/view/viewer.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/interpolator.h"
#include "game/world/sob/selection.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "model/text/debugrender.h"
#include "model/text/draw.h"
#include "model/text/statmonitorrender.h"
#include "platform/platinterface.h"
#include "render/rgltypes.h"
#include "render/rndtable.h"
#include "game/hud/subtitle.h"

bool g_uiShowNISDebug = false;
bool g_uiShowStatMonitor = false;

void muiShowNISDebugToggle() { g_uiShowNISDebug = !g_uiShowNISDebug; }
void muiShowNISDebug(bool on) { g_uiShowNISDebug = on; }

namespace {

void debugDisplay() {
  DebugRender::SetAutoClear("", true);
  DebugRender::Display();
}

// Entries follow the member order of MuiSceneCalls, not the order of use: debugDisplay stands last
// here, but the frame calls it before end3D so that its output still falls inside the 3-D bracket.
const MuiSceneCalls kRendererCalls{gameRendererStart3D, gameRender3DSetup, gameRender3D, gameRendererEnd3D,
                                   debugDisplay};
const MuiSceneCalls* s_scene = &kRendererCalls;

// Does nothing when gl offers no checkDefaultState. The label tells which stage of the frame the
// check belongs to.
void checkpoint(const char* label) {
  if (gl.checkDefaultState != nullptr) gl.checkDefaultState(label, static_cast<DefaultOpenGLState>(2));
}

// The sensors look of a frame.
bool sensorsLook(const MainUIImpl* impl) { return impl->sensorsViewState == 1 && impl->sensorsBlend > 0.0f; }

// The base flag word of a frame.
uint32_t baseFlags(const MainUIImpl* impl) {
  return sensorsLook(impl) ? MUI_AVF_SMBlinkOn : MUI_AVF_SMBlinkOn | MUI_AVF_MainGameView;
}

// Set at the start of muiDrawMainScreen3D for the overlay helpers, which take no camera argument.
// Not owned, null in a frame without a camera command, and left pointing at the last frame's
// camera between passes.
const Camera* s_frameCamera = nullptr;

float renderTime() { return Interpolator::m_oldTime + Interpolator::m_renderTime; }

void hideOverlaysUnlessEnabled(const MainUIImpl* impl) {
  if (!impl->atiDisplayEnabled) ATISetVisible(false);
}

bool isSubSystem(const Sob* sob) { return sob->getSobType() == SobType::SubSystem; }
bool unselectable(const Sob* sob) { return sob->isLocalFlagSet(Sob::LocalNotSelectable); }

// The subsystem's visual gets an additive highlight of its own colour.
void highlight(Sob* sob, int mode) {
  // A sob without a visual, or with one that is not a RenderModelVis, gets no highlight. Selected
  // subsystems come with mode 1 and the one under the mouse with mode 0; since the mouse-over pass
  // runs later, a subsystem that is both receives the mode 0 call last.
  auto* visual = dynamic_cast<RenderModelVis*>(sob->getSobVis());
  if (visual == nullptr) return;
  vector4 colour = hudUpCalls().subSystemHighlightColour(*sob);
  colour.w = muiTwkMouseOverAlpha;
  visual->setAdditiveColour(colour, static_cast<RenderModelVis::AdditiveColourMode>(mode), 1);
}

// The test for a null current player matters: without it a ship with no owner would compare equal
// to a missing player and count as the player's own.
bool currentPlayersShip(const MainUIImpl* impl, const Ship* ship) {
  return ship != nullptr && impl->currentPlayer != nullptr && ship->getPlayerOwner() == impl->currentPlayer;
}

void drawModifierList(MainUIImpl* impl, Ship* ship, const ModifierUIInfo& info, uint32_t flags) {
  for (const ModifierUIInfo::Entry& entry : info.entries()) {
    // A multiplier entry carries its own radius and is drawn directly, if that radius is positive.
    // Other entries name an ability, and muiDrawAbilitySphereModifier works out the radius from
    // the ship's configuration and whether the effect is active.
    if (entry.isMultiplier) {
      if (entry.radius > 0.0f)
        ATISphereModifierFriendly.display(s_frameCamera, ship->getPosition(), entry.radius, entry.colour, flags,
                                          renderTime());
    } else {
      muiDrawAbilitySphereModifier(impl, ship, entry.colour, entry.radius, entry.ability, flags);
    }
  }
}

// The disc shows the hyperspace order.
bool discHyperspacing(const MainUIImpl* impl) {
  return impl->pieplate != nullptr && impl->pieplate->isOn() && impl->pieplate->getCommand() == OrderType(24);
}

// A quad over the whole width from y0 to y1 (normalised screen units) in colour, alpha-blended;
// the blending, the blend factors and the vertex colour as they were afterwards.
void blendedQuads(const float (*bands)[2], int count, const vector4& colour, bool texturingOff) {
  // The state is read before the first change so that it can be put back after the last quad;
  // later layers would otherwise inherit alpha blending and this colour. The texture switch is
  // changed and restored only on request, so the scissor bars draw with whatever texturing is
  // current.
  const bool blend = gl.getCap(blendCap);
  const bool texture = gl.getCap(texture0Cap);
  const unsigned src = gl.getSrcBlend(), dest = gl.getDestBlend();
  const vector4 vertexColour = gl.getVertexColour();
  gl.setCap(blendCap, true);
  if (texturingOff) gl.setCap(texture0Cap, false);
  gl.setSrcBlend(srcalphaBlend);
  gl.setDestBlend(invsrcalphaBlend);
  gl.setVertexColour(colour);
  for (int b = 0; b < count; ++b) {
    FatVertex v[4];
    const float y0 = bands[b][0], y1 = bands[b][1];
    const float corners[4][2] = {{0.0f, y0}, {1.0f, y0}, {1.0f, y1}, {0.0f, y1}};
    for (int i = 0; i < 4; ++i) {
      v[i].position[0] = corners[i][0];
      v[i].position[1] = corners[i][1];
    }
    gl.renderPrimitive(quadList, 4, v, 1);
  }
  gl.setVertexColour(vertexColour);
  gl.setSrcBlend(src);
  gl.setDestBlend(dest);
  if (texturingOff) gl.setCap(texture0Cap, texture);
  gl.setCap(blendCap, blend);
}

}  // namespace

// Without an overlay the result is 0, which reads as no setting chosen: TO_NoATIAtAll is clear, so
// waypoint paths and pings are still drawn, while squadrons get no MUI_AVF_NearTOs from the
// friendly and enemy settings.
uint32_t muiTacticalOverlaySettings() { return TacticalOverlay::exists() ? TacticalOverlay::i()->m_settings : 0u; }

// The table is kept by pointer, so it has to outlive its use; null goes back to the renderer's own
// calls.
void muiSetSceneCallsForTests(const MuiSceneCalls* calls) { s_scene = calls != nullptr ? calls : &kRendererCalls; }

// ---- the frame ------------------------------------------------------------------------------

void muiDrawMainScreen(MainUIImpl* impl) {
  checkpoint("starting main screen");
  const float dt = taskDeltaTimeElapsed();
  hudUpCalls().sensorsUpdate(dt);

  float x = 0.0f, y = 0.0f;
  if (InputInterface* input = MainUIImpl::input()) input->getCursorPosition(x, y);
  // Game-time scale for effects that should stop with the game. With dt = 0.02 and a distortion of
  // 2, the fade and the camera's float and shake advance by 0.04, and by 0 while paused. Panning,
  // the wide-screen change and the sensors fade take the unscaled dt and go on during a pause.
  const float scale = Interpolator::m_bPaused ? 0.0f : Interpolator::m_timeDistortion;

  muiProcessPanning(impl, x, y, dt);
  impl->fadeUpdate(dt * scale);
  impl->wideScreenUpdate(dt);

  // Has to come before the drawing, because renderTime() reads the Interpolator's times for the
  // overlays of this frame.
  Interpolator::nextRenderFrame(taskDispatchTimeElapsed() + dt);
  hudUpCalls().nisRenderTimeUpdate(dt);
  CameraVQ* camera = g_pCameraCommand != nullptr ? &g_pCameraCommand->getCamera() : nullptr;
  if (camera != nullptr) {
    // Float and shake are stepped first and update() follows, ahead of the scene and the sound
    // position that use this camera.
    camera->updateCameraFloat(dt * scale);
    camera->updateCameraShake(dt * scale);
    camera->update();
  }

  if (MainScreen::Is3DSceneVisible()) {
    checkpoint("starting 3D drawing screen");
    s_scene->start3D(camera);
    muiDrawMainScreen3D(impl, camera, x, y, dt, scale);
    s_scene->debugDisplay();
    s_scene->end3D();
  }

  // Done whether or not a 3-D scene was drawn, so that the 2-D layers start from the same state in
  // both cases. Source factor one with destination factor zero writes the source pixel unchanged.
  static const BooleanCap kNone[] = {allCaps};
  gl.ensureCaps(kNone, nullptr);
  gl.setSrcBlend(oneBlend);
  gl.setDestBlend(zeroBlend);

  checkpoint("starting main 2d screen");
  muiDrawMainScreen2D(impl, camera);
  checkpoint("end main 3d screen");
  muiDrawMainScreen2DDebug(impl, 0);
  checkpoint("finishing main screen");
}

void muiPanStatesFromArrowKeys(const InputInterface* input) {
  CameraTuning* tuning = CameraTuning::i();
  if (input == nullptr || tuning == nullptr) return;
  constexpr int kArrowLeft = 37, kArrowUp = 38, kArrowRight = 39, kArrowDown = 40;
  // The position in this array is the pan state number: 0 up, 1 down, 2 left, 3 right, the
  // numbering muiProcessPanning reads back. Note the value handed to SetState below: 0 for a held
  // key and 1 for a released one.
  const int keys[4] = {kArrowUp, kArrowDown, kArrowLeft, kArrowRight};
  for (int state = 0; state < 4; ++state) tuning->SetState(state, input->keyIsDown(keys[state]) ? 0 : 1);
}

// Builds a pan amount for both axes from the mouse at the screen edges, adds the key states and
// sends the clamped sum to the camera view. With a horizontal zone of 0.1, x = 0.05 gives h =
// -(0.1 - 0.05) / 0.1 = -0.5, growing to -1 at x = 0.
void muiProcessPanning(MainUIImpl* impl, float x, float y, float seconds) {
  // Cleared before the early return, so that muiCursorType drops the pan arrow as soon as panning
  // is switched off.
  impl->edgePanDirection = 0;
  if (!impl->panningEnabled) return;
  float v = 0.0f, h = 0.0f;
  const CameraTuning* tuning = CameraTuning::i();
  if (tuning != nullptr && impl->mousePanningEnabled && !impl->bandBoxActive &&
      (tuning->panModifierAction != CameraTuning::PMA_Required || mscrIsPanModifier()) && x >= 0.0f && x <= 1.0f &&
      y >= 0.0f && y <= 1.0f) {
    // The comparisons below are strict and x and y lie in [0, 1], so a zone of width 0 is never
    // entered and the divisions by zh and zv cannot meet a zero.
    const float zv = tuning->panVerticalZone, zh = tuning->panHorizontalZone;
    // Both flags are set in a corner, and then both ramps are replaced by the position along the
    // edge: at (0.05, 0.05) h and v each become 2 * 0.05 - 1 = -0.9. The vertical test runs
    // second, so in a corner the direction kept for the cursor is 4 or 2.
    bool horizontalEdge = false, verticalEdge = false;
    if (x < zh) {
      impl->edgePanDirection = 1;
      h = -(zh - x) / zh;
      horizontalEdge = true;
    } else if (x > 1.0f - zh) {
      impl->edgePanDirection = 3;
      h = (x - (1.0f - zh)) / zh;
      horizontalEdge = true;
    }
    if (y < zv) {
      impl->edgePanDirection = 4;
      v = -(zv - y) / zv;
      verticalEdge = true;
    } else if (y > 1.0f - zv) {
      impl->edgePanDirection = 2;
      v = (y - (1.0f - zv)) / zv;
      verticalEdge = true;
    }
    // The position along the edge steers the other axis.
    if (verticalEdge) h = 2.0f * x - 1.0f;
    if (horizontalEdge) v = 2.0f * y - 1.0f;
  }
  // Key states count even when mouse panning is off or the mouse is away from the edges. Opposite
  // states cancel, and the "or" keeps states 0 and 4 held together from counting twice. An edge
  // amount of 0.5 plus a key gives 1.5, which the clamp below cuts to 1.
  if (tuning != nullptr) {
    if (tuning->IsStateDown(0) || tuning->IsStateDown(4)) v += 1.0f;
    if (tuning->IsStateDown(1) || tuning->IsStateDown(5)) v -= 1.0f;
    if (tuning->IsStateDown(2)) h -= 1.0f;
    if (tuning->IsStateDown(3)) h += 1.0f;
  }
  if (v == 0.0f && h == 0.0f)
    CameraCommandView::i().cameraPan(seconds, 0.0f, 0.0f);
  else
    CameraCommandView::i().cameraPan(seconds, std::clamp(v, -1.0f, 1.0f), std::clamp(h, -1.0f, 1.0f));
}

void muiDrawMainScreen3D(MainUIImpl* impl, CameraVQ* camera, float& x, float& y, float seconds, float scale) {
  const HudUpCalls& up = hudUpCalls();
  const bool sensors = sensorsLook(impl);
  const float s = seconds * scale;
  // Has to be set before the first overlay, since the helpers below read the camera from here.
  s_frameCamera = camera;

  if (Background* background = gameRenderGetBackground())
    background->setColourMultiplier(impl->backgroundColourFactor);
  up.lensFlareSetColourMultiplier(impl->backgroundColourFactor);
  // Keeps the state from the start of the pass: muiPieplateHandleDrawTime may set impl->uiState
  // back to SELECTION further down, and the tests here do not see that change.
  const MUI_States state = impl->uiState;
  impl->updateSensorsBlobs(sensors || state == MOVE || state == HYPERSPACE || state == RALLYPOINT ||
                           state == MOVEATTACK);
  // The blobs are drawn in stages around the scene: prepared before the 3-D setup, their
  // background before the scene, and the rest after the scene and its overlays.
  if (sensors) up.blobsRenderPrepare(s, impl->sensorsBlend, camera);
  s_scene->setup3D(camera);
  if (sensors) up.blobsRenderBackground(impl->sensorsBlend, camera);
  if (camera != nullptr) {
    vector3 forward, upVector;
    camera->getNormalVector(forward);
    camera->getUpVector(upVector);
    // The sound side gets both direction vectors mirrored in z, while the position goes over as it
    // is. The time passed is unscaled, so it keeps running during a pause.
    forward.z = -forward.z;
    upVector.z = -upVector.z;
    up.soundSetCamera(camera->getPosition(), forward, upVector, seconds);
  }
  s_scene->render3D(camera);

  Selector& selector = *impl->selector;
  // The order of these calls sets the priority. The selected and mouse-over passes add their extra
  // flags first; muiDrawRemainingSquadrons then gives the plain look to squadrons that have not
  // been displayed yet.
  if (impl->drawGUIEnabled) {
    muiDrawSelected(impl, selector.getSelected());
    muiDrawSelected(impl, selector.getSelectedUncontrollable());
    muiDrawMouseOver(impl, selector.getMouseOver());
    muiDrawRemainingSquadrons(impl);
    // The band box's preview: the resources it would harvest, in the idle order's colours, and
    // the dust clouds it holds. The list keeps its room between frames and is emptied each time.
    static Selection harvest;
    for (Sob* sob : selector.getSelecting()) {
      if (selIsSobHarvestable(sob)) harvest.push_back(sob);
      SelTarg* target = sob->getSelTarg();
      if (target != nullptr && sob->getSobType() == SobType::DustCloud) {
        PrimRectangle rect;
        target->getRectangle(rect, false, FLT_MAX);
        ATIResource.display(rect, MUI_AVF_Selecting | MUI_AVF_Visible, renderTime());
      }
    }
    if (!harvest.empty()) {
      ATIResource.display(harvest, orderFeedbackValueGet(0), s_frameCamera, MUI_AVF_Selecting, renderTime());
      // Without this the next frame would again draw sobs that have left the band box, through
      // pointers that may no longer be valid.
      harvest.clear();
    }
    muiDrawMissiles();
    for (Sob* sob : selector.getSelecting())
      if (isSubSystem(sob)) up.subSystemDisplaySelecting(*sob);
  }

  // Outside the drawGUIEnabled blocks because it also moves the disc's target and ends order
  // states whose selection is gone. It tests drawGUIEnabled itself before drawing.
  if (camera != nullptr) muiPieplateHandleDrawTime(impl, camera, x, y);
  if (g_uiShowNISDebug) up.nisVisualize3D();

  if (impl->drawGUIEnabled) {
    if (state == WAYPOINT_MOVE) up.waypointDrawArrow(camera);
    if (impl->waypointMode && (muiTacticalOverlaySettings() & TO_NoATIAtAll) == 0) up.waypointDrawPaths(1.0f);
    if (OrderFeedbackManager* feedback = OrderFeedbackManager::i()) feedback->render(camera, renderTime());
  }
  if (sensors) {
    up.blobsRender(impl->sensorsBlend, camera);
    up.sensorsDrawHUD(seconds);
  }
  // Steps the blend after the blobs are drawn, so they show the value from before the step, while
  // the pings below already receive the new one. The sensors flag stays fixed for the whole pass.
  muiSensorsStateThink(impl, camera, seconds);
  if ((muiTacticalOverlaySettings() & TO_NoATIAtAll) == 0) up.pingsRender(camera, s, sensors ? impl->sensorsBlend : 0.0f);
}

// ---- the overlays ---------------------------------------------------------------------------

void muiDrawSelected(MainUIImpl* impl, const Selection& list) {
  const HudUpCalls& up = hudUpCalls();
  // In the sensors look the blink flag comes and goes with sensorsBlinkOn(); in the main view it
  // is constantly set.
  uint32_t f;
  if (sensorsLook(impl))
    f = up.sensorsBlinkOn() ? MUI_AVF_SMBlinkOn | MUI_AVF_NearTOs : MUI_AVF_NearTOs;
  else
    f = MUI_AVF_SMBlinkOn | MUI_AVF_MainGameView | MUI_AVF_NearTOs;
  hideOverlaysUnlessEnabled(impl);
  if (list.empty()) return;
  const Selection& mouseOver = impl->selector->getMouseOver();
  for (Sob* sob : list) {
    if (isSubSystem(sob)) {
      if (unselectable(sob)) continue;
      up.subSystemDisplayATI(*sob, nullptr, f | MUI_AVF_NearTOs | MUI_AVF_PlayerName | MUI_AVF_Selected);
      muiDrawSubSystemSphereModifiers(impl, sob, nullptr, f | MUI_AVF_Selected);
      highlight(sob, 1);
      continue;
    }
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr) continue;
    Squadron* squadron = ship->getSquadron();
    // The list holds ships but the overlay belongs to the squadron, so further ships of a squadron
    // that has been displayed are passed over.
    if (squadron == nullptr || squadron->alreadyDisplayedATI()) continue;
    const uint32_t g = f | MUI_AVF_TacticsIcon | MUI_AVF_CommandIcon | MUI_AVF_GroupNumber | MUI_AVF_Selected;
    // One member under the mouse marks the whole squadron. This has to be settled here, because
    // muiDrawMouseOver skips squadrons that are already displayed and would not add the mouse-over
    // flags to a selected one.
    bool underMouse = false;
    for (Sob* member : squadron->getShips())
      if (mouseOver.contains(member)) underMouse = true;
    squadron->displayATI(nullptr, underMouse ? g | MUI_AVF_MouseOver | MUI_AVF_PlayerName : g);
    muiDrawSquadronSphereModifiers(impl, squadron, nullptr, g);
  }
}

void muiDrawMouseOver(MainUIImpl* impl, const Selection& list) {
  if (list.empty()) return;
  const HudUpCalls& up = hudUpCalls();
  const OrderFeedbackValue* value = orderFeedbackValueGet(impl->CommandModeToCommand());
  const uint32_t f = baseFlags(impl);
  hideOverlaysUnlessEnabled(impl);
  // At most one thing is shown, by priority: the first selectable subsystem, else the first
  // selectable ship's squadron not yet displayed, else the list as a whole through ATIResource.
  // The loop returns at its first match.
  for (Sob* sob : list) {
    if (!isSubSystem(sob) || unselectable(sob)) continue;
    up.subSystemDisplayATI(*sob, value, f | MUI_AVF_NearTOs | MUI_AVF_MouseOver | MUI_AVF_PlayerName | MUI_AVF_Selected);
    muiDrawSubSystemSphereModifiers(impl, sob, value, f | MUI_AVF_MouseOver | MUI_AVF_Selected);
    highlight(sob, 0);
    // Only the first subsystem the mouse reaches is told; moving on to another is no entry.
    if (!impl->mouseEnteredSubSystem) {
      up.subSystemMouseEnter(*sob);
      impl->mouseEnteredSubSystem = true;
    }
    return;
  }
  // Reached with a non-empty list that has no selectable subsystem, so the next subsystem under
  // the mouse counts as an entry again.
  impl->mouseEnteredSubSystem = false;
  for (Sob* sob : list) {
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr || unselectable(sob)) continue;
    Squadron* squadron = ship->getSquadron();
    if (squadron == nullptr || squadron->alreadyDisplayedATI()) continue;
    squadron->displayATI(value, f | MUI_AVF_NearTOs | MUI_AVF_MouseOver | MUI_AVF_PlayerName | MUI_AVF_Selected);
    muiDrawSquadronSphereModifiers(impl, squadron, value, f | MUI_AVF_MouseOver | MUI_AVF_Selected);
    return;
  }
  // Also reached when the ships under the mouse belong to squadrons that muiDrawSelected has
  // already shown, not just for sobs without a squadron.
  ATIResource.display(list, value, s_frameCamera, f | MUI_AVF_NearTOs | MUI_AVF_MouseOver, renderTime());
}

void muiDrawRemainingSquadrons(MainUIImpl* impl) {
  if (universe == nullptr) return;
  const HudUpCalls& up = hudUpCalls();
  const uint32_t f = baseFlags(impl);
  hideOverlaysUnlessEnabled(impl);
  const uint32_t settings = muiTacticalOverlaySettings();
  for (const auto& [id, squadron] : universe->getSquadronsById()) {
    // Ownership has two classes here: the current player's squadrons follow TO_Friendly and the
    // others, allies included, follow TO_Enemy. Without a current player they all count as the
    // second kind.
    const bool own = impl->currentPlayer != nullptr && squadron->getPlayerOwner() == impl->currentPlayer;
    const uint32_t g = f | ((settings & (own ? TO_Friendly : TO_Enemy)) != 0 ? MUI_AVF_NearTOs : 0u);
    if (!squadron->alreadyDisplayedATI()) {
      squadron->displayATI(nullptr, g);
      muiDrawSquadronSphereModifiers(impl, squadron, nullptr, g);
    }
    // Subsystems are handled apart from the squadron test above, so those of a squadron that is
    // already displayed still get their overlay. The hook is optional and may be unset.
    if (!up.shipSubSystems.filled()) continue;
    for (Sob* sob : squadron->getShips()) {
      Ship* ship = sob->getShipPtr();
      const Selection* subsystems = ship != nullptr ? up.shipSubSystems(*ship) : nullptr;
      if (subsystems == nullptr) continue;
      for (Sob* subsystem : *subsystems) {
        up.subSystemDisplayATI(*subsystem, nullptr, g);
        muiDrawSubSystemSphereModifiers(impl, subsystem, nullptr, g);
      }
    }
  }
}

const ATITemplateSobs* muiMissileTemplate(int32_t level, bool own, bool allied, bool& unknown) {
  unknown = false;
  switch (level) {
    case 0:
    case 1: return nullptr;
    // Own is tested before allied, so a local player whose ally mask includes itself still sees
    // its missiles in the friendly look.
    case 2: return own ? &ATIMissileFriendly : allied ? &ATIMissileAllied : &ATIMissileEnemy;
    default:
      // A saved game can carry any number here: the missile is not drawn.
      unknown = true;
      return nullptr;
  }
}

void muiDrawMissiles() {
  if (g_pViewer == nullptr) return;
  Player* local = selLocalPlayer();
  if (local == nullptr) return;
  const unsigned index = static_cast<unsigned>(local->getPlayerIndex());
  int32_t unknownLevel = 0;
  bool warn = false;
  for (Sob* missile : g_pViewer->getRenderListType(SobType::Missile)) {
    SobWithMesh* withMesh = missile->getSobMeshPtr();
    const Player* owner = withMesh != nullptr ? withMesh->getPlayerOwner() : nullptr;
    // The ally mask has one bit per player index: an owner with index 3 is tested against 1 << 3 =
    // 8. A missile without an owner is neither own nor allied and gets the enemy look.
    const bool allied = owner != nullptr && (local->getAllies() & (1u << owner->getPlayerIndex())) != 0;
    bool unknown = false;
    const VisibilityLevel level = missile->getVisibility()->getLevel(index);
    const ATITemplateSobs* look = muiMissileTemplate(level, owner == local, allied, unknown);
    // Remembers the first unknown level, so that a frame full of such missiles writes one warning
    // after the loop instead of one per missile.
    if (unknown && !warn) warn = true, unknownLevel = level;
    if (look != nullptr) look->displayMissile(*missile, s_frameCamera, MUI_AVF_NearTOs, renderTime());
  }
  if (warn) dbWarningf(0, "unknown visibility value %d", unknownLevel);
}

// ---- the sphere modifiers -------------------------------------------------------------------

void muiDrawSquadronSphereModifiers(MainUIImpl* impl, Squadron* squadron, const OrderFeedbackValue*, uint32_t flags) {
  if (impl->currentPlayer == nullptr || squadron->getPlayerOwner() != impl->currentPlayer) return;
  for (Sob* sob : squadron->getShips()) {
    Ship* ship = sob->getShipPtr();
    // The static has to be tested here because the next line reads the ship's configuration
    // through it.
    if (ship == nullptr || ship->getStatic() == nullptr) continue;
    drawModifierList(impl, ship, ship->getStatic()->getShipConfig().modifierUIInfo, flags);
  }
}

void muiDrawSubSystemSphereModifiers(MainUIImpl* impl, Sob* subsystem, const OrderFeedbackValue*, uint32_t flags) {
  const HudUpCalls& up = hudUpCalls();
  // The modifiers come from the subsystem, but the spheres are centred on the ship that carries
  // it. currentPlayersShip also turns away a null ship.
  Ship* ship = up.subSystemShip(*subsystem);
  if (!currentPlayersShip(impl, ship) || ship->getSquadron() == nullptr) return;
  const ModifierUIInfo* info = up.subSystemModifiers(*subsystem);
  if (info == nullptr || !info->hasEffectsToDraw()) return;
  drawModifierList(impl, ship, *info, flags);
}

// Finds the ability's radius and whether its effect is active, then draws the sphere in either
// case: MUI_AVF_TO_SphereModifier is added when active, and the plain flags are used when not. A
// radius left at 0 draws nothing. The ship needs a static, as its configuration is read
// unconditionally.
void muiDrawAbilitySphereModifier(MainUIImpl* impl, Ship* ship, const vector4& colour, float value, int32_t ability,
                                  uint32_t flags) {
  const uint32_t active = flags | MUI_AVF_TO_SphereModifier;
  const bool inHyperspace = (ship->getDeterministicFlags() & Sob::FlagInHyperspace) != 0;
  const ShipConfig& config = ship->getStatic()->getShipConfig();
  float radius = 0.0f;
  bool on = false;
  switch (ability) {
    case AB_Cloak:
      // Both the configuration and the companion object must exist. A cloak radius of 500 on a
      // ship without a cloak manager leaves radius at 0, so there is no sphere. Being in
      // hyperspace keeps the sphere but makes it inactive.
      if (config.cloakStatic != nullptr && ship->getCompanion(ShipCompanionKind::CloakManager) != nullptr) {
        radius = config.cloakStatic->radius;
        on = MainUIImpl::cloakOn(ship) && !inHyperspace;
      }
      break;
    case AB_DefenseField:
    case AB_DefenseFieldShield:
      if (config.defenseFieldManagerStatic != nullptr &&
          ship->getCompanion(ShipCompanionKind::DefenseFieldManager) != nullptr) {
        radius = config.defenseFieldManagerStatic->radius;
        on = MainUIImpl::defenseFieldOn(ship) && !inHyperspace;
      }
      break;
    case AB_HyperspaceInhibitor:
      if (config.hyperspaceInhibitorStatic != nullptr && config.hyperspaceInhibitorStatic->radius > 0.0f) {
        radius = config.hyperspaceInhibitorStatic->radius;
        on = discHyperspacing(impl);
      }
      break;
    // Here the caller's value is the radius; the cases above take theirs from the configuration
    // and ignore it. As with the inhibitor, the sphere is active while the disc shows a hyperspace
    // order.
    case AB_Hyperspace:
      radius = value;
      on = discHyperspacing(impl);
      break;
    default: return;
  }
  if (radius > 0.0f)
    ATISphereModifierFriendly.display(s_frameCamera, ship->getPosition(), radius, colour, on ? active : flags,
                                      renderTime());
}

// ---- the movement disc ----------------------------------------------------------------------

void muiPieplateHandleDrawTime(MainUIImpl* impl, const Camera* camera, float& x, float& y) {
  // During playback neither the update nor the drawing below takes place, so the live cursor
  // cannot move the disc.
  if (AppCall::RecorderPlayingBack()) return;
  Pieplate* disc = impl->pieplate;
  if (disc == nullptr || camera == nullptr) return;
  Selector& selector = *impl->selector;
  if (disc->isOn()) {
    const MUI_States state = impl->uiState;
    // With nothing selected there is nobody to order, so the four states that use the disc fall
    // back to SELECTION. Other states leave the disc alone.
    if (selector.getSelected().empty()) {
      if (state == MOVE || state == HYPERSPACE || state == RALLYPOINT || state == MOVEATTACK) {
        disc->reset();
        impl->setUIState(SELECTION);
        disc->enableEffect(false);
      }
    } else {
      // While the camera is being turned the cursor's movement belongs to the camera: the disc
      // works from its offset to the origin, and neither its mode nor the cursor position is
      // refreshed.
      const bool turning = impl->motionFunction == MainUIImpl::uiCameraMotion;
      disc->setOffsetFromOriginMode(turning || disc->isHeightMode());
      disc->calculateMoveTo(x, y, *camera);
      if (!turning) {
        disc->setMode(Pieplate::Shown);
        if (disc->isMode(Pieplate::Shown)) {
          // x and y belong to the caller, so reading the cursor again updates the values of the
          // whole frame.
          if (InputInterface* input = MainUIImpl::input()) input->getCursorPosition(x, y);
        }
      }
    }
  }
  // isOn() is asked again because the reset above may have switched the disc off.
  if (!impl->drawGUIEnabled || !disc->isOn()) return;
  if (impl->uiState == HYPERSPACE && hudUpCalls().hyperspaceCost.filled()) {
    const float cost = hudUpCalls().hyperspaceCost(selector.getSelected(), disc->getOrigin(), disc->getMoveTo());
    // The cost is passed as an integer in steps of 1/1024, cut towards zero: 2.5 becomes 2560.
    disc->setHyperspaceCost(static_cast<int32_t>(cost * 1024.0f));
  }
  disc->draw(*camera, camera->getViewMatrix(), camera->getProjectionMatrix(), MainUIImpl::visibleObjects(),
             impl->sensorsViewState == 1);
}

// ---- the sensors fade -----------------------------------------------------------------------

void muiSensorsStateThink(MainUIImpl* impl, const CameraOrbitTarget* camera, float seconds) {
  // A missing camera and a disabled sensors zoom both count as far, so in either case the fade
  // heads for the full sensors look.
  const bool far = camera == nullptr || camera->getDistance() >= impl->sensorsThreshold ||
                   !hudUpCalls().sensorsCameraZoomEnabled();
  // State 0 rests at blend 1, state 1 rests at blend 0, and state 2 moves between them. Leaving a
  // rest state takes one call without changing the blend. The direction is decided anew on each
  // call in state 2, so a fade can turn round halfway.
  switch (impl->sensorsFadeState) {
    case 2: {
      // With seconds = 0.05 and a fade time of 0.5 the step is 0.1, about ten frames for a full
      // fade. A fade time of 0 or less gives a step of 1, which ends the fade at once and avoids
      // the division.
      const float step = muiTwkSensorsFadeTime > 0.0f ? seconds / muiTwkSensorsFadeTime : 1.0f;
      if (far) {
        impl->sensorsBlend += step;
        if (impl->sensorsBlend >= 1.0f) {
          impl->sensorsBlend = 1.0f;
          impl->sensorsFadeState = 0;
        }
      } else {
        impl->sensorsBlend -= step;
        if (impl->sensorsBlend <= 0.0f) {
          impl->sensorsBlend = 0.0f;
          impl->sensorsFadeState = 1;
        }
      }
      break;
    }
    case 1:
      if (far) impl->sensorsFadeState = 2;
      break;
    case 0:
      if (!far) impl->sensorsFadeState = 2;
      break;
    default: break;
  }
}

// ---- the 2-D layers -------------------------------------------------------------------------

int32_t muiMapCommandToCursor(const MainUIImpl* impl) {
  // Indexed by command mode, so the rows have to stay in the order of the modes. A mode added
  // without its row shifts the rows after it or, at the end, yields cursor 0, because missing
  // initialisers are zero.
  static constexpr int32_t kCursorOfMode[kMainUICommandModes] = {
      0,   // Normal
      1,   // Attack
      2,   // ForceAttack
      3,   // Add
      4,   // Eye
      5,   // Guard
      11,  // Harvest
      7,   // Dock
      6,   // Repair
      8,   // Cloak
      9,   // Mine
      15,  // Capture
      10,  // WaypointMove
      12,  // Move
      13,  // ShipRelativeMove
      16,  // Hyperspace
      17,  // FormGate
      16,  // HyperspaceViaGate
      18,  // SpecialAttack
      19,  // SetRallyObject
      20,  // DefenseField
      21,  // MoveAttack
      23,  // Salvage
      22,  // Military
  };
  return impl->commandMode < kMainUICommandModes ? kCursorOfMode[impl->commandMode] : 0;
}

int32_t muiCursorType(const MainUIImpl* impl) {
  // An active edge pan takes precedence over the command's cursor. The directions come from
  // muiProcessPanning: 1 is low x, 3 high x, 4 low y and 2 high y.
  switch (impl->edgePanDirection) {
    case 1: return 24;
    case 2: return 26;
    case 3: return 25;
    case 4: return 27;
    default: return muiMapCommandToCursor(impl);
  }
}

bool muiCursorVisible(const MainUIImpl* impl) {
  // cursorHideCount is a counter, so several hides can overlap and the cursor stays hidden until
  // the count is back at 0. It is also hidden while the camera is turned or the shown disc is in
  // height mode.
  if (impl->cursorHideCount > 0 || impl->motionFunction == MainUIImpl::uiCameraMotion) return false;
  const Pieplate* disc = impl->pieplate;
  return !(disc != nullptr && disc->isMode(Pieplate::Shown) && disc->isHeightMode());
}

void muiDrawMainScreen2D(MainUIImpl* impl, Camera* camera) {
  const HudUpCalls& up = hudUpCalls();
  up.lensFlareRender(camera, renderTime());
  if (impl->drawGUIEnabled) {
    muiDrawMeta2D(impl);
    if (impl->holdFunction == MainUIImpl::uiSelectHold && impl->motionFunction != MainUIImpl::uiCameraMotion) {
      PrimRectangle rect;
      rect.x = impl->bandBoxRect[0];
      rect.y = impl->bandBoxRect[1];
      rect.width = impl->bandBoxRect[2];
      rect.height = impl->bandBoxRect[3];
      Draw::getInstance()->rectOutline(rect, muiTwkBandboxColour, static_cast<float>(muiTwkBandboxWidth));
    }
  }
  if (g_pCursor != nullptr) {
    g_pCursor->setType(muiCursorType(impl));
    g_pCursor->setVisible(muiCursorVisible(impl));
  }
  up.eventPointersRender();
  // The bars and the fade come after the interface and so cover it; the 2-D NIS drawing and the
  // subtitles follow and stay visible on top of a full fade.
  muiDrawScissorBars(impl);
  muiDrawFullscreenFade(impl);
  up.nisRender2D(renderTime());
  if (g_uiShowNISDebug) up.nisVisualize2D();
  up.rulesProfilerDisplay();
  if (Subtitle* subtitles = Subtitle::instance()) subtitles->update();
}

void muiDrawMeta2D(MainUIImpl* impl) {
  Selector& selector = *impl->selector;
  for (uint32_t i = 0; i < selector.getNumMetaSelTarg(); ++i) {
    MetaSelTarg* target = selector.getMetaSelTarg(i);
    if (target == nullptr || (target->kind & 2u) == 0) continue;
    PrimRectangle rect;
    target->getRectangle(rect, false, FLT_MAX);
    const float minimum = muiTwkMinimumSelectionBoxSize;
    // Small boxes grow about their centre: with a minimum of 10, a box at x = 100 of width 4 moves
    // to x = 97 and becomes 10 wide. Height is treated the same way.
    if (rect.width < minimum) {
      rect.x -= (minimum - rect.width) * 0.5f;
      rect.width = minimum;
    }
    if (rect.height < minimum) {
      rect.y -= (minimum - rect.height) * 0.5f;
      rect.height = minimum;
    }
    Draw::getInstance()->rectOutline(rect, muiTwkShipSelectionBoxColour, 1.0f);
  }
}

// Height of one bar as a fraction of the window height. For value 1, aspect 2 and a 1600 x 1200
// window, 1200 - 1600 / 2 = 400 pixels are covered, so each bar gets 400 / 1200 * 0.5, about
// 0.167. A window already as wide as the aspect or wider gives 0, and the first test keeps both
// divisions away from zero.
float muiScissorBarHeight(float value, float aspect, float width, float height) {
  if (value <= 0.0f || height <= 0.0f || aspect <= 0.0f) return 0.0f;
  const float covered = height - width / aspect;
  if (covered <= 0.0f) return 0.0f;
  return value * (covered / height) * 0.5f;
}

void muiDrawScissorBars(MainUIImpl* impl) {
  if (impl->wideScreenValue <= 0.0f) return;
  const HudUpCalls& up = hudUpCalls();
  const float width = static_cast<float>(up.windowWidth.filled() ? up.windowWidth() : gameRendererGetWidth());
  const float height = static_cast<float>(up.windowHeight.filled() ? up.windowHeight() : gameRendererGetHeight());
  const float h = muiScissorBarHeight(impl->wideScreenValue, impl->wideScreenAspect, width, height);
  if (h <= 0.0f) return;
  const float t = impl->wideScreenValue;
  // The same value that opens the bars also blends their colour, from the start colour near 0 to
  // the end colour at 1.
  const vector4 colour = muiTwkLetterBoxStartColour + (muiTwkLetterBoxEndColour - muiTwkLetterBoxStartColour) * t;
  const float bands[2][2] = {{0.0f, h}, {1.0f - h, 1.0f}};
  blendedQuads(bands, 2, colour, false);
}

void muiDrawFullscreenFade(MainUIImpl* impl) {
  if (impl->fadeLevel <= 0.0f) return;
  // The fade level serves as alpha: 0.25 lays a quarter of the fade colour over the picture.
  const vector4 colour(impl->fadeColour[0], impl->fadeColour[1], impl->fadeColour[2], impl->fadeLevel);
  const float bands[1][2] = {{0.0f, 1.0f}};
  blendedQuads(bands, 1, colour, true);
}

void muiDrawMainScreen2DDebug(MainUIImpl*, uint64_t) {
  hudUpCalls().renderInfoOverlay();
  AppObj* app = AppObj::Instance();
  StatMonitor* render = app != nullptr ? app->GetStatMonRender() : nullptr;
  if (g_uiShowStatMonitor) {
    StatMonitorRender drawer(gl);
    const float xStep = gameRendererGetPixelWidth(), yOffset = gameRendererGetPixelHeight();
    if (render != nullptr) drawer.display(xStep, yOffset, *render);
    if (StatMonitor* game = worldUpCalls().statMonitor()) drawer.display(xStep, yOffset, *game);
  }
  taskRenderStatMonitors();
  // The display switch above governs drawing alone; the timers below are stopped and reported
  // whenever the render monitor exists.
  if (render == nullptr) return;
  // Stopped before the loop because "fps" is itself among the channels reported there.
  render->stopChannelTimer("fps");
  static const char* const kChannels[] = {"NISRender", "CamDist",     "Viewer",   "CamCom",     "muiRenTime",
                                          "rShips",    "rResPatches", "rWepFire", "uEffects",   "rEffects",
                                          "rNavLights", "rTrails",    "rBackground", "rGlare",  "rNebula",
                                          "rWaypoints", "rPieplate",  "rSensors", "rOrders",    "r2D",
                                          "r2DDebug",  "shadowProcess", "fps"};
  for (const char* channel : kChannels) render->reportChannelTimer(channel);
}
