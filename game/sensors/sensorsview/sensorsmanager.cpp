/*
 * Moves the camera between the main view and a far sensors view, and draws the outlines and world
 * graphics. smStartup fills one shared tuning record and the dot settings from a script; a manager
 * copies its zoom-out distance from there when built, so start-up has to come first. switchTo and
 * switchFrom set up a transition, and update carries it on through doZoom until the mode settles.
 * m_fraction runs from 0 (main view) to 1 (sensors view) and drives camera distance, background
 * brightness and the fading of the plane. Camera, sound and menu are reached through the host.
 */
#include "game/sensors/sensorsview/sensorsmanager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/debug.h"
#include "game/view/camera/cameracommand.h"
#include "game/world/sob/selection.h"
#include "game/world/universe.h"
#include "render/rndtable.h"
#include "lua/luaconfig.h"

namespace {

constexpr const char* kTuningFile = "Data:UI\\SensorsManager\\SensorsManager.lua";
constexpr const char* kAmbienceSound = "data:sound/sfx/ui/sensorsmanager/SensorsManagerAmbience";
constexpr const char* kInSound = "data:sound/sfx/ui/sensorsmanager/SensorsManagerIn";
constexpr const char* kOutSound = "data:sound/sfx/ui/sensorsmanager/SensorsManagerOut";

// Holds null until a script with a worldGraphics table has loaded; smStartup and smShutdown both
// empty it.
std::unique_ptr<ATITemplate>& worldGraphics() {
  static std::unique_ptr<ATITemplate> s_template;
  return s_template;
}

// Pairs the adding and removing of the flag table, so that a second smStartup without a shutdown
// between does not add it again.
bool s_flagsRegistered = false;

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

}  // namespace

// Hands out the one mutable record; being a function-local static, it is built on first use and
// can be asked for during static initialisation.
SensorsTuning& smTuning() {
  static SensorsTuning s_tuning;
  return s_tuning;
}

// The names under which the bits that drawHUD passes to display3D are registered.
const ATIVisFlag smVisibilityFlags[] = {{"SVF_Above", SVF_Above}, {"SVF_Below", SVF_Below}, {"SVF_FlashOff", SVF_FlashOff}, {"", 0}};

// Each piece is start, end, value at start, value at end, over a cycle of length 1. These values
// are the ones smBuildBlinkFunc gives for a transition of 0.1 and an on fraction of 0.7.
SensorsBlinkSegment s_blinkFunc[4] = {{0.0f, 0.1f, 0.0f, 1.0f}, {0.1f, 0.7f, 1.0f, 1.0f}, {0.7f, 0.8f, 1.0f, 0.0f}, {0.8f, 1.0f, 0.0f, 0.0f}};

// Rise, hold, fall and rest. The transition time counts as a fraction of the cycle, and the pieces
// are in order while t is at most f and f + t at most 1. It has to run again after either tuning
// value changes, since smBlinkAlpha reads the table alone.
void smBuildBlinkFunc() {
  const float t = smTuning().blinkTransitionTime;
  const float f = smTuning().blinkOnFraction;
  s_blinkFunc[0] = {0.0f, t, 0.0f, 1.0f};
  s_blinkFunc[1] = {t, f, 1.0f, 1.0f};
  s_blinkFunc[2] = {f, f + t, 1.0f, 0.0f};
  s_blinkFunc[3] = {f + t, 1.0f, 0.0f, 0.0f};
}

// Takes the clock's fractional part and interpolates in the first piece that ends at or after it.
// With the initial table a clock of 3.05 gives x = 0.05, halfway up the rise, so 0.5; 3.4 falls in
// the hold and gives 1. Because of floor a negative clock wraps too: -0.25 becomes 0.75.
float smBlinkAlpha(float clock) {
  const float x = clock - std::floor(clock);
  for (const SensorsBlinkSegment& s : s_blinkFunc) {
    if (s.end < x) continue;
    const float length = s.end - s.start;
    // A piece of no length (a transition time of 0) holds its end value.
    if (length <= 0.0f) return s.b;
    return s.a + (s.b - s.a) * std::clamp((x - s.start) / length, 0.0f, 1.0f);
  }
  return 0.0f;
}

// ---- dot settings -------------------------------------------------------------------------------

