/*
 * Steers the game camera by way of a history of focal points, each with a wanted orbit. The focus
 * calls and timed moves place or change points, and taskFunction then pans, updates and limits the
 * current one and brings the real camera to it. Two flags on the orbit arbitrate: scripted marks a
 * move in progress, and allowUser lets the player act during it. clampDistance clears scripted, so
 * code that wants the flag kept must set it again afterwards.
 */
#include "game/view/camera/cameracommand.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "app/gamesettings.h"
#include "game/players/player.h"
#include "game/players/timermap.h"
#include "game/view/camera/cameratuning.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "platform/platinterface.h"

CameraCommand* g_pCameraCommand = nullptr;
float twkCollapseTimeDelay = 10000.0f;

namespace {

constexpr const char* kTuningFile = "data:ui/camera.lua";
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;

// An entry left null makes the helper below use the real game object instead.
CameraCommand::Services s_services;

// Falls back to default values while no tuning object exists, so callers need no null test.
const CameraTuning& tuning() {
  static const CameraTuning kDefaults;
  return CameraTuning::i() != nullptr ? *CameraTuning::i() : kDefaults;
}

uint32_t startTimer(float seconds) {
  if (s_services.startTimer != nullptr) return s_services.startTimer(seconds);
  return TimerMap::Instance() != nullptr ? TimerMap::Instance()->StartTimer(seconds) : 0;
}

float remainingMs(uint32_t timer) {
  if (s_services.remainingMs != nullptr) return s_services.remainingMs(timer);
  return TimerMap::Instance() != nullptr ? TimerMap::Instance()->GetRemainingTime(timer) : 0.0f;
}

bool keyIsDown(int key) {
  if (s_services.keyIsDown != nullptr) return s_services.keyIsDown(key);
  const InputInterface* input = InputInterface::i();
  return input != nullptr && input->keyIsDown(key);
}

// Takes the local player from the settings once they are started; with no valid index it uses the
// universe's current player. Null means there is no universe or no player.
const Selection* localFleet() {
  if (s_services.localFleet != nullptr) return s_services.localFleet();
  if (universe == nullptr) return nullptr;
  const int index = GameSettings::Started() ? GameSettings::Instance()->GetLocalPlayerIndex() : -1;
  Player* player = index >= 0 ? universe->getPlayer(index) : universe->getCurrentPlayer();
  return player != nullptr ? &player->getAwakeShips() : nullptr;
}

bool onScreen(Sob* sob) { return ccIsSobOnscreen(sob); }

}  // namespace

void CameraCommand::setServicesForTests(const Services& services) { s_services = services; }

