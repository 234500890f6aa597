/*
 * Flies a group of ships as one: the formation is itself a rigid body steered by a
 * FormationController, and its ships chase slots that a pattern lays out around that body. Orders
 * enter through flyTo, which fills a queue of goals; doFlyTo hands these to the controller one at
 * a time, and updateShipTargets turns the body's place into a goal for each slotted ship. The lead
 * ship is the one in the first filled slot, while the first ship of m_Ships supplies the tuning.
 * Sway and manoeuvres draw from one random stream, so the order of steps matters.
 */
#include "game/squadrons/formation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/math/lanes.h"
#include "core/math/quatproduct.h"
#include "core/prefetch.h"
#include "game/commands/formationmovecommand.h"
#include "game/players/gamerandom.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/ships/shipsteering.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/formationpathfind.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/world/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

namespace {

// Only these two steering calls go through pointers and can be replaced; the other ShipSteering
// calls in this code are made directly.
const Formation::SteeringForTests kShipsOwnSteering{&ShipSteering::flyShipToDynamicPosition,
                                                    &ShipSteering::performFlightManeuver};
// One table serves every formation in the process, so a replacement stays in force until
// setSteeringForTests is called with null.
Formation::SteeringForTests s_steering = kShipsOwnSteering;

// World units per pattern unit when there is no first ship to ask: a slot at x = 2 then lies 200
// units to the side.
constexpr float kDefaultSpacing = 100.0f;
// Squared distance beyond which a lone ship pulls the body back onto itself (500 units).
constexpr float kLoneShipLeashSquared = 250000.0f;
// The body sits this fraction of a second of the lead ship's motion ahead of it.
constexpr float kLeadAhead = 0.4f;
// Two to the power -32, which maps a 32-bit draw onto 0 to 1: a draw of 2147483648 becomes 0.5.
constexpr double kDrawScale = 1.0 / 4294967296.0;

// Null when there is no ITweak. Each caller must test for that and supply its own fallback number,
// as the functions below do.
const decltype(ITweak::formation)* tuning() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? &tweak->formation : nullptr;
}

float recalcPathTime() {
  const auto* t = tuning();
  return t != nullptr ? t->recalcPathTime : 2.0f;
}

// The sway clocks run on this step and not on the dt handed to update; without a universe a step
// counts as a tenth of a second.
float timeStep() { return universe != nullptr ? universe->getTimeDelta() : 0.1f; }

float swayDraw() {
  // Each call takes one number from the RS_Game stream, so adding, dropping or reordering calls
  // shifts the draws that come after. Without streams the draw is 0, the low end of the range.
  const uint32_t value = randomStreams != nullptr ? randomStreams->stream(RS_Game).hashRandom() : 0u;
  return static_cast<float>(static_cast<double>(value) * kDrawScale);
}

// The orientation whose rows are side (up × heading), up and heading.
matrix3 slotOrientation(const vector3& heading, const vector3& up) {
  // For heading (0,0,1) and up (0,1,0) the side is (1,0,0), so the result is the identity: row 0
  // is side, row 1 up and row 2 forward, the layout the rest of the code reads with GetRow.
  matrix3 m;
  m.PutVector3InRow(0, cross(up, heading));
  m.PutVector3InRow(1, up);
  m.PutVector3InRow(2, heading);
  return m;
}

// A pattern the data names but the tree cannot supply: the formation goes on without it.
void traceMissingPattern(const std::string& name, const Sob* ship) {
  dbTracefAux(
      "FormationPatternManager::loadPattern :  Cannot find formation script %s.lua in ship %s! The ship is "
      "probably an old ship that is still referenced in a level. Remove the ship from the level and from perforce.",
      name.c_str(), ship != nullptr ? ship->getSobName().c_str() : "");
}

// Ships start a flight manoeuvre this many seconds apart, in slot order.
constexpr float kManeuverStagger = 0.11f;
constexpr float kPi = 3.14159265358979f;

// The goal point target re-aimed at p: a fixed point moves there; one following an object or a
// squadron's lead ship keeps following it with p as its body-space offset; anything else (an
// intercept, an object gone) stays as it was.
DynamicPoint reaimed(const DynamicPoint& target, const vector3& p) {
  // Starts as a copy, so target is untouched and the cases that cannot be re-aimed simply return
  // it unchanged.
  DynamicPoint point(target);
  const Sob* frame = nullptr;
  switch (target.getKind()) {
    case DynamicPoint::Fixed:
      point.UseVector(p);
      return point;
    case DynamicPoint::SpaceObject:
      frame = target.getSobID().getAliveSobPtr();
      break;
    case DynamicPoint::SquadronFrame: {
      const Squadron* squadron = target.getSquadron();
      frame = squadron != nullptr ? squadron->getLeadShip() : nullptr;
      break;
    }
    default:
      break;
  }
  if (frame == nullptr) return point;
  // Vectors are multiplied from the left here, so world = body * M, and the transpose of a
  // rotation undoes it. With an unturned frame at (100,0,0) and p at (130,0,0) the offset is
  // (30,0,0).
  matrix3 toBody = frame->getCoordSys();
  toBody.Transpose();
  point.setOffset((p - frame->getPosition()) * toBody, true);
  return point;
}

// A static handed in for reuse is returned as it is; the name matters only when a new one has to
// be made.
SobStatic* createFormationStatic(const std::string& name, SobStatic* reuse) {
  return reuse != nullptr ? reuse : new SobRigidBodyStatic(name, SobType::Formation);
}

}  // namespace

void Formation::setSteeringForTests(const SteeringForTests* fakes) {
  s_steering = fakes != nullptr ? *fakes : kShipsOwnSteering;
}

SaveObject* Formation::saveGameConstruct(SaveGameData* data) { return new Formation(data); }

namespace {
SaveObject* constructController(SaveGameData* data) { return new FormationController(data); }

// The formation follows its lead ship through a flight manoeuvre, and closes ranks after it.
void followLeadShipManeuver(Ship& ship, bool finished) {
  // Reports from ships that do not lead are ignored, as the body follows just the lead ship's
  // motion.
  Formation* formation = ship.getFormation();
  if (formation == nullptr || formation->getLeadShip() != &ship) return;
  // While the manoeuvre lasts this just puts the body back on the lead ship; the last report, with
  // finished set, also hands out the slots anew and writes fresh ship goals.
  formation->reposition(finished);
  if (finished) formation->m_flightManeuverInProgress = false;
}
}  // namespace

void Formation::fillUpCalls(WorldUpCalls& world) { world.createFormationStatic = &createFormationStatic; }

bool Formation::install() {
  // Lets the body follow the lead ship's manoeuvres. Without this watch the body would hold its
  // own course meanwhile, and followLeadShipManeuver would never clear m_flightManeuverInProgress.
  ShipSteering::setManeuverWatch(&followLeadShipManeuver);
  // A formation and its controller are saved as separate kinds of object, so both names need a
  // constructor before a saved game can be read.
  return SaveObjectRegistryInstall("Formation", &Formation::saveGameConstruct) &&
         SaveObjectRegistryInstall("FormationController", &constructController);
}

// ---- construction ---------------------------------------------------------------------------

Formation::Formation(const std::string& patternName, const Selection* ships, Squadron* squadron)
    : SobRigidBody(SobType::Formation, patternName.c_str(), true) {
  // Registered before any ship is added, so that Notify_Removal hears of each later loss.
  // m_observing remembers the registration, because both RemoveFromSimulation and the destructor
  // undo it and the second of them must not do so again.
  m_Ships.Register_Observer(this);
  m_observing = true;
  defaultSettings();
  m_formationController = std::make_unique<FormationController>();
  // The body is given a bare pointer while the formation keeps ownership, which is why
  // dropController detaches before it deletes.
  if (RigidBody* body = getRigidBody()) body->addController(m_formationController.get());
  m_pParentSquadron = squadron;
  m_patternName = patternName;
  m_pattern = FormationPatternManager::getInstance()->getPattern(patternName);
  if (m_pattern == nullptr) {
    traceMissingPattern(patternName, ships != nullptr && !ships->empty() ? (*ships)[0] : nullptr);
  }
  // No ships are listed yet, so this only empties the slot table and the countdown.
  reinitialize(true);
  if (ships != nullptr) {
    for (Sob* sob : *ships) {
      if (sob->isZombie()) {
        dbFatalf("Trying to create a formation with zombie ships! Ship: %s, Formation: %s", sob->getSobName().c_str(),
                    patternName.c_str());
      }
      if (Ship* ship = sob->getShipPtr()) ship->setFormation(this);
      m_Ships.push_back(sob);
    }
  }
  // This call fills the slots. The lead ship is known only afterwards, which is why the body is
  // placed last. setPosition also moves the controller's goal and m_originalGoal there, so that a
  // new formation stays by its lead ship. Without a pattern there are no slots, hence no lead
  // ship, and the body goes to zero.
  reinitialize(true);
  Ship* lead = getLeadShip();
  setPosition(lead != nullptr ? lead->getPosition() : vector3::zero);
}

// Leaves the formation without a controller and without observing its ships; restore and
// postRestore add these.
Formation::Formation(SaveGameData* data) : SobRigidBody(SobType::Formation, data) { defaultSettings(); }

Formation::~Formation() {
  // Skipped when RemoveFromSimulation has already taken the observer off.
  if (m_observing) m_Ships.Remove_Observer(this);
  m_observing = false;
  dropCommand();
  dropController();
}

void Formation::dropController() {
  // Must come first: otherwise the body would keep a pointer to the controller that is deleted
  // below.
  if (RigidBody* body = getRigidBody()) body->removeAllControllers();
  Sob::releaseOwnedPart(m_formationController.get());
  m_formationController.reset();
}

void Formation::dropCommand() {
  // Called while the command still exists; the reset then destroys it. With no command both lines
  // get null and the member stays empty.
  Sob::releaseOwnedPart(m_pCommand.get());
  m_pCommand.reset();
}