vector4 SensorsManager::DotInfo::friendlyPixelColour;
vector4 SensorsManager::DotInfo::alliedPixelColour;
vector4 SensorsManager::DotInfo::enemyPixelColour;
vector4 SensorsManager::DotInfo::neutralPixelColour;
vector4 SensorsManager::DotInfo::missilePixelColour;
vector4 SensorsManager::DotInfo::miscPixelColour;
float SensorsManager::DotInfo::friendlyPixelSize;
float SensorsManager::DotInfo::alliedPixelSize;
float SensorsManager::DotInfo::enemyPixelSize;
float SensorsManager::DotInfo::missilePixelSize;
float SensorsManager::DotInfo::miscPixelSize;

// Also run by the initialiser of s_dotDefaults below. That line has to stay after the definitions
// above: statics of one file are initialised in order, and a colour constructed later could
// overwrite its default.
void SensorsManager::DotInfo::reset() {
  friendlyPixelColour = vector4(0.0f, 1.0f, 0.0f, 1.0f);
  alliedPixelColour = vector4(1.0f, 1.0f, 0.0f, 1.0f);
  enemyPixelColour = vector4(1.0f, 0.0f, 0.0f, 1.0f);
  neutralPixelColour = vector4(0.9f, 0.9f, 0.3f, 1.0f);
  missilePixelColour = vector4(1.0f, 0.349f, 0.199f, 1.0f);
  miscPixelColour = vector4(0.5f, 0.5f, 0.5f, 1.0f);
  friendlyPixelSize = alliedPixelSize = enemyPixelSize = 1.0f;
  missilePixelSize = 4.0f;
  miscPixelSize = 2.0f;
}

namespace {
// The compiled defaults hold before the first start-up.
const bool s_dotDefaults = (SensorsManager::DotInfo::reset(), true);
}  // namespace

// ---- start-up -----------------------------------------------------------------------------------

bool smStartup(const char* file) {
  // Everything goes back to its default first, so a value that this script leaves out does not
  // linger from an earlier load.
  SensorsTuning& t = smTuning();
  t = SensorsTuning{};
  SensorsManager::DotInfo::reset();
  worldGraphics().reset();
  // Comes before the script is read, so that the flag names are registered by the time the
  // worldGraphics template is built.
  if (!s_flagsRegistered) {
    ATIPossibleVisFlagsAdd(smVisibilityFlags);
    s_flagsRegistered = true;
  }
  LuaConfig config("SensorsManager");
  if (config.LoadFile(file)) {
    config.GetFloat("smTwkBlinkTime", t.blinkTime);
    config.GetFloat("smTwkZoomTime", t.zoomTime);
    config.GetFloat("smTwkZoomMainView", t.zoomMainView);
    config.GetFloat("smTwkZoomOutDistance", t.zoomOutDistance);
    config.GetFloat("smTwkMinZoomOutDistance", t.minZoomOutDistance);
    config.GetFloat("smTwkMaxZoomOutDistance", t.maxZoomOutDistance);
    config.GetFloat("smTwkNearClipPlane", t.nearClipPlane);
    config.GetFloat("smTwkFarClipPlane", t.farClipPlane);
    config.GetFloat("smTwkFocusCull", t.focusCull);
    config.GetFloat("smTwkMaxMovementDistance", t.maxMovementDistance);
    config.GetBool("smTwkWidescreen", t.widescreen);
    config.GetFloat("smTwkBlinkOnFraction", t.blinkOnFraction);
    config.GetFloat("smTwkBlinkTransitionTime", t.blinkTransitionTime);
    config.GetFloat("smTwkHighlightMaxAlpha", t.highlightMaxAlpha);
    using D = SensorsManager::DotInfo;
    atiReadColour(config, "friendlyPixelColour", D::friendlyPixelColour);
    atiReadColour(config, "alliedPixelColour", D::alliedPixelColour);
    atiReadColour(config, "enemyPixelColour", D::enemyPixelColour);
    atiReadColour(config, "neutralPixelColour", D::neutralPixelColour);
    atiReadColour(config, "missilePixelColour", D::missilePixelColour);
    atiReadColour(config, "miscPixelColour", D::miscPixelColour);
    config.GetFloat("friendlyPixelSize", D::friendlyPixelSize);
    config.GetFloat("alliedPixelSize", D::alliedPixelSize);
    config.GetFloat("enemyPixelSize", D::enemyPixelSize);
    config.GetFloat("missilePixelSize", D::missilePixelSize);
    config.GetFloat("miscPixelSize", D::miscPixelSize);
    atiReadColour(config, "worldPlaneColour", t.worldPlaneColour);
    atiReadColour(config, "worldLineColour", t.worldLineColour);
    config.GetFloat("worldPlaneToWorldBoundSize", t.worldPlaneToWorldBoundSize);
    config.GetFloat("horizonToCameraZoom", t.horizonToCameraZoom);
    config.GetFloat("letterboxAspect", t.letterboxAspect);
    if (config.GetType("worldGraphics") == LuaConfig::LT_TABLE)
      worldGraphics() = std::make_unique<ATITemplate>(config, "worldGraphics");
  } else {
    dbTracef("%s did not load; the sensors view keeps its defaults", file);
  }
  // Runs whether or not the script loaded, to keep the blink table in step with the tuning. A
  // failed load is not an error either: the result is true in both cases.
  smBuildBlinkFunc();
  return true;
}