// A last step of zero means game time stands still, and the timed moves then hold their place.
bool CameraCommand::timersRun() const {
  if (s_services.timersLastStep != nullptr) return s_services.timersLastStep() != 0.0f;
  return TimerMap::Instance() != nullptr && TimerMap::Instance()->getLastStep() != 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Life.

CameraCommand::CameraCommand() : m_collapseTimer(twkCollapseTimeDelay) {
  m_camera.setMinDistance(tuning().distanceMin);
  m_camera.setMaxDistance(tuning().defaultMaxDistance);
  m_camera.setDistance(10000.0f);
  // A first point at the origin gives current() something to work on before anything has been
  // focused.
  m_history.append(vector3::zero);
}

CameraCommand::~CameraCommand() = default;

int ccStartup() {
  delete g_pCameraCommand;
  g_pCameraCommand = new (std::nothrow) CameraCommand();
  if (g_pCameraCommand == nullptr) return 0;
  // Both parts read the same file, so the second is not tried when the first fails to load it.
  if (g_pCameraCommand->interpolation().loadTuning(kTuningFile)) g_pCameraCommand->control().loadTuning(kTuningFile);
  return 1;
}

int ccShutdown() {
  delete g_pCameraCommand;
  g_pCameraCommand = nullptr;
  return 1;
}

// Returns the earlier setting so that a caller can put it back.
bool CameraCommand::useShipCollision(bool on) {
  const bool previous = m_useShipCollision;
  m_useShipCollision = on;
  return previous;
}

void CameraCommand::setupCamera(float verticalFOV, float aspectRatio, float nearClip, float farClip) {
  m_camera.setVerticalFOV(verticalFOV);
  m_camera.setAspectRatio(aspectRatio);
  m_camera.setNearClip(nearClip);
  m_camera.setFarClip(farClip);
}

bool CameraCommand::getFocusLocation(vector3& out) const {
  const FocalPoint* point = m_history.getCurrent();
  // A point that follows a selection has no fixed place to report; out is then left untouched.
  if (point == nullptr || point->followsSelection()) return false;
  out = const_cast<FocalPoint*>(point)->anchor();
  return true;
}

void CameraCommand::removeExtUpdate(CameraCommandExtUpdate* hook) {
  auto it = std::find(m_hooks.begin(), m_hooks.end(), hook);
  if (it != m_hooks.end()) m_hooks.erase(it);
}

// Besides limiting the distance, this drops the scripted flag even when the distance was already
// in range. Callers in the middle of a move restore the flag themselves.
void CameraCommand::clampDistance(FocalPoint& point) const {
  float& d = point.param().distance;
  if (d < m_camera.getMinDistance())
    d = m_camera.getMinDistance();
  else if (d > m_camera.getMaxDistance())
    d = m_camera.getMaxDistance();
  point.param().scripted = false;
}

// Appends a point whose orbit is worked out from the two positions and hands that orbit straight
// to the camera, without easing. Any pan still outstanding is dropped, as it belonged to the old
// point. The scripted flag is clear on return, so callers set both flags on the result.
FocalPoint* CameraCommand::placeFocalPoint(const vector3& target, const vector3& eye) {
  m_panOffset = vector3::zero;
  FocalPoint* point = m_history.append(target);
  point->param().setDistanceAngleDeclination(target, eye);
  clampDistance(*point);
  m_camera.setParam(point->param());
  return point;
}

void CameraCommand::followSelectionOf(FocalPoint& point, Sob* object) {
  point.getSelection().clear();
  point.getSelection().push_back(object);
  point.setFollowsSelection(true);
}

// ---------------------------------------------------------------------------------------------
// The frame step.

int32_t CameraCommand::taskFunction(float dt) {
  // Remembered here because the clamp after a pan clears the flag before the later steps need it.
  const bool scriptedAtStart = current().param().scripted;
  // 1. The pan, kept within the world's outer bounds.
  if (!current().param().scripted || current().param().allowUser) {
    vector3 step;
    calculatePan(dt, step);
    vector3& anchor = current().anchor();
    vector3 moved = anchor + step;
    if (universe != nullptr) {
      const vector3& bounds = universe->getWorldBoundsOuter();
      // The bounds are taken as magnitudes, so a negative component still gives clamp a valid
      // range.
      moved.x = std::clamp(moved.x, -std::fabs(bounds.x), std::fabs(bounds.x));
      moved.y = std::clamp(moved.y, -std::fabs(bounds.y), std::fabs(bounds.y));
      moved.z = std::clamp(moved.z, -std::fabs(bounds.z), std::fabs(bounds.z));
    }
    // What the bounds let through is counted, not what was asked for: a focus pressed against the
    // edge adds nothing.
    const vector3 applied = moved - anchor;
    anchor += applied;
    // Sums squared lengths: steps of 3 and 4 add 9 + 16 = 25.
    m_totalPanned += applied.lengthSquared();
    // A real pan clears the scripted flag through this call, which makes advanceFocusDistance just
    // below end its move.
    if (applied.lengthSquared() > 0.0f) clampDistance(current());
  }
  // 2, 3. The focus-distance move and the focus, falling back to the fleet.
  float minimum = -1.0f;
  bool moving = scriptedAtStart;
  if (!m_manualOverride) {
    // The move goes first because it may place a new current point, which the update on the next
    // line must then work on.
    moving = advanceFocusDistance();
    current().update(&minimum);
    if (isLegalToFocusOn(current().getSelection())) {
      // The countdown restarts whenever the focus is legal, so only an unbroken spell without a
      // legal focus leads back to the fleet.
      m_collapseTimer = twkCollapseTimeDelay;
    } else {
      m_collapseTimer -= dt;
      if (m_collapseTimer < 0.0f) focusOnFleet();
    }
    current().param().scripted = moving;
  }
  // 4. The player's rotation and zoom.
  if (m_allowControl && (!moving || current().param().allowUser)) {
    m_control.execute(current().param(), dt, keyIsDown(kLeftButton), keyIsDown(kRightButton), m_totalRotated);
    // The control may have cleared the flag; reading it back lets the player's input end the move.
    moving = current().param().scripted;
  }
  // 5, 6, 7. The limits, the ships and what the focus needs to fit.
  clampDistance(current());
  if (m_useShipCollision) collideWithShips();
  // The fit is applied after the limits and the ships, so it has the last word on the distance. A
  // minimum of -1 means that the focus asked for none.
  if (!m_manualOverride && current().param().distance < minimum) {
    current().param().distance = minimum;
    current().param().scripted = false;
  }
  // 8. The real camera towards the wanted orbit.
  if (m_useInterpolation) {
    // The camera's target is carried along with the followed selection's own movement, so the
    // interpolation has just the remaining gap to close and does not trail behind moving ships.
    if (m_followShift && current().followsSelection())
      m_camera.setTarget(m_camera.getTarget() + (current().param().target - current().getPreviousCentre()));
    m_interpolation.interpolate(m_camera, current().param(), dt);
  } else {
    m_camera.setParam(current().param());
    m_camera.update();
  }
  // 9.
  m_followShift = true;
  // The clamp in step 5 cleared the flag, so the state of the move is written back for the next
  // step.
  current().param().scripted = moving;
  // 10. The scripted move.
  if (m_timedMove && timersRun()) {
    m_moveElapsed += dt;
    // Losing the scripted flag ends the move early, and the camera then goes straight to the end
    // position.
    if (m_moveElapsed >= m_moveDuration || !current().param().scripted) {
      FocalPoint* point = placeFocalPoint(m_endTarget, m_endEye);
      point->param().scripted = false;
      point->param().allowUser = true;
      m_timedMove = false;
      m_manualOverride = false;
    } else {
      // An ease in and out from 0 to 1: a quarter of the way through the time s is about 0.15, at
      // half time 0.5, at three quarters about 0.85.
      const float s = 0.5f * (1.0f - std::cos(std::numbers::pi_v<float> * m_moveElapsed / m_moveDuration));
      FocalPoint* point =
          placeFocalPoint(m_startTarget * (1.0f - s) + m_endTarget * s, m_startEye * (1.0f - s) + m_endEye * s);
      point->param().scripted = true;
      point->param().allowUser = false;
    }
  }
  // 11.
  for (CameraCommandExtUpdate* hook : m_hooks) hook->Update(m_camera);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Timed moves.

void CameraCommand::setFocusDistance(const vector3& point, float distance, float threshold, float seconds,
                                     const SobID& object, bool allowUser) {
  // The direction from the target to the eye is kept, so the camera arrives looking the same way
  // as now.
  vector3 u = m_camera.getPosition() - current().param().target;
  u.Normalize();
  if (seconds > 0.0f) {
    // The distance is limited here as well as in placeFocalPoint, because the end position and the
    // length of the travel are computed from it first.
    if (distance > m_camera.getMaxDistance()) distance = m_camera.getMaxDistance();
    if (distance < m_camera.getMinDistance()) distance = m_camera.getMinDistance();
    const vector3 finalEye = point + u * distance;
    const float d2 = (m_camera.getPosition() - finalEye).lengthSquared();
    // A trip no longer than the threshold is not worth animating: with a threshold of 100, an eye
    // 80 units from its goal is placed there at once by the code below.
    if (d2 > threshold * threshold) {
      auto move = std::make_unique<FocusDistance>();
      move->object = object;
      move->target = point;
      move->offset = u * distance;
      move->timer = startTimer(seconds);
      move->durationMs = seconds * 1000.0f;
      move->finalDistance = distance;
      move->travel = std::sqrt(d2);
      current().param().scripted = true;
      current().param().allowUser = allowUser;
      // A move that replaces a running one inherits the saved setting. The camera's own is already
      // off by then, and saving that would leave it off for good.
      move->savedFloat = m_focusDistance != nullptr ? m_focusDistance->savedFloat : m_camera.isFloatEnabled();
      m_camera.setFloatEnabled(false);
      m_focusDistance = std::move(move);
      return;
    }
  }
  FocalPoint* placed = placeFocalPoint(point, point + u * distance);
  placed->param().scripted = false;
  placed->param().allowUser = true;
  if (Sob* sob = object.getSobPtr()) {
    followSelectionOf(*placed, sob);
    // The new point has just been attached to its ship, so the next step must not shift the camera
    // by the difference between the centres.
    m_followShift = false;
  }
}

void CameraCommand::endFocusDistance() {
  // Gives back what setFocusDistance took away: the camera's float setting and the player's
  // control.
  m_camera.setFloatEnabled(m_focusDistance->savedFloat);
  current().param().allowUser = true;
  m_focusDistance.reset();
}

// Advances the move by one step and tells whether it is still running. Each step places a fresh
// focal point, so the flags have to be carried over from the old one.
bool CameraCommand::advanceFocusDistance() {
  if (m_focusDistance == nullptr) return false;
  // A cleared flag means that something else took over the orbit, such as a pan or the player's
  // zoom; the move stops where it is.
  if (!current().param().scripted) {
    endFocusDistance();
    return false;
  }
  // While game time stands still the move stays alive without advancing.
  if (!timersRun()) return true;
  FocusDistance& move = *m_focusDistance;
  const float r = remainingMs(move.timer);
  Sob* object = move.object.getAliveSobPtr();
  vector3 eye;
  if (r > 0.0f) {
    // As the remaining time falls from the full duration to 0, this rises from -1 to 1.
    const float a = move.durationMs > 0.0f ? std::cos(std::numbers::pi_v<float> * r / move.durationMs) : 1.0f;
    if (object != nullptr) move.target = object->getInterpolatedGeometricCenter();
    const vector3 finalEye = move.target + move.offset;
    vector3 v = finalEye - m_camera.getPosition();
    v.Normalize();
    // Measures back from the goal by the part of the travel still ahead. With a travel of 800 the
    // eye is 400 short of it at half time and 0 at the end. The goal is recomputed each step, so
    // the eye also reaches an object that moves.
    eye = finalEye - v * (0.5f * (1.0f - a) * move.travel);
  } else {
    // Time is up: the eye lands exactly on its offset from the object, or from its last known
    // place if the object is no longer alive.
    eye = (object != nullptr ? object->getInterpolatedGeometricCenter() : move.target) + move.offset;
  }
  const bool allowUser = current().param().allowUser;
  // The target keeps a constant offset from the eye, so the view slides along without turning or
  // changing its distance.
  FocalPoint* point = placeFocalPoint(eye - move.offset, eye);
  point->param().allowUser = allowUser;
  point->param().scripted = r > 0.0f;
  if (r > 0.0f) return true;
  if (object != nullptr) followSelectionOf(*point, object);
  endFocusDistance();
  return false;
}

void CameraCommand::focusToDistanceWithTime(float distance, float threshold, float seconds, const Sob& object) {
  object.validateZoomDistance(distance);
  setFocusDistance(object.getInterpolatedGeometricCenter(), distance, threshold, seconds, object.getSobID(), false);
}

void CameraCommand::focusToDistanceWithSpeed(float distance, float threshold, float speed, const Sob& object,
                                             bool allowUser) {
  object.validateZoomDistance(distance);
  const vector3 centre = object.getInterpolatedGeometricCenter();
  vector3 u = m_camera.getPosition() - current().param().target;
  u.Normalize();
  // Applies the same limits as setFocusDistance, so that the time is worked out for the distance
  // really travelled: 5000 units at speed 1000 take 5 seconds. A trip within the threshold, or a
  // speed of 0 or less, yields 0 seconds and an immediate placement.
  float limited = std::min(distance, m_camera.getMaxDistance());
  limited = std::max(limited, m_camera.getMinDistance());
  const float d2 = (m_camera.getPosition() - (centre + u * limited)).lengthSquared();
  const float seconds = d2 > threshold * threshold && speed > 0.0f ? std::sqrt(d2) / speed : 0.0f;
  setFocusDistance(centre, distance, threshold, seconds, object.getSobID(), allowUser);
}

// Starts a move of both target and eye that taskFunction advances by dt. The player is locked out
// until it ends.
void CameraCommand::interpolate(const vector3& startTarget, const vector3& startEye, const vector3& endTarget,
                                const vector3& endEye, float seconds) {
  m_startTarget = startTarget;
  m_startEye = startEye;
  m_endTarget = endTarget;
  m_endEye = endEye;
  m_moveDuration = seconds;
  m_moveElapsed = 0.0f;
  m_timedMove = true;
  FocalPoint* point = placeFocalPoint(startTarget, startEye);
  point->param().scripted = true;
  point->param().allowUser = false;
  // Keeps the focus update and the return to the fleet from overriding the scripted positions;
  // taskFunction lifts it at the end of the move.
  m_manualOverride = true;
}

// ---------------------------------------------------------------------------------------------
// Focus.

unsigned ccCountSobsNearPoint(const Selection& selection, float radiusSquared, const vector3& point) {
  unsigned count = 0;
  for (Sob* sob : selection)
    if ((cameraFocusPosition(*sob) - point).lengthSquared() <= radiusSquared) ++count;
  return count;
}

// Appends to out without clearing it first; an object exactly on the radius is included.
unsigned ccFocusCullRadiusGeneral(Selection& out, Selection& in, float radiusSquared, const vector3& centre) {
  for (Sob* sob : in)
    if ((cameraFocusPosition(*sob) - centre).lengthSquared() <= radiusSquared) out.push_back(sob);
  return out.size();
}

// Trims the selection in place to the objects around its mean position and returns how many stay.
// If none is near the mean, the most crowded object becomes the centre. With x = 0, 100 and 10000
// and radius 1000, the mean of about 3367 keeps none; the object at 0 has two within reach,
// counting itself, so 0 and 100 remain.
unsigned ccFocusCullRadiusMean(Selection& selection, float radiusSquared, vector3* centreOut) {
  if (selection.empty()) return 0;
  vector3 centre;
  for (Sob* sob : selection) centre += cameraFocusPosition(*sob);
  centre *= 1.0f / static_cast<float>(selection.size());
  Selection kept(UntrackedMask);
  ccFocusCullRadiusGeneral(kept, selection, radiusSquared, centre);
  if (kept.empty()) {
    unsigned best = 0;
    Sob* bestSob = nullptr;
    for (Sob* sob : selection) {
      const unsigned n = ccCountSobsNearPoint(selection, radiusSquared, cameraFocusPosition(*sob));
      // A strict comparison lets the earliest object win a tie.
      if (n > best) {
        best = n;
        bestSob = sob;
      }
    }
    if (best == 0) return 0;
    centre = cameraFocusPosition(*bestSob);
    ccFocusCullRadiusGeneral(kept, selection, radiusSquared, centre);
  }
  selection = kept;
  if (centreOut != nullptr) *centreOut = centre;
  return selection.size();
}

// The squared speed is compared, so the limit is a speed of 1; slower drifting counts as standing
// still.
bool ccIsSobMoving(Sob* sob) { return sob->getVelocity().lengthSquared() > 1.0f; }

bool ccShouldCameraBeLocked(const Selection& selection) { return selection.areAnyElements(ccIsSobMoving); }

bool ccIsSobOnscreen(const Sob* sob) { return !sob->isLocalFlagSet(Sob::LocalOutsideView); }

// Squared because the culling functions compare squared distances.
float CameraCommand::cullRadiusSquared() const {
  const float r = m_camera.getMaxDistance() * tuning().farClipCullFactor;
  return r * r;
}

void CameraCommand::focus(const Selection& selection, bool zoomIfSame, bool zoomToFit, bool cull) {
  m_panOffset = vector3::zero;
  if (selection.empty()) return;
  // Culling trims what it is given, so it works on a copy and the caller's selection stays whole.
  Selection copy(UntrackedMask, selection);
  if (cull) ccFocusCullRadiusMean(copy, cullRadiusSquared(), nullptr);
  if (!copy.empty()) focusOnSelection(copy, zoomIfSame, zoomToFit);
}

void CameraCommand::focus(Sob* object, bool zoomIfSame, bool zoomToFit) {
  // While a move has locked the player out, this overload does nothing and even keeps the
  // outstanding pan.
  if (!current().param().allowUser) return;
  m_panOffset = vector3::zero;
  if (object == nullptr) return;
  Selection one(UntrackedMask);
  one.push_back(object);
  focusOnSelection(one, zoomIfSame, zoomToFit);
}

void CameraCommand::focusOnSelection(const Selection& selection, bool zoomIfSame, bool zoomToFit) {
  if (!isLegalToFocusOn(selection)) return;
  FocalPoint& was = current();
  // Focusing again on the same objects zooms to fit them on the existing point and adds nothing to
  // the history.
  if (zoomIfSame && was.getSelection().equalContents(selection)) {
    float minimum = -1.0f;
    if (was.update(&minimum) > 0 && minimum >= 0.0f) {
      was.param().distance = minimum;
      was.param().scripted = false;
    }
    return;
  }
  // Copied before the append makes another point current.
  const OrbitParameters orbit = was.param();
  FocalPoint* point = m_history.appendMatchingCamera(selection, orbit);
  if (!ccShouldCameraBeLocked(selection)) point->unlock();
  if (zoomToFit) {
    float minimum = -1.0f;
    if (point->update(&minimum) > 0 && minimum >= 0.0f) {
      point->param().distance = minimum;
      point->param().scripted = false;
    }
  } else if (selection.areAllElements(onScreen)) {
    const float current = m_camera.getDistance();
    point->update(nullptr);
    // The objects are already in view, so the eye's present distance to their centre may serve as
    // the new one. With a camera distance of 5000 and a centre 3000 away, that happens if
    // retainDistanceFocusCloser is set; at 7000 it takes retainDistanceFocusFarther.
    const float d = (point->param().target - m_camera.getPosition()).length();
    if ((d < current && tuning().retainDistanceFocusCloser) || (d >= current && tuning().retainDistanceFocusFarther)) {
      point->param().distance = d;
      point->param().scripted = false;
    }
  }
}

bool CameraCommand::focusOnFleet() {
  if (!current().param().allowUser) return false;
  m_panOffset = vector3::zero;
  const Selection* ships = localFleet();
  if (ships == nullptr || ships->empty()) return false;
  Selection copy(UntrackedMask, *ships);
  ccFocusCullRadiusMean(copy, cullRadiusSquared(), nullptr);
  if (copy.empty()) return false;
  const OrbitParameters orbit = current().param();
  FocalPoint* point = m_history.appendMatchingCamera(copy, orbit);
  // The fleet is shown from as far out as the camera may go, whatever the distance was before.
  point->param().distance = m_camera.getMaxDistance();
  point->param().scripted = false;
  return true;
}

void CameraCommand::focusOnPoint(const vector3& point) {
  m_panOffset = vector3::zero;
  const OrbitParameters orbit = current().param();
  m_history.appendMatchingCamera(point, orbit);
}

void CameraCommand::focusOnPointGivenEye(const vector3& point, const vector3& eye, bool scripted, bool allowUser) {
  FocalPoint* placed = placeFocalPoint(point, eye);
  placed->param().scripted = scripted;
  placed->param().allowUser = allowUser;
}

void CameraCommand::focusGivenEyePosition(const Selection& selection, const vector3&) {
  m_panOffset = vector3::zero;
  if (selection.empty()) return;
  clampDistance(current());
  FocalPoint* point = m_history.append(selection);
  // The update has to come first: it finds the target from the selection, and the orbit is then
  // measured from that target to the unmoved eye.
  point->update(nullptr);
  point->param().setDistanceAngleDeclination(point->param().target, m_camera.getPosition());
  clampDistance(*point);
  m_camera.setParam(point->param());
}

void CameraCommand::focusOnPointKeepingEyePosition(const vector3& at) {
  m_panOffset = vector3::zero;
  clampDistance(current());
  FocalPoint* point = m_history.append(at);
  point->update(nullptr);
  point->param().setDistanceAngleDeclination(at, m_camera.getPosition());
  // The distance is not limited here, which keeps the eye where it is; the next taskFunction step
  // applies the limits.
  m_camera.setParam(point->param());
}

void CameraCommand::adjustFocusKeepingEyePosition(const Selection& selection) {
  if (selection.empty()) return;
  vector3 centre;
  selection.getInterpolatedExtents(nullptr, nullptr, &centre);
  // Changes the current point in place, so the history does not grow, and leaves the camera to
  // follow through taskFunction.
  FocalPoint& point = current();
  point.getSelection() = selection;
  point.update(nullptr);
  point.param().setDistanceAngleDeclination(centre, m_camera.getPosition());
  clampDistance(point);
}

// Moves through the history but keeps the present viewing angles, so the target and distance
// change while the view does not turn.
void CameraCommand::stepFocus(bool back) {
  if (!current().param().allowUser) return;
  const float orbit = current().param().orbit;
  const float declination = current().param().declination;
  if (back)
    m_history.previous(true);
  else
    m_history.next(true);
  current().param().orbit = orbit;
  current().param().declination = declination;
  // The remembered ships may have scattered since, so the point's own selection is trimmed again.
  ccFocusCullRadiusMean(current().getSelection(), cullRadiusSquared(), nullptr);
}

void CameraCommand::focusBack() { stepFocus(true); }

void CameraCommand::focusForward() { stepFocus(false); }

// Holds one saved view; a second save overwrites the first. The eye and target are kept too, for a
// focus that had no objects.
void CameraCommand::focusSave() {
  m_savedSelection = current().getSelection();
  m_savedTarget = m_camera.getTarget();
  m_savedEye = m_camera.getPosition();
  m_saved = true;
}

void CameraCommand::focusRestore() {
  if (!m_saved) return;
  m_panOffset = vector3::zero;
  if (m_savedSelection.empty()) {
    FocalPoint* point = placeFocalPoint(m_savedTarget, m_savedEye);
    point->param().scripted = false;
    point->param().allowUser = true;
  } else {
    Selection copy(UntrackedMask, m_savedSelection);
    ccFocusCullRadiusMean(copy, cullRadiusSquared(), nullptr);
    if (!copy.empty()) focusOnSelection(copy, true, false);
  }
  // A restore uses up the saved view, even when no focus came of it.
  focusReset();
}

void CameraCommand::focusReset() {
  m_saved = false;
  m_savedSelection.clear();
}

bool CameraCommand::isFocussed(const Selection& selection) const {
  if (selection.empty()) return false;
  Selection copy(UntrackedMask, selection);
  // Culls the copy in the same way as focus does, since the focal point holds the trimmed
  // selection and not the one first asked for.
  ccFocusCullRadiusMean(copy, cullRadiusSquared(), nullptr);
  return !copy.empty() && current().getSelection().equalContents(copy);
}

bool CameraCommand::hasFocussed(const Sob* object) const {
  if (object == nullptr) return false;
  for (const FocalPoint* point : m_history.points())
    if (point->getSelection().contains(object)) return true;
  return false;
}

void CameraCommand::resetCameraList() {
  while (m_history.size() > 1) m_history.popFront();
}

// ---------------------------------------------------------------------------------------------
// Pan, zoom and collision.

void CameraCommand::cameraPan(float dt, float forward, float right) {
  const CameraTuning& t = tuning();
  if (forward == 0.0f && right == 0.0f) {
    // Without input the built-up speed fades instead of dropping at once: with panDecelTime 1 and
    // panAccelTime 2, the timer loses half a second per second.
    if (t.panAccelTime > 0.0f) m_panSpeedTimer -= dt * t.panDecelTime / t.panAccelTime;
    return;
  }
  bool reset = false;
  bool converted = false;
  // So little offset left to travel means that the last pan has finished, and this one starts
  // afresh.
  if (std::fabs(m_panOffset.x) + std::fabs(m_panOffset.y) + std::fabs(m_panOffset.z) <= t.panDeadZone) {
    if (current().followsSelection()) {
      m_panOffset = vector3::zero;
      const OrbitParameters orbit = current().param();
      // A followed selection would pull the target back at each update, so the pan goes on from a
      // fixed point at the same place.
      m_history.appendMatchingCamera(orbit.target, orbit);
      converted = true;
    }
    m_panSpeedTimer = 0.0f;
    reset = true;
  }
  // One bit per direction: forward 1, back 2, left 4, right 8, so forward and right together give
  // 9.
  const int directions = (forward < 0.0f ? 2 : (forward > 0.0f ? 1 : 0)) | (right < 0.0f ? 4 : (right > 0.0f ? 8 : 0));
  // Going from 9 to 1 shares the forward bit and keeps the speed; going from 1 to 2 shares none
  // and starts again.
  if ((directions & m_lastPanDirections) == 0) {
    m_panSpeedTimer = 0.0f;
    reset = true;
  }
  m_lastPanDirections = directions;
  vector3 f, up, r;
  m_camera.getNormalVector(f);
  m_camera.getUpVector(up);
  m_camera.getRightVector(r);
  if (t.panModel == CameraTuning::PAN_VerticalGoesForwardLocked) {
    // Looking up past this limit, the direction is reversed before its height is removed.
    if (f.y > t.panUnderFactor) f = -f;
    f.y = 0.0f;
  } else if (t.panModel == CameraTuning::PAN_VerticalGoesUp) {
    f = up;
  }
  float v = 0.0f;
  if (mscrIsPanModifier()) {
    if (t.panModifierAction == CameraTuning::PMA_UpCamera || t.panModifierAction == CameraTuning::PMA_UpWorld) {
      // With the modifier held, the forward input moves the focus up and down, and the forward
      // motion is cancelled.
      v = forward;
      forward = 0.0f;
      if (t.panModifierAction == CameraTuning::PMA_UpWorld) up = vector3(0.0f, 1.0f, 0.0f);
    }
  }
  r.y = 0.0f;
  r.Normalize();
  f.Normalize();
  const float maxDistance = m_camera.getMaxDistance();
  if (reset) {
    const float d = converted ? m_camera.getDistance() : std::max(m_camera.getDistance(), t.panUnfocussedDistance);
    // A camera farther out starts panning faster: at half the maximum distance with an
    // acceleration time of 2, the timer starts at 1.
    m_panSpeedTimer = maxDistance > 0.0f ? d / maxDistance * t.panAccelTime : t.panAccelTime;
  }
  float speed = maxDistance;
  if (m_panSpeedTimer < t.panAccelTime && t.panAccelTime > 0.0f)
    speed = std::pow(std::max(m_panSpeedTimer, 0.0f) / t.panAccelTime, t.panAccelCurve) * maxDistance;
  speed = std::clamp(speed * t.panSpeedFactor, t.minPanSpeed, t.maxPanSpeed);
  const float step = speed * dt;
  m_panSpeedTimer += dt;
  // The step is added to an outstanding offset; calculatePan passes it on to the focus smoothly
  // over the following steps.
  m_panOffset += f * (step * forward) + r * (step * right) + up * (step * v);
}

void CameraCommand::calculatePan(float dt, vector3& step) {
  const CameraTuning& t = tuning();
  step = vector3::zero;
  if (std::fabs(m_panOffset.x) + std::fabs(m_panOffset.y) + std::fabs(m_panOffset.z) <= t.panDeadZone) return;
  // The frame is split into sub-steps so that the smoothing depends less on the frame rate.
  const unsigned n = cameraSubSteps(dt, t.panStepsPerSecond);
  for (unsigned i = 0; i < n; ++i) {
    EvalCubic(step.x, m_panVelocity.x, m_panOffset.x, t.panStepFactor);
    EvalCubic(step.y, m_panVelocity.y, m_panOffset.y, t.panStepFactor);
    EvalCubic(step.z, m_panVelocity.z, m_panOffset.z, t.panStepFactor);
  }
  // What this step covered is taken off the offset, including any part that the world's bounds
  // then refuse.
  m_panOffset -= step;
}

void CameraCommand::cameraZoom(bool zoomIn) {
  if (current().param().allowUser) m_control.zoom(zoomIn);
}

bool CameraCommand::insideGrownBox(Sob* sob, const vector3& point) const {
  const SobStatic* statics = sob->getStatic();
  if (statics == nullptr) return false;
  // The box grows by the near clip and 10 units more, so the eye is caught before the near plane
  // cuts into the hull.
  const float margin = m_camera.getNearClip() + 10.0f;
  const InterpolSobData& at = sob->getInterpolData();
  const vector3 rel = point - at.getInterpolPosition();
  const matrix3& axes = at.getInterpolCoordSys();
  const Collision::OBB& box = statics->m_localBox;
  // Projecting onto the object's axes turns the world offset into its own frame, where the box
  // test is three comparisons.
  const vector3 local(dot(rel, axes.GetRow(0)) - box.center.x, dot(rel, axes.GetRow(1)) - box.center.y,
                      dot(rel, axes.GetRow(2)) - box.center.z);
  return std::fabs(local.x) < box.extents.x + margin && std::fabs(local.y) < box.extents.y + margin &&
         std::fabs(local.z) < box.extents.z + margin;
}

Sob* CameraCommand::getCollidingObject(const vector3& point) {
  if (universe == nullptr) return nullptr;
  m_candidates.clear();
  // The query gathers nearby candidates and the box test decides; the first match is returned,
  // which need not be the nearest.
  universe->getCollisionSpan()->Query(Collision::Sphere(point, 10.0f), 13u, m_candidates);
  for (Sob* sob : m_candidates)
    if (insideGrownBox(sob, point)) return sob;
  return nullptr;
}

namespace {

// The crossing of the segment from a towards b with the box nearest a.
bool entryPoint(const vector3& a, const vector3& b, const Collision::OBB& box, vector3& hit) {
  int count = 0;
  vector3 points[2];
  if (!Collision::FindIntersection(Collision::Segment(a, b - a), box, count, points) || count <= 0) return false;
  hit = points[0];
  // The two crossings are not assumed to be in order, so the one closer to a is picked.
  if (count > 1 && (points[1] - a).lengthSquared() < (hit - a).lengthSquared()) hit = points[1];
  return true;
}

}  // namespace

// Changes the wanted distance when the camera's eye is inside a ship's grown box, either out past
// the far side or in between ship and target. The camera itself is not moved here; it follows in
// the next stage of taskFunction.
void CameraCommand::collideWithShips() {
  FocalPoint& point = current();
  const vector3 target = point.param().target;
  const vector3 eye = m_camera.getPosition();
  Sob* ship = getCollidingObject(eye);
  if (ship == nullptr) return;
  const bool inFocus = point.followsSelection() && point.getSelection().contains(ship);
  const float margin = m_camera.getNearClip() + 10.0f;
  bool pushOut = true;
  // A ship that is in focus or encloses the target is left outwards, since there is no room on its
  // inner side. For another ship, a last action that was a zoom of 0 or less chooses the inner
  // side.
  if (!inFocus && !insideGrownBox(ship, target))
    pushOut = !(m_control.getLastAction() == CameraControl::ActionZoom && m_control.getLastZoomAmount() <= 0.0f);
  vector3 u = target - eye;
  u.Normalize();
  const SobStatic& statics = *ship->getStatic();
  const float reach = statics.m_bounds.radius + statics.m_bounds.center.length();
  const vector3 a = eye - u * reach;
  const vector3 b = eye + u * reach;
  const InterpolSobData& at = ship->getInterpolData();
  const matrix3& axes = at.getInterpolCoordSys();
  Collision::OBB box;
  box.extents = statics.m_localBox.extents;
  box.center = statics.m_localBox.center * axes + at.getInterpolPosition();
  for (int i = 0; i < 3; ++i) box.axis[i] = axes.GetRow(i);
  float& distance = point.param().distance;
  auto pullIn = [&] {
    // Searches from the target's side, so q is the face towards the target, and the margin keeps
    // the eye in front of it. With q 500 from the target and near clip 3, the distance becomes 500
    // - 13 = 487; a result of 0 or less is refused.
    vector3 q;
    if (!entryPoint(b, a, box, q)) return;
    const float d = (q - target).length() - margin;
    if (d > 0.0f && d < distance) {
      distance = d;
      point.param().scripted = false;
    }
  };
  if (pushOut) {
    vector3 p;
    if (!entryPoint(a, b, box, p)) return;
    // Searching from behind the eye finds the outer face. At 800 from the target with near clip 3,
    // the eye is sent to 813.
    const float d = (p - target).length() + margin;
    if (distance < d) {
      if (d <= m_camera.getMaxDistance()) {
        distance = d;
        point.param().scripted = false;
      } else {
        // There is no room beyond the ship within the maximum distance, so the inner side is tried
        // instead.
        pullIn();
      }
    }
  } else {
    pullIn();
  }
}