void Formation::defaultSettings() {
  m_circleStrafeAdder = quat::identity;
  m_circleStrafeCurrent = quat::identity;
  m_circlestrafeHeight = 0.0f;
  m_circleStrafeAngle = 0.0f;
  m_pointShips = false;
  dropCommand();
  m_circlestrafeRadius = 0.0f;
  // A cosine of exactly 1 switches the manoeuvre off in startTurnManeuver. determineProperties
  // below overwrites both cosines once there are a ship and a controller.
  m_cosMirrorAngle = 1.0f;
  m_cosSpecialTurnAngle = 1.0f;
  m_circleStrafing = false;
  m_newGoal = false;
  m_pathRecalculateTime = 0.0f;
  m_currentReinitializeTime = 0.0f;
  m_swayFactor = 0.0f;
  m_flightManeuverInProgress = false;
  m_inverted = false;
  // m_pathFinding mirrors the flag held in m_originalGoal. Code that replaces that goal or changes
  // its flag must set this copy too, as flyTo, stop and restore do.
  m_pathFinding = m_originalGoal.getDoPathFinding();
  determineProperties();
}

bool Formation::setPattern(const std::string& name, bool reassign) {
  // Looked up before anything is changed, so an unknown name leaves the former pattern, its name
  // and the slots in force.
  FormationPattern* pattern = FormationPatternManager::getInstance()->getPattern(name);
  if (pattern == nullptr) {
    traceMissingPattern(name, firstShip());
    return false;
  }
  m_patternName = name;
  m_pattern = pattern;
  reinitialize(reassign);
  return true;
}

// ---- slots ----------------------------------------------------------------------------------

Ship* Formation::firstShip() const { return m_Ships.empty() ? nullptr : m_Ships[0]->getShipPtr(); }

// The spacing belongs to the first ship's type, so the same pattern spreads wider for a type with
// a larger figure, and a change of first ship can change the size of the formation.
float Formation::spacing() const {
  const Ship* first = firstShip();
  return first != nullptr && first->getStatic() != nullptr ? first->getStatic()->m_formationSpacing : kDefaultSpacing;
}

uint32_t Formation::slotCount() const {
  return m_pattern != nullptr ? static_cast<uint32_t>(m_pattern->getSlots().size()) : 0u;
}

// Brings the tables into line with the pattern and, with reassign, deals the ships out again. The
// deal goes slot by slot and takes the nearest ship still free: for slots at x = 0 and 100 and
// ships at 40 and 10, slot 0 takes the ship at 10 and slot 1 the one at 40. It keeps the rule that
// the slot table is never longer than the pattern, so a filled table implies that m_pattern is not
// null; other methods rely on this without testing. Any call also cancels a pending delayed one.
void Formation::reinitialize(bool reassign) {
  m_currentReinitializeTime = 0.0f;
  if (m_Ships.empty()) {
    m_shipsFormationPosition.clear();
    return;
  }
  const uint32_t n = slotCount();
  // Rebuilt only when the number of slots changes, so an ordinary new deal of ships lets the
  // running sway go on without a jump.
  if (m_time.size() != n) {
    m_time.assign(n, 0.0f);
    m_sway.assign(n, SlotSway());
    const Ship* first = firstShip();
    const float swayTime = first != nullptr ? first->getStatic()->m_formationSwayUpdateTime : 0.0f;
    // Staggered so the slots change their sway at different times.
    for (uint32_t j = 0; j < n; ++j) m_time[j] = static_cast<float>(j) * swayTime / static_cast<float>(n);
  }
  // A pattern switched without reassigning may have fewer slots than the table.
  if (m_shipsFormationPosition.size() > n) m_shipsFormationPosition.resize(n);
  if (reassign) {
    m_shipsFormationPosition.clear();
    std::vector<Ship*> pool;
    pool.reserve(m_Ships.size());
    for (Sob* sob : m_Ships) pool.push_back(sob->getShipPtr());
    // The body does not move during the deal, so one frame serves every slot. Without slots the
    // loop below does not run and an empty frame will do.
    const SlotFrame frame = n != 0 ? slotFrame() : SlotFrame();
    // Ends at the smaller of the two counts. Ships beyond the last slot stay in m_Ships and are
    // still updated, but updateShipTargets gives them no goal.
    for (uint32_t j = 0; j < n && j < m_Ships.size(); ++j) {
      vector3 position, heading, up;
      transformSlot(frame, j, position, heading, up);
      std::size_t best = 0;
      float bestDistance = 0.0f;
      for (std::size_t k = 0; k < pool.size(); ++k) {
        const float d = (pool[k]->getPosition() - position).lengthSquared();
        // Strictly nearer only: on a tie the earlier ship of the pool keeps the slot.
        if (k == 0 || d < bestDistance) {
          best = k;
          bestDistance = d;
        }
      }
      m_shipsFormationPosition.push_back(pool[best]);
      // The erase keeps the order of the remaining ships, on which the rule for ties depends;
      // swapping with the last one would give other results.
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(best));
    }
  }
  // The first ship may be a different one now, so the controller takes over its figures at once.
  determineProperties();
}

// Gathers what every slot's transform shares, so that a loop over the slots works it out once. The
// frame is a snapshot: take a new one after the body has moved or turned.
Formation::SlotFrame Formation::slotFrame() const {
  SlotFrame f;
  f.origin = getPosition();
  f.turn = getCoordSys();
  f.spacing = spacing();
  f.controller = m_formationController.get();
  const FormationController* c = f.controller;
  // The goal counts for banking only while the controller has a new goal and enforces maximum
  // angles. Otherwise toGoal stays zero, the distance is 0 and transformSlot does not bank.
  if (c != nullptr && c->m_newGoal && c->m_enforceMaximumAngles) f.toGoal = c->getGoal().getPosition() - f.origin;
  f.goalDistance = f.toGoal.length();
  const Ship* first = firstShip();
  f.swayPeriod = first != nullptr ? first->getStatic()->m_formationSwayUpdateTime : 0.0f;
  return f;
}

// Takes a fresh frame for a single slot. The slot must be below slotCount, as the pattern is
// indexed without a check.
void Formation::transformFormationSlot(int slot, vector3& position, vector3& heading, vector3& up) const {
  transformSlot(slotFrame(), static_cast<uint32_t>(slot), position, heading, up);
}

void Formation::transformSlot(const SlotFrame& f, uint32_t slot, vector3& position, vector3& heading,
                              vector3& up) const {
  const FormationPattern::FormationSlot& s = m_pattern->getSlots()[slot];
  const matrix3& R = f.turn;

  vector3 q = s.position;
  // After a mirror turn the body's side axis points the other way. Negating x as well makes the
  // two changes cancel, so a ship in a slot at x = 2 keeps its side in the world and need not
  // cross over.
  if (m_inverted) q.x = -q.x;
  // Pattern units are scaled, turned and then moved: slot (1,0,-1) with a spacing of 100 on an
  // unturned body at (500,0,0) lands at (600,0,-100).
  position = f.origin + (q * f.spacing) * R;

  // Most patterns give every slot one heading and up: their turn, bank and roll axis are then
  // worked out once for a run of such slots (the same operations on the same bits).
  SlotFrame::Turn& t = f.last;
  // Compared bit by bit with the slot worked out before; a difference merely costs a fresh
  // calculation. What is stored must not depend on anything else that varies from slot to slot, or
  // a later slot would inherit a wrong turn.
  if (!t.valid || std::memcmp(&t.slotHeading, &s.heading, sizeof(vector3)) != 0 ||
      std::memcmp(&t.slotUp, &s.up, sizeof(vector3)) != 0) {
    const vector3 side = cross(s.heading, s.up);
    const vector3& toGoal = f.toGoal;
    const float d = f.goalDistance;
    t.heading = s.heading * R;
    t.up = s.up * R;
    // Within one unit of the goal there is no bank, which also keeps the division below away from
    // zero.
    if (d > 1.0f) {
      // Bank toward the goal, the more the nearer it lies to the side of the slot.
      const FormationController* c = f.controller;
      const vector3 dir = toGoal * (1.0f / d);
      const float maxBank = c->m_maxBankingAmount;
      // The share of the goal's direction that lies to the side sets the bank: a share of 0.6 with
      // a maximum of 0.5 gives 0.3, and a goal dead ahead gives 0.
      float bank = dot(side * R, dir) * maxBank;
      // A goal behind the slot gets the full bank to its side. The sideways share alone would
      // shrink again toward straight behind, just where the turn is the sharpest.
      if (dot(t.heading, dir) < 0.0f) bank = bank < 0.0f ? -maxBank : maxBank;
      // The bank fades out on arrival: at 50 units with a stopping distance of 100 it is halved,
      // so a bank of 0.3 becomes 0.15.
      const float scale = d < c->m_maxStopDistance ? d / c->m_maxStopDistance : 1.0f;
      if (bank * scale != 0.0f) t.up = quat(bank * scale, t.heading) * t.up;
    }
    // The roll axis is taken from the banked up vector, so the sway below tilts the ship relative
    // to its bank.
    t.axis = cross(t.up, t.heading);
    t.axis.Normalize();
    t.slotHeading = s.heading;
    t.slotUp = s.up;
    t.valid = true;
  }
  heading = t.heading;
  up = t.up;

  // The sway is added after the slot has been turned, so its x, y and z run along the world's axes
  // and not the body's.
  position += swayOffset(slot, f.swayPeriod) * m_swayFactor;

  // Tilts up a little sideways to show the roll. Adding a side vector lengthens it, hence the
  // Normalize after it.
  up -= t.axis * (swayRoll(slot, f.swayPeriod) * m_swayFactor);
  up.Normalize();
}

// ---- sway -----------------------------------------------------------------------------------

void Formation::updateSwayOffset(uint32_t slot) {
  const Ship* first = firstShip();
  // Advances a single slot by one step; without a first ship only the clock runs and nothing is
  // drawn.
  advanceSway(slot, timeStep(), first != nullptr ? first->getStatic() : nullptr);
}