bool smStartup() { return smStartup(kTuningFile); }

bool smShutdown() {
  if (s_flagsRegistered) {
    ATIPossibleVisFlagsRemove(smVisibilityFlags);
    s_flagsRegistered = false;
  }
  worldGraphics().reset();
  return true;
}

// Null when the script had no worldGraphics table or did not load. The pointer dies with the next
// smStartup or smShutdown, so it should be fetched anew for each use, as drawHUD does.
const ATITemplate* smWorldGraphics() { return worldGraphics().get(); }

float smGetHighlightMaxAlpha() { return smTuning().highlightMaxAlpha; }

namespace {
// Sets one zoom-out limit, not below defaultMaxDistance, and places the default zoom-out distance
// between the two limits. With limits 1000 and 5000 and zoomMainView 0.25 it becomes 1000 + 0.25 ×
// 4000 = 2000. Managers already built keep their own distance, which switchTo clamps to the new
// limits.
void placeZoomOut(float defaultMaxDistance, float value, bool minimum) {
  SensorsTuning& t = smTuning();
  value = std::max(value, defaultMaxDistance);
  (minimum ? t.minZoomOutDistance : t.maxZoomOutDistance) = value;
  const float lo = t.minZoomOutDistance, hi = t.maxZoomOutDistance;
  const float d = lo + t.zoomMainView * (hi - lo);
  // Nested max and min rather than std::clamp, which is undefined when the low limit exceeds the
  // high one. Setting one limit at a time can cause that for a while; the result is then lo.
  t.zoomOutDistance = std::max(lo, std::min(d, hi));
}
}  // namespace

void smSetMinCameraDistance(float distance, float defaultMaxDistance) { placeZoomOut(defaultMaxDistance, distance, true); }
void smSetMaxCameraDistance(float distance, float defaultMaxDistance) { placeZoomOut(defaultMaxDistance, distance, false); }

// ---- the manager --------------------------------------------------------------------------------

SensorsManager::SensorsManager(SensorsViewHost* host) : m_host(host), m_zoomOutDistance(smTuning().zoomOutDistance) {
  // Without a host no sounds are loaded, and switching, zooming and drawHUD do nothing.
  if (m_host != nullptr) {
    m_ambience = m_host->loadSound(kAmbienceSound);
    m_soundIn = m_host->loadSound(kInSound);
    m_soundOut = m_host->loadSound(kOutSound);
  }
}

// Acts while the far view is on. switchFrom comes first because it stops the ambience and restores
// the minimum distance; finishReturn then does the rest at once instead of waiting for the zoom to
// run down.
SensorsManager::~SensorsManager() {
  if (m_host == nullptr || !m_farViewOn) return;
  // Leaving a game in the sensors view puts the main view's camera back at once.
  if (m_mode == SensorsView) switchFrom();
  finishReturn();
  m_mode = MainView;
}

// These six accessors work on the copies in m_lock while the zoom is locked and on the host's
// camera otherwise, so the transition code need not know which. Unlocked, they need a host;
// callers test for it beforehand.
float SensorsManager::distance() const { return m_lock.locked ? m_lock.distance : m_host->cameraDistance(); }
float SensorsManager::minDistance() const { return m_lock.locked ? m_lock.minDistance : m_host->cameraMinDistance(); }
float SensorsManager::maxDistance() const { return m_lock.locked ? m_lock.maxDistance : m_host->cameraMaxDistance(); }
void SensorsManager::setDistance(float d) {
  if (m_lock.locked)
    m_lock.distance = d;
  else
    m_host->setCameraDistance(d);
}
void SensorsManager::setMinDistance(float d) {
  if (m_lock.locked)
    m_lock.minDistance = d;
  else
    m_host->setCameraMinDistance(d);
}
void SensorsManager::setMaxDistance(float d) {
  if (m_lock.locked)
    m_lock.maxDistance = d;
  else
    m_host->setCameraMaxDistance(d);
}