void Formation::advanceSway(uint32_t slot, float step, const ShipStatic* ship) {
  m_time[slot] -= step;
  if (ship != nullptr) drawSwayTargets(slot, *ship);
}

void Formation::advanceAllSways(float step, const ShipStatic* ship) {
  // A slot's draws touch only its own record and the stream, so the clocks run four at a time
  // and the slots of each four whose interval ended then draw in slot order, as slot by slot.
  const bool draws = ship != nullptr && ship->m_formationSwayUpdateTime > 0.0f;
  // Drawing changes values in the table but never its size, so this pointer stays valid through
  // the loop.
  float* time = m_time.data();
  const std::size_t n = m_time.size();
  const Lanes steps = Lanes{} + step;
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const Lanes left = LoadLanes(time + j) - steps;
    // The new clocks must be stored before any draw, because drawSwayTargets reads the slot's
    // clock from m_time and adds the interval to it.
    std::memcpy(time + j, &left, sizeof left);
    if (!draws) continue;
    // Each set bit marks a clock that went below zero. The lowest bit is taken first and then
    // cleared, so the bits 1010 draw for slot j + 1 and then j + 3; this keeps the order of the
    // random stream the same as in a plain loop.
    for (uint32_t ended = LaneBits(left < Lanes{}); ended != 0; ended &= ended - 1) {
      drawSwayTargets(static_cast<uint32_t>(j) + static_cast<uint32_t>(__builtin_ctz(ended)), *ship);
    }
  }
  // The last one to three slots, by the same rule as the groups of four.
  for (; j < n; ++j) {
    time[j] -= step;
    if (draws && time[j] < 0.0f) drawSwayTargets(static_cast<uint32_t>(j), *ship);
  }
}

void Formation::drawSwayTargets(uint32_t slot, const ShipStatic& st) {
  // Without a positive interval there is no sway (and a loop adding it would never end).
  if (!(st.m_formationSwayUpdateTime > 0.0f)) return;
  SlotSway& sway = m_sway[slot];
  // Repeats until the clock is no longer negative: at -0.5 with an interval of 0.2 it goes through
  // -0.3 and -0.1 to 0.1, which takes three rounds and nine draws.
  while (m_time[slot] < 0.0f) {
    m_time[slot] += st.m_formationSwayUpdateTime;
    // The old target becomes the new starting point. As the blend begins again near 1 at this
    // moment, the ship's offset goes on without a jump.
    sway.offset = sway.newOffset;
    // The draws are separate statements because C++ does not fix the order in which the arguments
    // of one call are evaluated. The first one feeds z and the last one x; changing that would
    // change the outcome of a game.
    const float a = swayDraw();
    const float b = swayDraw();
    const float c = swayDraw();
    // Subtracting a half centres the draw, so the setting is the full width of the sway: a draw of
    // 0.75 with a setting of 8 gives +2, and the offset stays within 4 either way.
    sway.newOffset = vector3((c - 0.5f) * st.m_formationSwayOffsetRandomX,
                             (b - 0.5f) * st.m_formationSwayOffsetRandomY,
                             (a - 0.5f) * st.m_formationSwayOffsetRandomZ);
    sway.up = sway.newUp;
    // The roll follows the coming sideways move as a share of the full width: from x = -2 to 2
    // with a width of 8 and a factor of 0.3 it is 0.3 * 4 / 8 = 0.15. A width of zero would divide
    // by zero, so it gives no roll.
    sway.newUp = st.m_formationSwayOffsetRandomX == 0.0f ? 0.0f
                                                         : st.m_formationSwayRotateFactor *
                                                               (sway.newOffset.x - sway.offset.x) /
                                                               st.m_formationSwayOffsetRandomX;
  }
}

float Formation::swayPeriod() const {
  const Ship* first = firstShip();
  return first != nullptr ? first->getStatic()->m_formationSwayUpdateTime : 0.0f;
}

float Formation::swayBlend(uint32_t slot, float period) const {
  // The clock runs down, so the blend falls from 1 to 0 over the interval. An interval of zero
  // gives 0, which selects the newer target.
  return period != 0.0f ? m_time[slot] / period : 0.0f;
}

vector3 Formation::swayOffset(uint32_t slot, float period) const {
  // The sway tables can be empty while the slot is valid, for instance before the first ships are
  // dealt out; such a slot does not sway.
  if (slot >= m_time.size()) return vector3::zero;
  const float a = swayBlend(slot, period);
  const SlotSway& sway = m_sway[slot];
  // With 1 second left of a 4 second interval, a quarter of the old offset and three quarters of
  // the new one are used.
  return sway.offset * a + sway.newOffset * (1.0f - a);
}

float Formation::swayRoll(uint32_t slot, float period) const {
  if (slot >= m_time.size()) return 0.0f;
  const float a = swayBlend(slot, period);
  const SlotSway& sway = m_sway[slot];
  return sway.up * a + sway.newUp * (1.0f - a);
}

vector3 Formation::getSwayOffset(uint32_t slot) const { return swayOffset(slot, swayPeriod()); }

float Formation::getSwayRotateFactor(uint32_t slot) const { return swayRoll(slot, swayPeriod()); }

// ---- per step -------------------------------------------------------------------------------

namespace {

// The head of a ship's object, which its update reads first.
constexpr std::size_t kShipLinesAhead = 0x500;
// A selection's head as the walk reads it: its table pointer and its list's header and first
// members, which hold the whole list of a small formation.
constexpr std::size_t kShipListHeadBytes = 56;
// A fixed point's stamps, kind, flags, position, velocity and orientation: what its asks read.
constexpr std::size_t kGoalHeadBytes = 128;

}  // namespace

int Formation::update(float dt) {
  // The controller is gone after RemoveFromSimulation. The answer 1 means carry on; updateShips
  // treats 0 from an object's update as finished.
  if (m_formationController == nullptr) return 1;
  if (!m_Ships.empty()) {
    prefetchParts();
    // The ships move first, toward the goals written by the last call of updateShipTargets; the
    // goals for the next step are written further down. This call may also take ships out of
    // m_Ships, so the list can be empty from here on.
    updateShips(dt);
    // The ships' updates may have pushed these out again; the goals' work below gives them time.
    PrefetchBytes(m_pCommand.get(), 64);
    prefetchSwayDraws(timeStep());
    __builtin_prefetch(&m_circleStrafing);
    __builtin_prefetch(&getVelocity());
    // A ship counts as able when it is neither a zombie nor disabled; one such ship is enough for
    // the body to keep flying to its own goal.
    bool anyAble = false;
    for (Sob* sob : m_Ships) {
      const Ship* ship = sob->getShipPtr();
      if (ship != nullptr && !ship->isZombie() && !(ship->m_disabledTime > 0.0f)) {
        anyAble = true;
        break;
      }
    }
    if (!anyAble) {
      // Nobody can fly: the body follows its lead ship instead of its goal.
      if (Ship* lead = getLeadShip()) {
        snapToLeadShip(lead);
        // Set to the full period, so that the next doFlyTo with path finding goes over it and
        // plans again from the new place: 2.0 + 0.1 is above 2.0.
        m_pathRecalculateTime = recalcPathTime();
      }
      reinitialize(true);
      updateShipTargets();
    }
    // The countdown started by Notify_Removal. Until it ends the lost ship's slot stays open, and
    // then the remaining ships are dealt out again.
    if (m_currentReinitializeTime > 0.0f) {
      m_currentReinitializeTime -= dt;
      if (m_currentReinitializeTime <= 0.0f) {
        m_currentReinitializeTime = 0.0f;
        reinitialize(true);
      }
    }
    // Taken each step, because the first ship or its current figures may have changed while the
    // ships updated.
    determineProperties();
    // Must run before doFlyTo, which then hands the new circle point to the controller in the same
    // step.
    if (m_circleStrafing && m_formationController->reachedGoal(false, 0.0f)) setupNewCircleStrafePoint();
    const Ship* first = firstShip();
    const float bobbing = first != nullptr ? first->getStatic()->m_formationSwayBobbingFactor : 0.0f;
    const float top = m_formationController->m_mainEngineMaxSpeed;
    // The sway grows from the bobbing share at rest to 1 at top speed, with the square of the
    // speed: a share of 0.2 at half speed gives 0.2 + 0.8 * 0.25 = 0.4. A top speed of zero leaves
    // just the share.
    m_swayFactor = bobbing;
    if (top != 0.0f) m_swayFactor += (1.0f - bobbing) * getVelocity().lengthSquared() / (top * top);
    doFlyTo(dt);
    if (FormationCommand* command = m_pCommand.get()) {
      // Here true means that the command has finished. Its update may have put another command in
      // its place, and that one must not be dropped; the old pointer is therefore compared but no
      // longer followed.
      if (command->update(dt) && m_pCommand.get() == command) dropCommand();
    }
    // Comes after the command, so a change the command makes to the body reaches the ships' goals
    // in this step.
    updateShipTargets();
  }
  // The body itself moves last, so the slots were worked out from where it stood before this step.
  return SobRigidBody::update(dt);
}

void Formation::prefetchUpdate() const {
  __builtin_prefetch(&m_deterministicFlags);
  // The parts' pointers, the goals' list, the per-step fields, the slot and sway tables and the
  // head of the ship list, with its list's header and first members.
  const auto* from = reinterpret_cast<const char*>(&m_pCommand);
  // Relies on m_Ships being declared after m_pCommand in the class. In the other order the
  // difference below would be negative and turn into a huge size.
  const auto* to = reinterpret_cast<const char*>(&m_Ships) + kShipListHeadBytes;
  PrefetchBytes(from, static_cast<std::size_t>(to - from));
}

// The formation's parts lie apart in memory and are first read late in its step, one waiting
// for the other: asked for together now, they arrive while the ships update.
void Formation::prefetchParts() const {
  PrefetchBytes(m_pCommand.get(), 64);
  if (const FormationController* c = m_formationController.get()) {
    // Its speeds and settings and its goal's first two lines, which the slots, the goals, the
    // arrival test and its own step read.
    const auto* head = reinterpret_cast<const char*>(c);
    const auto* end = reinterpret_cast<const char*>(&c->getGoal()) + kGoalHeadBytes;
    PrefetchBytes(head, static_cast<std::size_t>(end - head));
  }
  // The body, which a lead ship's manoeuvre moves from within its update.
  PrefetchBytes<1>(getRigidBody(), 192);
  PrefetchBytes(m_shipsFormationPosition.data(), m_shipsFormationPosition.size() * sizeof(Ship*));
  const std::size_t slots = m_time.size();
  PrefetchBytes(m_time.data(), slots * sizeof(float));
  // The sway of the slots the ships fill first; slots that draw are asked for after the ships.
  PrefetchBytes(m_sway.data(), std::min<std::size_t>(slots, m_Ships.size()) * sizeof(SlotSway));
}

void Formation::prefetchSwayDraws(float step) const {
  const std::size_t slots = std::min(m_time.size(), m_sway.size());
  // Through the shared helper: a function of bare fetches looks free of effects to the
  // compiler, which then drops its calls.
  for (std::size_t j = 0; j < slots; ++j) {
    // The same test that advanceAllSways makes later in the step, so just the records about to be
    // written are fetched for writing.
    if (m_time[j] - step < 0.0f) PrefetchBytes<1>(&m_sway[j], sizeof(SlotSway));
  }
}

void Formation::updateShips(float dt) {
  // A ship's update may take it out of the list; the walk keeps the order it started with. Every
  // formation copies into one buffer, kept for the next walk, so that the copy writes a line the
  // walk before has just written rather than one of the formation's own; it is taken out while
  // in use, so a walk that comes back during an update copies into one of its own.
  static std::vector<Sob*> s_updateOrder;
  // Moving the buffer out leaves an empty vector behind, which a nested call can use without
  // touching this walk.
  std::vector<Sob*> ships = std::move(s_updateOrder);
  ships.assign(m_Ships.begin(), m_Ships.end());
  std::vector<Sob*> finished;
  // The ships lie apart in memory, and so do the parts each one's update reaches through its
  // pointers: a ship's object is asked for two ships ahead, its parts one ship ahead, once the
  // object is here.
  const std::size_t count = ships.size();
  for (std::size_t k = 0; k < std::min<std::size_t>(count, 2); ++k) PrefetchBytes(ships[k], kShipLinesAhead);
  for (std::size_t k = 0; k < count; ++k) {
    Sob* sob = ships[k];
    if (k + 2 < count) PrefetchBytes(ships[k + 2], kShipLinesAhead);
    if (k + 1 < count) {
      if (const Ship* next = ships[k + 1]->getShipPtr()) next->prefetchUpdate();
    }
    // Sleeping objects are passed over for the step but stay in the list.
    if ((sob->getDeterministicFlags() & Sob::FlagSleeping) != 0) continue;
    if (sob->update(dt) == 0) finished.push_back(sob);
  }
  // Finished ships are handed over only after the walk, when each of the others has had its
  // update.
  for (Sob* sob : finished) {
    if (universe != nullptr) universe->addToZombieList(sob);
  }
  ships.clear();
  s_updateOrder = std::move(ships);
  // A ship on its own has no ranks to keep, so when it strays too far the body goes to the ship,
  // not the ship to its slot.
  if (m_Ships.size() == 1) {
    Sob* only = m_Ships[0];
    if (!only->isZombie() && (only->getPosition() - getPosition()).lengthSquared() > kLoneShipLeashSquared) {
      if (Ship* lead = getLeadShip()) {
        snapToLeadShip(lead);
        m_pathRecalculateTime = recalcPathTime();
      }
      reinitialize(true);
      updateShipTargets();
    }
  }
}

void Formation::updateShipTargets() {
  // Each ship's goal is written below, after the sway and the slot transforms are worked out.
  for (Ship* ship : m_shipsFormationPosition) {
    if (ship != nullptr) ShipSteering::prefetchGoal(*ship);
  }
  // Each call runs the sway clocks on by a full step and may draw random numbers. An extra call
  // within a step is therefore not free of effect, and it must happen alike in every copy of a
  // game.
  if (!m_time.empty()) {
    const Ship* first = firstShip();
    advanceAllSways(timeStep(), first != nullptr ? first->getStatic() : nullptr);
  }
  const bool enforce = m_formationController != nullptr && m_formationController->m_enforceMaximumAngles;
  // Read at the first slotted ship, where a goal that follows an object is first asked this step.
  SlotFrame frame;
  bool framed = false;
  // One point for every slot: each slot sets all that it holds apart from the defaults, and a
  // ship's goal is a copy.
  DynamicPoint point;
  for (std::size_t j = 0; j < m_shipsFormationPosition.size(); ++j) {
    Ship* ship = m_shipsFormationPosition[j];
    // A lost ship leaves an empty slot until the next deal; the slots after it keep their numbers
    // and places.
    if (ship == nullptr) continue;
    if (!framed) {
      frame = slotFrame();
      framed = true;
    }
    vector3 position, heading, up;
    transformSlot(frame, static_cast<uint32_t>(j), position, heading, up);
    point.UseVector(position);
    point.setOrientation(slotOrientation(heading, up));
    point.setVelocity(getVelocityOfBSPosition(m_pattern->getSlots()[j].position));
    s_steering.flyToDynamicPosition(*ship, point, 0.0f);
    ShipSteering::setEnforceMaximumAngles(*ship, enforce);
    if (m_pointShips) {
      ShipSteering::setPointToBehaviour(*ship, 1);
      // The target comes from m_originalGoal and not from the goal in flight, so the ships keep
      // aiming at the same thing along all points of a path.
      ShipSteering::setPointToTarget(*ship, m_originalGoal.getPointToTarget(), m_originalGoal.getAngleToTarget());
    } else {
      ShipSteering::setPointToBehaviour(*ship, 0);
    }
  }
}

namespace {

// A field whose bits are already there is not stored again: the store alone would dirty its line.
template <typename T>
void keep(T& field, T value) {
  // Compares bits rather than values, so 0.0 and -0.0 count as different and are stored.
  if (std::memcmp(&field, &value, sizeof(T)) != 0) field = value;
}

}  // namespace

void Formation::determineProperties() {
  Ship* s = firstShip();
  FormationController* c = m_formationController.get();
  // Makes the call harmless while the formation is still being built or has no ships: the former
  // figures stay.
  if (s == nullptr || c == nullptr) return;
  const ShipStatic& st = *s->getStatic();
  const auto* t = tuning();
  // With the fallback of 0.6 a ship type of top speed 200 gives the body 120. The ships keep speed
  // in hand to catch up with their slots.
  const float velocity = t != nullptr ? t->velocityMultiplier : 0.6f;
  const float turn = t != nullptr ? t->turnVelocityMultiplier : 0.7f;
  // The first ship's figures seldom change, yet they are taken every step; the lateral usage
  // and the acceleration cone are stored only when they change.
  const bool steered = s->getShipController() != nullptr;
  // A first ship without a ship controller switches the formation's own steering off. As this is
  // set at every call, a change made elsewhere to m_enabled lasts only until the next one.
  c->m_enabled = steered;
  keep(c->m_thrusterUsage, steered ? st.m_thrusterUsage : 0.0f);
  c->m_mainEngineAccel = s->getMainEngineAccel();
  c->m_mainEngineBrake = s->getMainEngineBrake();
  c->m_mainEngineMaxSpeed = s->getMainEngineMaxSpeed() * velocity;
  // From the brake and top speed just taken (one of the old top speed would be overwritten).
  c->recalcMaxStopDistance();
  c->m_thrusterAccel = s->getThrusterAccel();
  c->m_thrusterBrake = s->getThrusterBrake();
  c->m_thrusterMaxSpeed = s->getThrusterMaxSpeed() * velocity;
  c->m_rotationAccel = s->getRotationAccel();
  c->m_rotationBrake = s->getRotationBrake();
  c->m_rotationMaxSpeed = s->getRotationMaxSpeed() * turn;
  c->m_maxBankingAmount = st.m_maxBankingAmount;
  c->m_descendPitch = st.m_descendPitch;
  keep(c->m_cosAccelerationAngle, s->getCosAccelerationAngle());
  // Stored squared because it is compared with squared distances.
  c->m_positionEpsilonSqr = st.m_goalReachEpsilon * st.m_goalReachEpsilon;
  m_cosMirrorAngle = s->getCosMirrorAngle();
  m_cosSpecialTurnAngle = s->getCosSpecialTurnAngle();
}

void Formation::snapToLeadShip(Ship* lead) {
  const vector3& v = lead->getVelocity();
  const matrix3& m = lead->getCoordSys();
  // At a speed of 200 the body sits 80 units in front of the ship. The base class's setters are
  // called by name because the formation's own setTransform would move the goals as well, and the
  // formation would forget where it was going.
  SobRigidBody::setTransform(lead->getPosition() + m.GetRow(2) * (kLeadAhead * v.length()), m);
  SobRigidBody::setVelocity(v);
  SobRigidBody::setAngularVelocity(lead->getAngularVelocity());
}

// Puts the body on the lead ship. With reinit it also deals the slots out again, writes the ships'
// goals and has the path planned anew; without a lead ship the body stays where it is.
void Formation::reposition(bool reinit) {
  Ship* lead = getLeadShip();
  if (lead != nullptr) snapToLeadShip(lead);
  if (!reinit) return;
  if (lead != nullptr) m_pathRecalculateTime = recalcPathTime();
  reinitialize(true);
  updateShipTargets();
}

void Formation::setShipsToInitialPositions() {
  // Ships go to the slots nearest to where they are now, and are then placed there outright
  // instead of flying.
  reinitialize(true);
  for (std::size_t j = 0; j < m_shipsFormationPosition.size(); ++j) {
    Ship* ship = m_shipsFormationPosition[j];
    if (ship == nullptr) continue;
    vector3 position, heading, up;
    transformFormationSlot(static_cast<int>(j), position, heading, up);
    const matrix3 m = slotOrientation(heading, up);
    ship->resetTransform(position, m);
    // Ships take over the body's motion too, so that they do not fall behind their slots from the
    // first step.
    ship->setVelocity(getVelocity());
    ship->setAngularVelocity(getAngularVelocity());
  }
}