// A toggle during a transition is dropped, because neither Entering nor Returning matches.
void SensorsManager::toggle() {
  if (!m_toggleAllowed) return;
  if (m_mode == MainView)
    switchTo();
  else if (m_mode == SensorsView)
    switchFrom();
}

void SensorsManager::switchTo() {
  if (m_host == nullptr || m_mode != MainView) return;
  const SensorsTuning& t = smTuning();
  if (t.widescreen) m_host->wideScreenIn(t.zoomTime, t.letterboxAspect);
  m_host->playSound(m_soundOut, 0.0f);
  m_ambienceHandle = m_host->playSound(m_ambience, t.zoomTime);
  m_host->setSoundInSensors(true);
  m_inSensorsSound = true;
  m_timer = 0.0f;
  m_mode = Entering;
  // The main view's distance and limits have to be read before setMaxDistance below replaces the
  // limit; the way back restores them from here.
  m_mainDistance = distance();
  m_savedMaxDistance = maxDistance();
  m_savedMinDistance = minDistance();
  // Clamped again here, since the tuning limits may have changed since the distance was stored.
  m_zoomOutDistance = std::max(t.minZoomOutDistance, std::min(m_zoomOutDistance, t.maxZoomOutDistance));
  // m_start is the main-view end of the path and m_end the sensors end, in both directions. Here
  // they differ in distance, and in that m_end is not scripted.
  m_start = m_host->cameraParams();
  m_end = m_start;
  m_end.distance = m_zoomOutDistance;
  m_end.scripted = false;
  m_host->setInterpolation(false);
  if (OrbitParameters* focal = m_host->focalParams()) *focal = m_host->cameraParams();
  // The upper limit is widened before the camera moves out, while the lower one waits until it has
  // arrived, so the limits span the whole path.
  setMaxDistance(t.maxZoomOutDistance);
  m_host->setControl(false);
}

void SensorsManager::switchFrom() {
  if (m_host == nullptr || m_mode != SensorsView) return;
  const SensorsTuning& t = smTuning();
  if (t.widescreen) m_host->wideScreenOut(t.zoomTime);
  // Remembers how far out the player was, so the next switchTo returns to that distance.
  m_zoomOutDistance = distance();
  m_host->playSound(m_soundIn, 0.0f);
  if (m_ambienceHandle >= 0) m_host->stopSound(m_ambienceHandle, t.zoomTime);
  m_ambienceHandle = -1;
  m_host->setSoundInSensors(false);
  m_inSensorsSound = false;
  // The timer starts full and doZoom counts it down, so the same division gives a fraction falling
  // from 1 to 0.
  m_timer = t.zoomTime;
  m_mode = Returning;
  m_end = m_host->cameraParams();
  m_start = m_end;
  m_start.distance = m_mainDistance;
  m_start.scripted = false;
  // The mirror of switchTo: the lower limit is restored before the camera moves in, the upper one
  // in finishReturn once it is there.
  setMinDistance(m_savedMinDistance);
  m_host->setInterpolation(false);
  m_host->setControl(false);
}

// Focuses on the selection, or on the host's local ships when it is empty, and goes back to the
// main view. The focus has to move before switchFrom, which takes the camera as it then stands as
// the start of the return.
void SensorsManager::dragFocus(const Selection& selection) {
  if (m_host == nullptr || !m_toggleAllowed) return;
  Selection focus = selection;
  if (focus.empty()) m_host->localShips(focus);
  const float cull = smTuning().focusCull;
  ccFocusCullRadiusMean(focus, cull * cull, nullptr);
  m_host->focusKeepingEye(focus);
  switchFrom();
}