// ---- ships ----------------------------------------------------------------------------------

Ship* Formation::getLeadShip() const {
  // Depends on the slot table, so the lead can change with each new deal and need not be the first
  // ship of m_Ships. When the ship in slot 0 is lost, the next filled slot leads.
  for (Ship* ship : m_shipsFormationPosition) {
    if (ship != nullptr) return ship;
  }
  return nullptr;
}

const vector3& Formation::getLeadShipPosition() const {
  const Ship* lead = getLeadShip();
  return lead != nullptr ? lead->getPosition() : vector3::zero;
}

Ship* Formation::getShipAtPosition(uint32_t slot) const {
  return slot < m_shipsFormationPosition.size() ? m_shipsFormationPosition[slot] : nullptr;
}

void Formation::removeShips(const Selection& ships) {
  // The slots are not touched here; Notify_Removal clears them as the observer of the list.
  for (Sob* sob : ships) m_Ships.remove(sob);
}

void Formation::Notify_Removal(Sob* sob) {
  // Compared as objects: a ship being destroyed no longer answers getShipPtr.
  for (Ship*& slot : m_shipsFormationPosition) {
    if (slot != nullptr && static_cast<Sob*>(slot) == sob) slot = nullptr;
  }
  const auto* t = tuning();
  // Each further loss starts the delay again, so several losses in a row lead to one new deal
  // after the last of them.
  m_currentReinitializeTime = t != nullptr ? t->removalDelay : 5.0f;
}

vector3 Formation::getFormationExtents() const {
  if (m_shipsFormationPosition.empty() || m_Ships.empty()) return vector3::zero;
  const float sp = spacing();
  vector3 e = vector3::zero;
  for (std::size_t j = 0; j < m_shipsFormationPosition.size(); ++j) {
    if (m_shipsFormationPosition[j] == nullptr) continue;
    const vector3 p = m_pattern->getSlots()[j].position * sp;
    // Half sizes, measured from the body's centre: slots at x = -2 and 1 with a spacing of 100
    // give 200, although the formation is only 300 wide.
    e.x = std::max(e.x, std::fabs(p.x));
    e.y = std::max(e.y, std::fabs(p.y));
    e.z = std::max(e.z, std::fabs(p.z));
  }
  const Sob* first = m_Ships[0];
  // The first ship's box stands for all of them, so the outermost ship's hull is covered too.
  if (!first->isZombie()) e += first->getStatic()->m_localBox.extents;
  return e;
}

void Formation::getExactFormationExtents(vector3& min, vector3& max) const {
  // Both corners start at the body's centre, which is therefore always inside: slots at x = 1 and
  // 2 with a spacing of 100 give 0 to 200 and not 100 to 200.
  min = max = vector3::zero;
  if (m_shipsFormationPosition.empty() || m_Ships.empty()) return;
  const float sp = spacing();
  for (std::size_t j = 0; j < m_shipsFormationPosition.size(); ++j) {
    if (m_shipsFormationPosition[j] == nullptr) continue;
    const vector3 p = m_pattern->getSlots()[j].position * sp;
    min = vector3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = vector3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
  }
  const Sob* first = m_Ships[0];
  if (!first->isZombie()) {
    const Collision::OBB& box = first->getStatic()->m_localBox;
    // The box may be off centre, so unlike getFormationExtents this takes its centre into account
    // on each side.
    min += box.center - box.extents;
    max += box.center + box.extents;
  }
}

float Formation::getFormationWidth() const {
  if (m_shipsFormationPosition.empty() || m_Ships.empty()) return 0.0f;
  vector3 first, last, heading, up;
  transformFormationSlot(0, first, heading, up);
  const int lastSlot = static_cast<int>(m_shipsFormationPosition.size()) - 1;
  transformFormationSlot(lastSlot, last, heading, up);
  float width = (last - first).length();
  if (const Ship* ship = m_shipsFormationPosition[static_cast<std::size_t>(lastSlot)]) {
    width += ship->GetBoundingSphere().radius;
  }
  // Measured from slot 0 to the last slot and doubled, as for a pattern centred on slot 0: 300
  // units between them and a radius of 20 give 640. A single ship gives its own diameter. The
  // slots are taken as they are now, with their sway.
  return 2.0f * width;
}

// ---- commands -------------------------------------------------------------------------------

void Formation::replaceCommand(FormationCommand* command) {
  // The caller has already built the new command when this runs, so for a moment both exist; the
  // old one is gone before the new one is stored. The formation owns command from here on, and
  // null simply leaves it without one.
  dropCommand();
  m_pCommand.reset(command);
}

void Formation::Move(const FormationTargetInfo& goal) {
  replaceCommand(new FormationMoveCommand(this, goal));
}

void Formation::Attack(Sob*, const Selection& targets) {
  replaceCommand(squadronsUpCalls().makeFormationAttack(*this, targets));
}

void Formation::Dock(Ship* dockWith, uint32_t option) {
  replaceCommand(squadronsUpCalls().makeFormationDock(*this, dockWith, option));
}

void Formation::Launch(Ship* launchFrom, uint32_t option) {
  replaceCommand(squadronsUpCalls().makeFormationLaunch(*this, launchFrom, option));
}

void Formation::Latch(const SobID& target, const vector3& point, const matrix3& orientation, bool flag) {
  replaceCommand(squadronsUpCalls().makeFormationLatch(*this, target, point, orientation, flag));
}

void Formation::Idle() {
  // The command goes first, and then stop makes the current place the goal, so nothing is left
  // that would move the body on.
  dropCommand();
  stop();
}

Sob* Formation::getSobToNotCollideWith() const {
  return m_pCommand != nullptr ? m_pCommand->getSobToNotCollideWith() : nullptr;
}

Sob* Formation::getSobToNotAvoid() const { return m_pCommand != nullptr ? m_pCommand->getSobToNotAvoid() : nullptr; }

// ---- weapons --------------------------------------------------------------------------------

void Formation::fireAtTarget(const WeaponTargetInfo& info, const Selection& targets) {
  const SquadronsUpCalls& up = squadronsUpCalls();
  // The ships, their weapon lists and their weapons lie apart in memory, each found through the
  // one before: a ship is asked for three places ahead, its list two ahead, its weapons and its
  // body's state on the turn before its own, so a ship's lock-on finds them here. (Single
  // fetches in this loop: a function that only fetches may be dropped by the compiler.)
  const std::size_t count = m_Ships.size();
  // Indexes the list so that ships further along can be fetched while the loop itself goes through
  // the members in turn.
  auto at = [this](std::size_t n) { return m_Ships[static_cast<uint32_t>(n)]; };
  for (std::size_t n = 0; n < std::min<std::size_t>(count, 3); ++n) __builtin_prefetch(at(n));
  std::size_t k = 0;
  for (Sob* sob : m_Ships) {
    if (k + 3 < count) __builtin_prefetch(at(k + 3));
    if (k + 2 < count)
      if (const Ship* ahead = at(k + 2)->getShipPtr()) __builtin_prefetch(&ahead->m_weapons);
    if (k + 1 < count)
      if (const Ship* next = at(k + 1)->getShipPtr()) {
        for (const Weapon* weapon : next->m_weapons) {
          const char* head = reinterpret_cast<const char*>(weapon);
          __builtin_prefetch(head);
          __builtin_prefetch(head + 64);
          __builtin_prefetch(head + 128);
        }
        __builtin_prefetch(&next->getPosition());
      }
    // Counts every member, also one that is not a ship, to stay in step with the loop.
    ++k;
    if (Ship* ship = sob->getShipPtr()) up.fireWeaponsAtTarget(*ship, info, targets);
  }
}

void Formation::fireAtTargets(const Selection& targets) {
  const SquadronsUpCalls& up = squadronsUpCalls();
  for (Sob* sob : m_Ships) {
    if (Ship* ship = sob->getShipPtr()) up.fireWeaponsAtTargets(*ship, targets);
  }
}

bool Formation::weaponsFiredLastTurn() const {
  for (Sob* sob : m_Ships) {
    const Ship* ship = sob->getShipPtr();
    if (ship != nullptr && ship->m_weaponsFiredLastTurn) return true;
  }
  return false;
}

void Formation::flushTarget() {
  const SquadronsUpCalls& up = squadronsUpCalls();
  for (Sob* sob : m_Ships) {
    if (Ship* ship = sob->getShipPtr()) up.flushWeaponTargets(*ship);
  }
}

// ---- latching -------------------------------------------------------------------------------

void Formation::moveLatchPoint(const vector3& delta) {
  // The formation's own setPosition, so the controller's goal and m_originalGoal move along with
  // the body.
  setPosition(getPosition() + delta);
  for (Sob* sob : m_Ships) {
    SobRigidBody* body = sob->getSobRigidBodyPtr();
    Sob* carrier = body != nullptr ? body->getWhatWeAreLatchedTo() : nullptr;
    SobWithMesh* mesh = carrier != nullptr ? carrier->getSobMeshPtr() : nullptr;
    // Only ships that are latched to something with a latch manager are moved; the others stay
    // where they are.
    if (mesh != nullptr && mesh->getLatchManager() != nullptr) mesh->getLatchManager()->moveLatchedObject(sob, delta);
  }
}

void Formation::latchShipsTo(Ship* carrier, bool latch) {
  LatchManager* manager = carrier != nullptr ? carrier->getLatchManager() : nullptr;
  if (manager == nullptr) return;
  const matrix3& frame = carrier->getCoordSys();
  // The transpose of the carrier's orientation takes world directions into its frame; position and
  // orientation below both go through it, so a latched ship keeps its place as the carrier turns.
  matrix3 toBody = frame;
  toBody.Transpose();
  for (Sob* sob : m_Ships) {
    SobRigidBody* body = sob->getSobRigidBodyPtr();
    if (body == nullptr) continue;
    if (latch) {
      // Latched where the ship is now, in the carrier's frame.
      const vector3 place = (sob->getPosition() - carrier->getPosition()) * toBody;
      manager->latchObject(body, place, sob->getCoordSys() * toBody, false);
    } else {
      manager->unLatchObject(body);
    }
  }
}

void Formation::matchAdditionalVelocityWith(const Sob* other) {
  const matrix3& M = other->getCoordSys();
  matrix3 toBody = M;
  toBody.Transpose();
  // Gives one object the motion of the point of other at which it stands, including the part that
  // comes from other turning.
  auto ride = [&](Sob* sob) {
    SobRigidBody* body = sob->getSobRigidBodyPtr();
    if (body == nullptr || body->getRigidBody() == nullptr) return;
    const vector3 local = (sob->getPosition() - other->getPosition()) * toBody;
    body->getRigidBody()->setAdditionalVelocity(other->getVelocityOfBSPosition(local));
    // The additional turn is wanted in the object's own frame, while other's angular velocity is
    // taken as a world vector, hence the transpose.
    matrix3 shipToBody = sob->getCoordSys();
    shipToBody.Transpose();
    body->getRigidBody()->setAdditionalAngularVelocity(other->getAngularVelocity() * shipToBody);
  };
  for (Sob* sob : m_Ships) ride(sob);
  // The body must ride along as well; otherwise the ships would be carried away from their slots.
  ride(this);
}

// ---- movement goals -------------------------------------------------------------------------

void Formation::flyTo(const FormationTargetInfo& goal) {
  // Cleared before goal is read, so goal must not refer to an entry of this queue.
  m_formationGoals.clear();
  m_originalGoal = goal;
  m_pathFinding = goal.getDoPathFinding();
  if (m_pathFinding) {
    // Without a lead ship no path can be planned. m_pathRecalculateTime is then left as it is, so
    // doFlyTo tries again once the period is over, at each step until it succeeds.
    if (!queuePath(goal)) return;
  } else {
    m_formationGoals.push_back(goal);
  }
  m_pathRecalculateTime = 0.0f;
  // Tells doFlyTo to hand over the front of the queue; until then the controller still flies to
  // the former goal.
  m_newGoal = true;
}

bool Formation::queuePath(const FormationTargetInfo& goal) {
  const Ship* lead = getLeadShip();
  if (lead == nullptr) return false;
  const vector3 extents = getFormationExtents();
  const ITweak* tweak = ITweak::i();
  const float multiplier = tweak != nullptr ? tweak->avoidance.formationPathfindRadiusMultiplier : 1.0f;
  const float addition = tweak != nullptr ? tweak->avoidance.formationPathfindRadiusAddition : 0.0f;
  // The larger of the half width and half length is used, so the circle suits either heading: 200
  // by 300 with the fallback settings gives 300.
  const float radius = addition + std::max(extents.x, extents.z) * multiplier;
  const float height = addition + extents.y * multiplier;
  const int32_t family = lead->getStatic() != nullptr ? lead->getStatic()->m_minimalFamilyToFindPathAround : -1;
  const DynamicPoint& target = goal.getDynamicPoint();
  const vector3 to = target.getPosition();
  // One route shared by every formation; planning is main-thread only.
  static PathRoute s_route;
  s_route.clear();
  FormationPathFinder::findPath(radius, height, family, getPosition(), to, s_route, this);
  // Starts at the second point, as the route begins at the body's position. A route of fewer than
  // two points leaves the queue empty but still counts as planned; finishedPathAsFarAsItGoes then
  // answers true.
  for (std::size_t i = 1; i < s_route.size(); ++i) {
    const vector3& p = s_route[i];
    if (i + 1 < s_route.size()) {
      FormationTargetInfo step(goal);
      // Points on the way are passed without turning to the final heading; just the last goal
      // keeps the wish.
      step.setMatchGoalHeading(false);
      DynamicPoint point(target);
      point.UseVector(p);
      step.setDynamicPoint(point);
      m_formationGoals.push_back(step);
    } else if (p.x == to.x && p.y == to.y && p.z == to.z) {
      // The route ends exactly on the goal, so the goal is queued unchanged and goes on following
      // a moving object. The comparison is exact on purpose; finishedPathShortOfGoal uses the same
      // test.
      m_formationGoals.push_back(goal);
    } else {
      FormationTargetInfo last(goal);
      // The route stops short of the goal, so the last point is aimed at its end while still
      // following the same object where that is possible.
      last.setDynamicPoint(reaimed(target, p));
      m_formationGoals.push_back(last);
    }
  }
  return true;
}

void Formation::doFlyTo(float dt) {
  FormationController* c = m_formationController.get();
  if (c == nullptr) return;
  if (m_pathFinding) {
    m_pathRecalculateTime += dt;
    // Passes a copy, because flyTo assigns its argument to m_originalGoal. Planning again from
    // time to time lets the path follow a moving target.
    if (m_pathRecalculateTime > recalcPathTime()) flyTo(FormationTargetInfo(m_originalGoal));
  }
  if (m_newGoal) {
    m_newGoal = false;
    if (!m_formationGoals.empty()) {
      const FormationTargetInfo& g = m_formationGoals.front();
      vector3 dir = g.getDynamicPoint().getPosition() - getPosition();
      const float d = dir.length();
      // The tiny limit avoids dividing by zero when the body is already at the goal; dir then
      // stays near zero.
      if (d >= 1e-9f) dir = dir * (1.0f / d);
      // Only a goal further off than the stopping distance is worth a manoeuvre. dir points from
      // the body to the goal.
      if (!g.getDisableFlightManeuvers() && d > c->m_maxStopDistance) startTurnManeuver(dir);
      c->setGoal(g.getDynamicPoint());
      c->m_slowDownAtGoal = g.getSlowDownAtGoal();
      // Zero stands for no limit, for the top speed as for the lowest speed below.
      c->m_useMaxSpeed = g.getMaxVelocity() != 0.0f;
      c->m_maxSpeed = g.getMaxVelocity();
      c->m_useMinSpeed = g.getMinVelocity() != 0.0f;
      c->m_minSpeed = g.getMinVelocity();
      c->m_neverReturnFinished = g.getMoveInfinitelyClose();
      c->m_enforceMaximumAngles = g.getEnforceMaxAngles();
      c->m_matchGoalHeading = g.getMatchGoalHeading();
      c->m_forceBehaviour = g.getForceBehaviour();
      // Any pointing state makes the ships aim, but PTT_Formation alone turns the body itself to
      // the target; in the other states the body points where it flies.
      m_pointShips = g.getPointToTargetState() != FormationTargetInfo::PTT_None;
      if (g.getPointToTargetState() == FormationTargetInfo::PTT_Formation) {
        c->m_pointInDirectionFlying = false;
        c->m_target = g.getPointToTarget();
        c->m_angleToTarget = g.getAngleToTarget();
      } else {
        c->m_pointInDirectionFlying = true;
      }
    }
  }
  if (!m_newGoal) {
    const auto* t = tuning();
    // The square of 50 units: a path point counts as passed at this distance, so the body cuts
    // corners instead of stopping at each point.
    const float radiusSqr = t != nullptr ? t->pathFollowRadiusSqr : 2500.0f;
    if (!m_formationGoals.empty() && c->reachedGoal(false, radiusSqr)) {
      // The next goal is handed over on the following step. After the last one the queue is empty
      // and the controller simply keeps the goal it has.
      m_formationGoals.pop_front();
      m_newGoal = true;
    }
  }
}

void Formation::startTurnManeuver(const vector3& dir) {
  const matrix3& R = getCoordSys();
  const float ahead = dot(R.GetRow(2), dir);
  const Ship* first = firstShip();
  const ShipStatic* type = first != nullptr ? first->getStatic() : nullptr;
  // ahead is 1 for a goal straight in front and -1 straight behind. With a mirror cosine of 0.9
  // the turn starts below -0.9, that is, when the goal lies more than about 154 degrees off the
  // nose. This case is tested first and excludes the special turn.
  if (m_cosMirrorAngle != 1.0f && ahead < -m_cosMirrorAngle) {
    if (type != nullptr) {
      const bool above = dot(R.GetRow(1), dir) >= 0.0f;
      chooseManeuver(type->m_maneuvers[above ? ShipStaticBase::MirrorAbove : ShipStaticBase::MirrorBelow]);
    }
    m_inverted = !m_inverted;
    // A turn of 180 degrees about the y axis: a quaternion holds half the angle, so the cosine and
    // sine of 90 degrees give 0 and 1.
    const quat halfTurn(std::cos(kPi / 2.0f), 0.0f, std::sin(kPi / 2.0f), 0.0f);
    // The body flips at once while the ships fly the manoeuvre. The base class's method is called
    // by name so that the goals are not turned as well.
    SobRigidBody::setCoordSys(quatMultiply(getCoordSysQuat(), halfTurn));
    return;
  }
  if (m_cosSpecialTurnAngle != 1.0f && ahead < -m_cosSpecialTurnAngle && type != nullptr) {
    const float side = dot(R.GetRow(0), dir);
    const float up = dot(R.GetRow(1), dir);
    ShipStaticBase::ManeuverList list;
    // The larger of the two parts decides between a sideways and a vertical turn; a tie goes to
    // the vertical one.
    if (std::fabs(side) > std::fabs(up)) {
      list = side < 0.0f ? ShipStaticBase::SpecialTurnRight : ShipStaticBase::SpecialTurnLeft;
    } else {
      list = up < 0.0f ? ShipStaticBase::SpecialTurnDown : ShipStaticBase::SpecialTurnUp;
    }
    chooseManeuver(type->m_maneuvers[list]);
  }
}