// Off locks the zoom: distance and limits are copied to m_lock, and the camera gets limits of its
// own. On hands the limits back, including changes made through the setters meanwhile. The first
// test skips calls that change nothing, as a second lock would overwrite the saved limits with the
// temporary ones.
void SensorsManager::enableCameraZoom(bool on) {
  if (m_host == nullptr || on == !m_lock.locked) return;
  if (!on) {
    m_lock.distance = m_host->cameraDistance();
    m_lock.minDistance = m_host->cameraMinDistance();
    m_lock.maxDistance = m_host->cameraMaxDistance();
    m_lock.locked = true;
    m_host->setCameraMinDistance(20.0f);
    m_host->setCameraMaxDistance(smTuning().maxZoomOutDistance);
  } else {
    m_lock.locked = false;
    m_host->setCameraMinDistance(m_lock.minDistance);
    m_host->setCameraMaxDistance(m_lock.maxDistance);
  }
}

void SensorsManager::setInitialZoomOutDistance(float d) {
  m_zoomOutDistance = std::max(smTuning().minZoomOutDistance, std::min(d, smTuning().maxZoomOutDistance));
}

void SensorsManager::update(float dt) {
  doZoom(dt);
  m_blinkClock += dt;
  m_blinkAlpha = smBlinkAlpha(m_blinkClock);
}

// Full brightness in the main view, 0.4 in the sensors view; halfway it is 0.4 + 0.6 × 0.5 = 0.7.
void SensorsManager::setBrightness() {
  if (m_host->hasBackground()) m_host->setBackgroundBrightness(0.4f + 0.6f * (1.0f - m_fraction));
}

// Both ends take the camera's current target first, so a focus that moves during the zoom is
// followed. The distance is then blended: from 2000 to 10000 at a fraction of 0.25 it is 1500 +
// 2500 = 4000. The focal parameters get a copy but keep their own scripted flag.
void SensorsManager::interpolationStep() {
  const OrbitParameters current = m_host->cameraParams();
  m_start.target = current.target;
  m_end.target = current.target;
  m_host->setCameraParams(m_start);
  setDistance(m_start.distance * (1.0f - m_fraction) + m_end.distance * m_fraction);
  if (OrbitParameters* focal = m_host->focalParams()) {
    const bool scripted = focal->scripted;
    *focal = m_host->cameraParams();
    focal->scripted = scripted;
  }
}

// doZoom calls this on every update past the threshold. The guard matters: a second pass would
// save the sensors view's clip planes and disc reach as if they were the main view's.
void SensorsManager::farViewOn() {
  if (m_farViewOn) return;
  const SensorsTuning& t = smTuning();
  m_savedNearClip = m_host->nearClip();
  m_savedFarClip = m_host->farClip();
  m_host->setClips(m_savedNearClip, t.farClipPlane);
  m_savedDiscReach = m_host->discReach();
  m_host->setDiscReach(t.maxMovementDistance);
  m_host->showFilterMenu(true);
  m_host->setSensorsViewState(1);
  m_farViewOn = true;
}

void SensorsManager::farViewOff() {
  if (!m_farViewOn) return;
  m_host->setClips(m_savedNearClip, m_savedFarClip);
  m_host->setDiscReach(m_savedDiscReach);
  m_host->showFilterMenu(false);
  m_host->setSensorsViewState(0);
  // Puts the camera on the focal parameters; the interpolationStep that follows in doZoom picks
  // its target up from there.
  if (OrbitParameters* focal = m_host->focalParams()) m_host->setCameraParams(*focal);
  m_farViewOn = false;
}

// Relies on clip planes saved by farViewOn. That holds for both callers: the sensors view is not
// reached without it, and the destructor leaves early when the far view is off.
void SensorsManager::finishReturn() {
  farViewOff();
  setMaxDistance(m_savedMaxDistance);
  m_host->setInterpolation(true);
  m_host->setControl(true);
  if (OrbitParameters* focal = m_host->focalParams()) focal->distance = m_mainDistance;
  if (m_lock.locked) m_lock.distance = m_mainDistance;
  m_host->setClips(m_savedNearClip, m_savedFarClip);
  m_host->setBackgroundBrightness(1.0f);
}