void Formation::chooseManeuver(const std::vector<int32_t>& list) {
  if (list.empty() || randomStreams == nullptr) return;
  // One draw is taken for any list that is not empty, even if the chosen entry is 0, which stands
  // for no manoeuvre. An empty list takes none.
  const uint32_t draw = randomStreams->stream(RS_Game).hashRandom();
  const int32_t id = list[draw % list.size()];
  if (id != 0) performFlightManeuver(static_cast<uint32_t>(id));
}

void Formation::performFlightManeuver(uint32_t id) {
  m_flightManeuverInProgress = true;
  float delay = 0.0f;
  for (Ship* ship : m_shipsFormationPosition) {
    if (ship == nullptr) continue;
    s_steering.performFlightManeuver(*ship, id, delay);
    // Only filled slots add to the delay: with the second of three slots empty the ships start at
    // 0 and 0.11 seconds.
    delay += kManeuverStagger;
  }
}

bool Formation::finishedPathAsFarAsItGoes(float epsilonSqr) const {
  const FormationController* c = m_formationController.get();
  if (c == nullptr) return false;
  if (m_pathFinding) {
    if (m_formationGoals.empty()) return true;
    // More than one goal left means that the last point of the path is not even being flown to
    // yet.
    if (m_formationGoals.size() > 1) return false;
    return c->reachedGoal(false, epsilonSqr);
  }
  // Zero asks for the type's own tolerance. Without path finding the distance is measured straight
  // to the goal as ordered.
  const float limit = epsilonSqr == 0.0f ? c->m_positionEpsilonSqr : epsilonSqr;
  return (getPosition() - m_originalGoal.getDynamicPoint().getPosition()).lengthSquared() <= limit;
}

bool Formation::finishedPathShortOfGoal(float epsilonSqr) const {
  const FormationController* c = m_formationController.get();
  if (c == nullptr || !m_pathFinding) return false;
  // A path point just taken from the queue is not flown yet: the controller holds the one before.
  if (m_newGoal && !m_formationGoals.empty()) return false;
  // The last path point stays the controller's goal after it has left the queue.
  const vector3 end = m_formationGoals.empty() ? c->getGoal().getPosition()
                                               : m_formationGoals.back().getDynamicPoint().getPosition();
  const vector3 goal = m_originalGoal.getDynamicPoint().getPosition();
  // A path that reaches its goal ends on the goal itself.
  if (end.x == goal.x && end.y == goal.y && end.z == goal.z) return false;
  return finishedPathAsFarAsItGoes(epsilonSqr);
}

void Formation::stop() {
  m_circleStrafing = false;
  m_pointShips = false;
  if (FormationController* c = m_formationController.get()) {
    // The settings that doFlyTo copied from the last goal are put back to fixed values first, so
    // that nothing of the old order shapes the halt.
    c->m_matchGoalHeading = true;
    c->m_neverReturnFinished = false;
    c->m_enforceMaximumAngles = true;
    c->m_forceBehaviour = FB_ByDistance;
    c->m_pointInDirectionFlying = true;
    c->stop();
  }
  m_originalGoal.setDoPathFinding(false);
  m_pathFinding = false;
  DynamicPoint here;
  here.UseVector(getPosition());
  // With the current place as the goal and m_newGoal cleared, finishedMovementGoals sees a
  // distance of zero, so a stopped formation counts as arrived.
  m_originalGoal.setDynamicPoint(here);
  m_originalGoal.setMatchGoalHeading(false);
  m_formationGoals.clear();
  m_newGoal = false;
}

void Formation::circleStrafe(const DynamicPoint& target, float radius, float height, const vector3& axis,
                             bool reverse, float angleToTarget) {
  m_circlestrafeRadius = radius;
  m_circlestrafeHeight = height;
  m_circleStrafeTarget = target;
  m_circleStrafeAngle = angleToTarget;
  // The axis is taken as given: with a unit axis each point lies 15 degrees further on.
  const float theta = reverse ? -kPi / 24.0f : kPi / 24.0f;
  const float s = std::sin(theta);
  // A quaternion holds half the angle, so pi/24, or 7.5 degrees, turns by 15 degrees, and 24
  // points make a full circle.
  m_circleStrafeAdder = quat(std::cos(theta), axis.x * s, axis.y * s, axis.z * s);
  vector3 a = axis;
  a.Normalize();
  // The bearing from the target to the formation, so that the circle starts on the side where the
  // formation already is.
  vector3 b = getPosition() - target.getPosition();
  b.Normalize();
  const vector3 side = cross(a, b);
  matrix3 frame;
  frame.PutVector3InRow(0, side);
  frame.PutVector3InRow(1, a);
  // Row 2 is the part of the bearing at right angles to the axis; the radius is laid along it and
  // the height along the axis in row 1.
  frame.PutVector3InRow(2, cross(side, a));
  m_circleStrafeCurrent.FromMatrix(frame);
  // Circling goes on until stop clears this; flyTo, which each new point uses, leaves it alone.
  m_circleStrafing = true;
  setupNewCircleStrafePoint();
}

void Formation::setupNewCircleStrafePoint() {
  // The turn is applied before the point is used, so the first goal already lies one step ahead of
  // the current bearing.
  m_circleStrafeCurrent = quatMultiply(m_circleStrafeAdder, m_circleStrafeCurrent);
  const vector3 at =
      m_circleStrafeTarget.getPosition() + m_circleStrafeCurrent * vector3(0.0f, m_circlestrafeHeight, m_circlestrafeRadius);
  DynamicPoint point;
  point.UseVector(at);
  // The point moves with the target, so the circle travels with it between two updates of the
  // goal.
  point.setVelocity(m_circleStrafeTarget.getVelocity());
  FormationTargetInfo goal;
  goal.setDynamicPoint(point);
  goal.setAngleToTarget(m_circleStrafeAngle);
  goal.setPointToTarget(m_circleStrafeTarget);
  goal.setPointToTargetState(FormationTargetInfo::PTT_Ships);
  // The formation must pass through each point at speed; the next point is set as soon as this one
  // is reached.
  goal.setSlowDownAtGoal(false);
  goal.setMoveInfinitelyClose(true);
  goal.setMatchGoalHeading(false);
  goal.setDoPathFinding(false);
  flyTo(goal);
}

void Formation::setMaxSpeed(float fraction) {
  Ship* lead = getLeadShip();
  FormationController* c = m_formationController.get();
  if (lead == nullptr || c == nullptr) return;
  const auto* t = tuning();
  c->m_useMaxSpeed = fraction != 0.0f;
  // For a fraction of 0.5, the fallback multiplier 0.6 and a lead ship of top speed 200 the limit
  // is 60. A fraction of 0 lifts the limit. The next goal that doFlyTo hands over replaces
  // whatever is set here.
  c->m_maxSpeed = fraction * (t != nullptr ? t->velocityMultiplier : 0.6f) * lead->getMainEngineMaxSpeed();
}

bool Formation::matchedGoalRotation() const {
  const FormationController* c = m_formationController.get();
  if (c == nullptr) return false;
  const matrix3& body = getCoordSys();
  const matrix3& goal = m_originalGoal.getDynamicPoint().getMatrix();
  // The squared distance between two unit vectors stands in for the angle: 10 degrees apart gives
  // 2 - 2 cos 10, about 0.03. Heading and up are both tested, because the heading alone would
  // leave the roll open.
  return (body.GetRow(2) - goal.GetRow(2)).lengthSquared() <= c->m_forwardEpsilonSqr &&
         (body.GetRow(1) - goal.GetRow(1)).lengthSquared() <= c->m_upEpsilonSqr;
}

bool Formation::finishedMovementGoals(bool matchRotation, float epsilonSqr, bool checkLeadShip) const {
  const FormationController* c = m_formationController.get();
  // A goal not yet handed to the controller cannot be finished, even when the body happens to be
  // in the right place.
  if (m_newGoal || c == nullptr) return false;
  const float limit = epsilonSqr == 0.0f ? c->m_positionEpsilonSqr : epsilonSqr;
  if ((getPosition() - m_originalGoal.getDynamicPoint().getPosition()).lengthSquared() > limit) return false;
  if (matchRotation && !matchedGoalRotation()) return false;
  // Measured to the controller's goal and not to the original one, and strictly below the limit;
  // without a lead ship its position counts as zero.
  if (checkLeadShip && !((getLeadShipPosition() - c->getGoal().getPosition()).lengthSquared() < limit)) return false;
  return true;
}

// ---- transform overrides --------------------------------------------------------------------

void Formation::moveGoal(const vector3& p, const matrix3* orientation, bool original) {
  // Without a controller nothing is moved, and the setters below then change the body alone.
  FormationController* c = m_formationController.get();
  if (c == nullptr) return;
  // Starts from the controller's present goal, so what is not overwritten here carries over.
  DynamicPoint point(c->getGoal());
  point.UseVector(p);
  if (orientation != nullptr) point.setOrientation(slotOrientation(orientation->GetRow(2), orientation->GetRow(1)));
  if (original) m_originalGoal.setDynamicPoint(point);
  c->setGoal(point);
}

void Formation::setPosition(const vector3& p) {
  // The goals go with the body; otherwise the controller would fly it straight back to where it
  // was.
  moveGoal(p, nullptr, true);
  SobRigidBody::setPosition(p);
}

void Formation::setTransform(const vector3& p, const matrix3& m) {
  moveGoal(p, &m, true);
  SobRigidBody::setTransform(p, m);
}

void Formation::setCoordSys(const matrix3& m) {
  // Turns the controller's goal along with the body, but leaves m_originalGoal as ordered.
  if (m_formationController != nullptr) moveGoal(m_formationController->getGoal().getPosition(), &m, false);
  SobRigidBody::setCoordSys(m);
}

void Formation::setCoordSys(const quat& q) {
  matrix3 m;
  q.quatToMatrix3(&m);
  // Unlike the matrix form this writes m_originalGoal too, which is the orientation
  // matchedGoalRotation compares with.
  if (m_formationController != nullptr) moveGoal(m_formationController->getGoal().getPosition(), &m, true);
  SobRigidBody::setCoordSys(q);
}