void SensorsManager::doZoom(float dt) {
  if (m_host == nullptr || (m_mode != Entering && m_mode != Returning)) return;
  const SensorsTuning& t = smTuning();
  // A long frame advances the zoom by at most 0.1, so a hitch does not skip the transition.
  dt = std::min(dt, 0.1f);
  // A zoom time of 0 or less ends the transition in this update.
  const bool instant = t.zoomTime <= 0.0f;
  if (m_mode == Entering) {
    m_timer += dt;
    m_fraction = instant ? 1.0f : clamp01(m_timer / t.zoomTime);
    setBrightness();
    if (!instant && m_timer <= t.zoomTime) {
      // The far view changes over at the same fraction in both directions. With a zoom time of 2
      // and zoomMainView 0.25 it comes on 0.5 into the way out and goes off when 0.5 is left of
      // the way back.
      if (m_timer >= t.zoomTime * t.zoomMainView) farViewOn();
      interpolationStep();
    } else {
      // Needed here as well: an instant zoom, or a long last step, can arrive without having
      // passed the threshold above.
      farViewOn();
      m_mode = SensorsView;
      interpolationStep();
      setMinDistance(t.minZoomOutDistance);
      m_host->setClips(t.nearClipPlane, m_host->farClip());
      m_host->setControl(true);
      m_host->setInterpolation(true);
      m_fraction = 1.0f;
    }
    return;
  }
  m_timer -= dt;
  m_fraction = instant ? 0.0f : clamp01(m_timer / t.zoomTime);
  setBrightness();
  if (!instant && m_timer > 0.0f) {
    if (m_timer <= t.zoomTime * t.zoomMainView) farViewOff();
    float focusDistance = 0.0f;
    // The main-view end can move outward here but not inward: with 2000 stored and 3000 reported,
    // the rest of the return heads for 3000.
    if (m_host->focusSelectionDistance(focusDistance)) m_start.distance = std::max(m_start.distance, focusDistance);
    interpolationStep();
  } else {
    m_mode = MainView;
    m_fraction = 0.0f;
    farViewOff();
    interpolationStep();
    finishReturn();
  }
}

void SensorsManager::drawOutlines(float) {
  if (!isEnabled() || universe == nullptr) return;
  // A new match's universe gets outlines of its own.
  if (!m_outlines || m_outlinesUniverse != universe) {
    // The old outlines are destroyed before the new ones are built; assigning alone would keep
    // both alive for a moment.
    m_outlines.reset();
    m_outlines = std::make_unique<SensorsOutlines>();
    m_outlinesUniverse = universe;
  }
  m_outlines->Render(gl, *universe);
}

void SensorsManager::drawHUD(float dt) {
  // Null without a worldGraphics table in the script, in which case nothing is drawn and the flash
  // timer stands still.
  const ATITemplate* graphics = smWorldGraphics();
  if (m_host == nullptr || graphics == nullptr) return;
  const SensorsTuning& t = smTuning();
  m_flashTimer += dt;
  while (m_flashTimer > smWorldplaneFlashOnTime + smWorldplaneFlashOffTime) m_flashTimer -= 0.5f;
  uint32_t flags = 0;
  if (m_flash && m_flashTimer >= smWorldplaneFlashOnTime) flags |= SVF_FlashOff;
  const OrbitParameters camera = m_host->cameraParams();
  // An eye exactly at height 0 counts as below.
  flags |= camera.getEye().y <= 0.0f ? SVF_Below : SVF_Above;
  const float s = m_host->worldBoundsSize() * t.worldPlaneToWorldBoundSize;
  // The plane is scaled along x and z only; its height keeps a factor of 1.
  const vector3 plane(s, 1.0f, s);
  float reach = maxDistance();
  vector4 planeColour = t.worldPlaneColour, lineColour = t.worldLineColour;
  if (m_mode == Entering || m_mode == Returning) {
    // Grows from the main view's limit to the current one, so the horizon does not jump when
    // switchTo raises the maximum. From 5000 to 25000 at half way it is 15000. The two alphas fade
    // with the same fraction.
    reach = m_savedMaxDistance + m_fraction * (reach - m_savedMaxDistance);
    planeColour.w = std::min(planeColour.w * m_fraction, 1.0f);
    lineColour.w = std::min(lineColour.w * m_fraction, 1.0f);
  }
  const float h = reach * t.horizonToCameraZoom;
  const vector3 horizon(h, h, h);
  const vector3 target = camera.target;
  // Slot 0 stays as constructed; the values go in slots 1 to 5, and the count of 6 passed below
  // includes the unused one.
  ATIParameter parameters[6];
  parameters[1].setVector(&plane);
  parameters[2].setVector(&horizon);
  parameters[3].setPosition(&target);
  parameters[4].setColour(&planeColour);
  parameters[5].setColour(&lineColour);
  graphics->display3D(m_host->drawCamera(), vector3(0.0f, 0.0f, 0.0f), vector3(1.0f, 1.0f, 1.0f), 1.0f, parameters, 6,
                      flags, dt);
}