void Formation::setSleepingFlag(bool sleeping) {
  if (FormationController* c = m_formationController.get()) {
    const Ship* first = firstShip();
    // Waking up needs the same condition as determineProperties: a first ship that has a ship
    // controller.
    c->m_enabled = !sleeping && first != nullptr && first->getShipController() != nullptr;
  }
  SobRigidBody::setSleepingFlag(sleeping);
}

void Formation::RemoveFromSimulation() {
  if (m_observing) m_Ships.Remove_Observer(this);
  m_observing = false;
  // The parts are dropped while the body still exists, since dropController must detach from it.
  // From here on update returns at once.
  dropCommand();
  dropController();
  SobRigidBody::RemoveFromSimulation();
}

// ---- saving ---------------------------------------------------------------------------------

namespace {

bool saveController(void* field, SaveGameData* data, SaveType) {
  auto& owned = *static_cast<std::unique_ptr<FormationController>*>(field);
  return Sob::saveOwnedPart(data, "m_formationController", owned.get());
}

bool restoreController(void* field, SaveGameData* data) {
  auto& owned = *static_cast<std::unique_ptr<FormationController>*>(field);
  return Sob::restoreOwnedPart(data, "m_formationController", "FormationController", true, owned);
}

bool saveCommand(void* field, SaveGameData* data, SaveType) {
  auto& owned = *static_cast<std::unique_ptr<FormationCommand>*>(field);
  return Sob::saveOwnedPart(data, "m_pCommand", owned.get());
}

bool restoreCommand(void* field, SaveGameData* data) {
  auto& owned = *static_cast<std::unique_ptr<FormationCommand>*>(field);
  return Sob::restoreOwnedPart(data, "m_pCommand", "FormationCommand", true, owned);
}

bool saveGoals(void* field, SaveGameData* data, SaveType type) {
  auto& goals = *static_cast<std::list<FormationTargetInfo>*>(field);
  SaveStream& s = *data->stream();
  // The count goes first, because restoreGoals must know how many goals to read.
  s.Write(static_cast<unsigned>(goals.size()));
  s.writeNewLine();
  for (FormationTargetInfo& goal : goals) {
    if (!goal.save(data, type)) return false;
  }
  s.writeNewLine();
  return !data->failed();
}

// The line ends are separators, skipped by the next token's read.
bool restoreGoals(void* field, SaveGameData* data) {
  auto& goals = *static_cast<std::list<FormationTargetInfo>*>(field);
  goals.clear();
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  // Checked before the loop, so that a damaged count ends in a message and not in a long run of
  // allocations.
  if (!s.canHold(count, 4)) return data->fail("m_formationGoals counts %u goals, more than the image holds", count);
  for (unsigned i = 0; i < count; ++i) {
    // The goal is added first and then read in place; if it fails, the half-read entry stays in
    // the list and the whole load fails.
    goals.emplace_back();
    if (!goals.back().restore(data)) return false;
  }
  return true;
}

bool saveFloats(void* field, SaveGameData* data, SaveType) {
  const auto& values = *static_cast<const std::vector<float>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(values.size()));
  for (float v : values) s.Write(v);
  s.writeNewLine();
  return !data->failed();
}

bool restoreFloats(void* field, SaveGameData* data) {
  auto& values = *static_cast<std::vector<float>*>(field);
  values.clear();
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  // Checked before the resize, which would otherwise reserve memory for whatever count was read.
  if (!s.canHold(count, 4)) return data->fail("a sway table counts %u entries, more than the image holds", count);
  values.resize(count);
  for (float& v : values) {
    if (!s.Read(v)) return false;
  }
  return true;
}

}  // namespace

// The count 27 is repeated in save and restore and must change with the rows. m_sway is stored as
// the four columns m_offsets, m_newoffsets, m_ups and m_newups. Not saved are m_pattern and
// m_pathFinding, which restore works out again, and the two turn cosines, which
// determineProperties takes from the first ship.
const SaveData Formation::kSaveRows[27] = {
    VR2_SAVE_ROW(Formation, m_formationController, 1, 0, SK_Callback, SDF_Deterministic, &saveController,
                 &restoreController),
    VR2_SAVE_ROW(Formation, m_shipsFormationPosition, 1, 0, SK_PtrVector, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_Ships, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_pParentSquadron, 1, sizeof(Squadron*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_pCommand, 1, 0, SK_Callback, SDF_Deterministic, &saveCommand, &restoreCommand),
    VR2_SAVE_ROW(Formation, m_patternName, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_pointShips, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_circleStrafing, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_circlestrafeRadius, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_circlestrafeHeight, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_circleStrafeAngle, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_circleStrafeTarget, 1, sizeof(DynamicPoint), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_circleStrafeAdder, 4, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_circleStrafeCurrent, 4, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_time, 1, 0, SK_Callback, SDF_Deterministic, &saveFloats, &restoreFloats),
    VR2_SAVE_ROW(Formation, m_offsets, 1, 0, SK_Vector3Vectors, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_newoffsets, 1, 0, SK_Vector3Vectors, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_ups, 1, 0, SK_Callback, SDF_Deterministic, &saveFloats, &restoreFloats),
    VR2_SAVE_ROW(Formation, m_newups, 1, 0, SK_Callback, SDF_Deterministic, &saveFloats, &restoreFloats),
    VR2_SAVE_ROW(Formation, m_newGoal, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_currentReinitializeTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_swayFactor, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_pathRecalculateTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_originalGoal, 1, sizeof(FormationTargetInfo), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_flightManeuverInProgress, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_inverted, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Formation, m_formationGoals, 1, 0, SK_Callback, SDF_Deterministic, &saveGoals, &restoreGoals),
};

void Formation::clearSwayColumns() {
  // Swapping with a temporary also gives the memory back, where clear would keep it; the columns
  // are needed only during a save or a load.
  std::vector<vector3>().swap(m_offsets);
  std::vector<vector3>().swap(m_newoffsets);
  std::vector<float>().swap(m_ups);
  std::vector<float>().swap(m_newups);
}

bool Formation::save(SaveGameData* data, SaveType type) {
  clearSwayColumns();
  // The records are spread into columns just for the time of the save, in slot order, so that
  // restore can join them again by index.
  for (const SlotSway& sway : m_sway) {
    m_offsets.push_back(sway.offset);
    m_newoffsets.push_back(sway.newOffset);
    m_ups.push_back(sway.up);
    m_newups.push_back(sway.newUp);
  }
  const bool saved = saveDescribed(data, type, "Formation", kSaveRows, 27);
  // Runs after a failed save too, so the columns never grow from one save to the next.
  clearSwayColumns();
  return saved && SobRigidBody::save(data, type);
}

bool Formation::restore(SaveGameData* data) {
  clearSwayColumns();
  if (!restoreDescribed(data, "Formation", kSaveRows, 27)) return false;
  for (bool* flag : {&m_pointShips, &m_circleStrafing, &m_newGoal, &m_flightManeuverInProgress, &m_inverted}) {
    // The flags are read as plain bytes, and a bool that holds anything but 0 or 1 is undefined
    // behaviour in C++.
    SaveNormaliseBool(*flag);
  }
  m_pathFinding = m_originalGoal.getDoPathFinding();
  for (Sob* sob : m_Ships) {
    if (sob->getShipPtr() == nullptr) {
      return data->fail("the chunk Formation lists a %s in m_Ships", SobTypeName(sob->getSobType()));
    }
  }
  // The slot table was read as references (null for an empty slot); each must name a ship.
  for (Ship*& slot : m_shipsFormationPosition) {
    void* ref = slot;
    // Cleared before the check, because the value read is a reference to a saved object and not
    // yet a usable Ship pointer. If the check fails, this slot is left empty.
    slot = nullptr;
    Sob* sob = SaveObjectAs<Sob>(ref);
    if (ref != nullptr && (sob == nullptr || sob->getShipPtr() == nullptr)) {
      return data->fail("the chunk Formation lists a %s in m_shipsFormationPosition", SaveObjectKind(ref));
    }
    if (sob != nullptr) slot = sob->getShipPtr();
  }
  if (m_pParentSquadron != nullptr && std::strcmp(SaveObjectKind(m_pParentSquadron), "Squadron") != 0) {
    const char* kind = SaveObjectKind(m_pParentSquadron);
    m_pParentSquadron = nullptr;
    return data->fail("the chunk Formation names a %s as m_pParentSquadron", kind);
  }
  // The pattern is looked up by name, not saved: a name that no longer loads fails the load.
  m_pattern = FormationPatternManager::getInstance()->getPattern(m_patternName);
  if (m_pattern == nullptr) {
    return data->fail("the chunk Formation names the formation pattern \"%s\", which does not load",
                      m_patternName.c_str());
  }
  // Keeps the rules the other methods index by: no more filled slots than the pattern has, and
  // sway tables that are either empty or exactly as long as the pattern.
  if (m_shipsFormationPosition.size() > m_pattern->getSlots().size() || m_time.size() != m_offsets.size() ||
      m_time.size() != m_newoffsets.size() || m_time.size() != m_ups.size() || m_time.size() != m_newups.size() ||
      (!m_time.empty() && m_time.size() != m_pattern->getSlots().size())) {
    return data->fail("the chunk Formation holds slot tables that do not fit the pattern \"%s\"",
                      m_patternName.c_str());
  }
  m_sway.resize(m_time.size());
  for (std::size_t j = 0; j < m_sway.size(); ++j) {
    m_sway[j].offset = m_offsets[j];
    m_sway[j].newOffset = m_newoffsets[j];
    m_sway[j].up = m_ups[j];
    m_sway[j].newUp = m_newups[j];
  }
  clearSwayColumns();
  // The body's chunk lists its controllers, the formation's among them.
  return SobRigidBody::restore(data);
}

void Formation::postRestore() {
  SobRigidBody::postRestore();
  // Observing starts only after the load, for a formation made by the loading constructor; the
  // flag keeps it from being registered twice.
  if (!m_observing) {
    m_Ships.Register_Observer(this);
    m_observing = true;
  }
}
