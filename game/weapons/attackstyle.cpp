/*
 * Chooses how a formation attacks, and runs the part of that behaviour the attack styles share.
 * Lua scripts are read into static records of tuning values and weighted action lists.
 * CreateAttackStyle ranks the targets, takes the style type from the lead ship and the best
 * target's attack family, and leaves its pick in s_madeFor for the style's first look. After that
 * GetAndUpdateCurrentTarget keeps target and range current, PerformActions draws a random action,
 * and update counts that action down and answers ASR_Drop once the style no longer fits its
 * target. Saving goes through one table of rows, and install registers the constructors that
 * loading needs.
 */
#include "game/weapons/attackstyle.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/math/collision.h"
#include "core/prefetch.h"
#include "game/players/gamerandom.h"
#include "game/commands/attackcommand.h"
#include "game/defs/upcalls.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/ships/subsystem.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/tactics.h"
#include "game/squadrons/upcalls.h"
#include "game/weapons/upcalls.h"
#include "game/weapons/attackstylebridge.h"
#include "game/weapons/attackstylecircle.h"
#include "game/weapons/attackstyleface.h"
#include "game/weapons/attackstylerun.h"
#include "game/weapons/attackstyleshoot.h"
#include "game/weapons/shipweapons.h"
#include "game/weapons/formationattackcommand.h"
#include "game/world/itweak.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"

namespace {

// The list is kept by hand: a new style class needs its own line here, or nothing checks its size
// against kMaxObjectBytes.
static_assert(sizeof(JustShootAttackStyle) <= AttackStyle::kMaxObjectBytes &&
              sizeof(MoveToTargetAndShootAttackStyle) <= AttackStyle::kMaxObjectBytes &&
              sizeof(DogFightAttackStyle) <= AttackStyle::kMaxObjectBytes &&
              sizeof(CircleStrafeAttackStyle) <= AttackStyle::kMaxObjectBytes &&
              sizeof(FlyRoundAttackStyle) <= AttackStyle::kMaxObjectBytes &&
              sizeof(FaceTargetAttackStyle) <= AttackStyle::kMaxObjectBytes &&
              sizeof(KamikazeAttackStyle) <= AttackStyle::kMaxObjectBytes &&
              sizeof(AttackRunAttackStyle) <= AttackStyle::kMaxObjectBytes,
              "a style outgrows what its command asks for ahead of its update");

// Indexed by style type, so the order must follow the enum. The same strings become Lua globals in
// exportAttackStyleEnums, so renaming one breaks the scripts that use it.
constexpr const char* kStyleNames[AttackStyle::NumAttackStyles] = {
    "JustShoot", "MoveToTargetAndShoot", "DogFight", "CircleStrafe",
    "FlyRound",  "FaceTarget",           "Kamikaze", "AttackRun",
};
// Indexed by action type and also exported to the scripts; "FlightManeuver" stands at index 2, so
// a script's Type = FlightManeuver reads as 2.
constexpr const char* kActionNames[NumAttackActionTypes] = {
    "NoAction", "PickNewTarget", "FlightManeuver", "InterpolateTarget", "MoveRoundTarget",
};
constexpr const char* kBreakNames[3] = {"StraightAndScatter", "ClimbAndPeelOff", "BreakImmediately"};
constexpr const char* kCoordSysNames[3] = {"TargetPoint", "Target", "Attacker"};


// The member at index 0, which need not be the one getLeadShip answers. Null for a missing or
// empty formation, so callers test one pointer instead of both conditions.
Ship* firstShipOf(const Formation* formation) {
  if (formation == nullptr || formation->getShips().size() == 0) return nullptr;
  return formation->getShips()[0]->getShipPtr();
}

// The target a style was made for. Nothing moves, fights or dies between the making and the
// style's first look at its target, where only dead or unattackable members leave its list: a
// pick then over as many members (the same, in the same order) for the same ship answers the
// same, and the fleet-sized list is not ranked a second time.
struct MadeFor {
  // Compared by address and not followed, so a note that outlives its style does no harm.
  const AttackStyle* style = nullptr;
  // A style made and not updated in the same step (a test's) answers nothing later.
  uint32_t frame = 0;
  const Ship* lead = nullptr;
  uint32_t members = 0;
  // A bare pointer that does not keep the target alive; the frame check in pickTarget is what
  // limits its use to the step it was found in.
  Sob* best = nullptr;
};
// One slot for all styles: CreateAttackStyle fills it, pickTarget takes it out, and
// GetAndUpdateCurrentTarget empties it. If a second style is made before the first has looked at
// its target, the first finds another style's address here and ranks its list itself.
MadeFor s_madeFor;

// Without a universe each call answers 0, so notes made then all count as the same step.
uint32_t frameNow() { return universe != nullptr ? universe->getFrameCount() : 0u; }

// The command must point to a Command, since the cast is unchecked. It is null when the formation
// has no squadron or the squadron has no active command.
bool attackableUnder(Sob* target, void* command) {
  return styleIsAttackable(static_cast<Command*>(command), target);
}

// Reads one action list: the old actions go first, so a missing table leaves it empty. False
// with error when an action names a flight manoeuvre that is not loaded.
bool loadActionList(LuaConfig& config, const char* name, std::vector<AttackAction>& list, std::string& error) {
  list.clear();
  // An absent list is not an error: the style simply has no actions of that sort.
  if (config.GetType(name) != LuaConfig::LT_TABLE) return true;
  config.PushTable(name);
  LuaConfig::Iterator it;
  while (config.NextEntry(it)) {
    if (it.type != LuaConfig::LT_TABLE) continue;
    AttackAction action;
    // Two kinds of failure part here. An action without a usable Type or Weighting leaves error
    // empty and is skipped, while an unknown manoeuvre fills error and ends the reading. The
    // result is taken from error, so it must come in empty.
    if (AttackStyleStatic::loadAction(config, it.key, action, &error)) {
      list.push_back(action);
    } else if (!error.empty()) {
      // Breaks out instead of returning, so that the table pushed above is still popped.
      break;
    }
  }
  config.PopTable();
  return error.empty();
}

// A missing or non-numeric entry counts as success and leaves delay at the value it had.
bool readDelay(LuaConfig& config, const char* name, float& delay) {
  return config.GetType(name) != LuaConfig::LT_NUMBER || config.GetFloat(name, delay);
}

}  // namespace

// ---- names ---------------------------------------------------------------------------------

const char* AttackStyle::getStringForAttackStyle(int32_t type) {
  // Answers an empty string outside the range, so NumAttackStyles, used here for "no style", can
  // go straight into a message.
  return (type >= 0 && type < NumAttackStyles) ? kStyleNames[type] : "";
}

// Must run before the script is loaded: scripts write names such as DogFight where a number is
// wanted, and those names are globals set here. DogFight, third in its table, becomes 2.
void AttackStyle::exportAttackStyleEnums(LuaConfig& config) {
  config.PushGlobalTable();
  for (int32_t i = 0; i < NumAttackStyles; ++i) config.SetNumber(kStyleNames[i], i);
  for (int32_t i = 0; i < NumAttackActionTypes; ++i) config.SetNumber(kActionNames[i], i);
  for (int32_t i = 0; i < 3; ++i) config.SetNumber(kBreakNames[i], i);
  for (int32_t i = 0; i < 3; ++i) config.SetNumber(kCoordSysNames[i], i);
  config.PopTable();
}

const char* AttackRunStatic::getStringForCoordSysChoice(int32_t choice) {
  return (choice >= 0 && choice < 3) ? kCoordSysNames[choice] : "";
}

// ---- static records ------------------------------------------------------------------------


std::shared_ptr<AttackStyleStatic> AttackStyleStatic::createStatic(int32_t styleType) {
  // The record must be of the subclass that belongs to the type, because loadData is then called
  // through the base pointer to read that subclass's fields. An unknown type gives null, which
  // readStyleScript reports.
  switch (styleType) {
    case AttackStyle::JustShoot: return std::make_shared<JustShootStatic>();
    case AttackStyle::MoveToTargetAndShoot: return std::make_shared<MoveToTargetAndShootStatic>();
    case AttackStyle::DogFight: return std::make_shared<DogFightStatic>();
    case AttackStyle::CircleStrafe: return std::make_shared<CircleStrafeStatic>();
    case AttackStyle::FlyRound: return std::make_shared<FlyRoundStatic>();
    case AttackStyle::FaceTarget: return std::make_shared<FaceTargetStatic>();
    case AttackStyle::Kamikaze: return std::make_shared<KamikazeStatic>();
    case AttackStyle::AttackRun: return std::make_shared<AttackRunStatic>();
    default: return nullptr;
  }
}

// Reads the action stored under key in the table now on top. Type and Weighting are required, the
// parameters are optional. Error is written only for an unknown manoeuvre, which is how
// loadActionList tells a fatal problem from an entry to skip. The pushed table is popped on
// success and failure alike.
bool AttackStyleStatic::loadAction(LuaConfig& config, const std::string& key, AttackAction& action,
                                   std::string* error) {
  config.PushTable(key.c_str());
  int type = -1;
  // The range is tested here because type indexes kActionNames just below and is later switched on
  // by PerformAction, which treats an unknown type as fatal.
  bool ok = config.GetInt("Type", type) && type >= 0 && type < NumAttackActionTypes;
  if (!ok) {
    dbTracef("Could not find a type for an AttackStyle action");
  } else if (!config.GetInt("Weighting", action.weighting)) {
    dbTracef("Could not read the weighting for AttackStyle action %s", kActionNames[type]);
    ok = false;
  }
  if (ok) {
    action.type = type;
    // The results are ignored on purpose: an absent parameter keeps the default of AttackAction.
    config.GetFloat("minParam", action.minParam);
    config.GetFloat("maxParam", action.maxParam);
    std::string maneuver;
    if (type == FlightManeuver && config.GetString("FlightManeuverName", maneuver)) {
      action.maneuverID = weaponsUpCalls().maneuverId(maneuver.c_str());
      // Only "None" names no manoeuvre; any other name that gives none is unknown.
      if (action.maneuverID == 0 && maneuver != "None") {
        if (error != nullptr) *error = maneuverNotFoundMessage(maneuver.c_str());
        ok = false;
      }
    }
  }
  config.PopTable();
  return ok;
}

bool AttackStyleStatic::loadData(LuaConfig& config, std::string& error) {
  // Without a number here the record keeps its own default; ClimbAndPeelOff below is just the
  // starting value for the read.
  if (config.GetType("howToBreakFormation") == LuaConfig::LT_NUMBER) {
    int how = ClimbAndPeelOff;
    config.GetInt("howToBreakFormation", how);
    // Checked here: the attack command reads it every step and could not fail one order then.
    if (how < StraightAndScatter || how > BreakImmediately) {
      char text[64];
      std::snprintf(text, sizeof text, "Unknown Break formation style %d", how);
      error = text;
      return false;
    }
    // Stored after the check, so a rejected value does not reach the record.
    howToBreakFormation = how;
  }
  config.GetFloat("moveAttackMaxDistanceMultiplier", moveAttackMaxDistanceMultiplier);
  // The chain stops at the first list that fails, so its message is the one reported and the later
  // lists stay unread.
  return loadActionList(config, "RandomActions", RandomActions, error) &&
         loadActionList(config, "BeingAttackedActions", BeingAttackedActions, error) &&
         loadActionList(config, "FiringActions", FiringActions, error);
}

// Reads its own fields first and then the base's. Absent fields keep their defaults, so success
// rests on the base alone, as it does for the other subclass reader here.
bool JustShootStatic::loadData(LuaConfig& config, std::string& error) {
  config.GetBool("faceTargetHorizontal", faceTargetHorizontal);
  config.GetBool("faceTargetVertical", faceTargetVertical);
  return AttackStyleStatic::loadData(config, error);
}

bool MoveToTargetAndShootStatic::loadData(LuaConfig& config, std::string& error) {
  config.GetFloat("inRangeMultiplier", inRangeMultiplier);
  config.GetFloat("happilySameHeight", happilySameHeight);
  config.GetFloat("tooLongOutOfRange", tooLongOutOfRange);
  config.GetBool("tryToGetAboveTarget", tryToGetAboveTarget);
  // The script gives degrees from straight up, but the record keeps the cosine. The default of 70
  // becomes about 0.342, and a wider angle gives a smaller number, so comparisons against
  // angleFromUp run the other way round from the angle. It is written even when the script says
  // nothing, replacing the field's initial value.
  float degrees = 70.0f;
  config.GetFloat("angleFromUp", degrees);
  angleFromUp = std::cos(degrees * 3.14159265f / 180.0f);
  // The delays sit at the odd indices 1, 3 and 5 of stateDelays; the other entries are not touched
  // by the script.
  readDelay(config, "flyToTargetBecauseItsFarOutOfRangeDelay", stateDelays[1]);
  readDelay(config, "flyToSameHeightAsTargetDelay", stateDelays[3]);
  readDelay(config, "flyToAboveTheTargetDelay", stateDelays[5]);
  config.GetFloat("maxTimeToSpendFlyingToAbove", maxTimeToSpendFlyingToAbove);
  config.GetFloat("maxTimeToSpendTryingToMatchHeight", maxTimeToSpendTryingToMatchHeight);
  return AttackStyleStatic::loadData(config, error);
}

namespace {

// Runs the style script at path: its style type through type and its "Data" record through
// data (null without one); false with error naming the script and field.
bool readStyleScript(const char* path, const char* name, int32_t& type, std::shared_ptr<AttackStyleStatic>& data,
                     std::string& error) {
  // Both outputs are put in their "nothing loaded" state first, so the early returns below need
  // not clear them.
  type = AttackStyle::NumAttackStyles;
  data.reset();
  char text[768];
  // A local config for each script, so globals set by one style are not seen by the next.
  LuaConfig config("");
  AttackStyle::exportAttackStyleEnums(config);
  if (!config.LoadFile(path)) {
    std::snprintf(text, sizeof text,
                  "Unable to load attack style script %s, there were errors in the file, see the vr2.log for details",
                  name);
    error = text;
    return false;
  }
  config.PushGlobalTable();
  int style = -1;
  if (!config.GetInt("AttackStyleName", style) || style < 0 || style >= AttackStyle::NumAttackStyles) {
    std::snprintf(text, sizeof text, "Unable to load attack style script \"%s\", bad attack style type \"%d\"", name,
                  style);
    error = text;
    config.PopTable();
    return false;
  }
  std::shared_ptr<AttackStyleStatic> record = AttackStyleStatic::createStatic(style);
  if (record == nullptr) {
    std::snprintf(text, sizeof text, "Unable to load attack style script \"%s\", attack style \"%s\" is not registered",
                  name, AttackStyle::getStringForAttackStyle(style));
    error = text;
    config.PopTable();
    return false;
  }
  // A script without "Data" is still valid: the type is set, data stays null and the result is
  // true. Callers must therefore not take a null record for a failure.
  if (config.GetType("Data") != LuaConfig::LT_TABLE) {
    dbTracef("No data found in attack style file \"%s\" for attack style \"%s\", using default", name,
             AttackStyle::getStringForAttackStyle(style));
    config.PopTable();
    type = style;
    return true;
  }
  config.PushTable("Data");
  // Kept apart from error so that the reader's bare message can be wrapped with the script and
  // style names.
  std::string problem;
  const bool read = record->loadData(config, problem);
  // These two pops undo the "Data" push and the global table push. They come before the result is
  // tested, so both outcomes leave the stack balanced.
  config.PopTable();
  config.PopTable();
  if (!read) {
    std::snprintf(text, sizeof text, "Problem reading data in attack style file \"%s\" for attack style \"%s\": %s",
                  name, AttackStyle::getStringForAttackStyle(style), problem.c_str());
    error = text;
    return false;
  }
  // The outputs are filled last, so a caller does not see a half-read record.
  type = style;
  data = std::move(record);
  return true;
}

}  // namespace

bool loadAttackStyleScript(const char* name, int32_t& type, std::shared_ptr<AttackStyleStatic>& data,
                           std::string& error) {
  // Cleared here as well, because the missing-file return below comes before readStyleScript could
  // do it.
  type = AttackStyle::NumAttackStyles;
  data.reset();
  char path[512];
  std::snprintf(path, sizeof path, "data:scripts\\attack\\%s.lua", name);
  // Checked separately so that a misspelt name is reported as a missing file and not as errors
  // within a script.
  if (!FilePath::FileExists(path)) {
    char text[768];
    std::snprintf(text, sizeof text, "Unable to load attack style script %s, the file does not exist", name);
    error = text;
    return false;
  }
  return readStyleScript(path, name, type, data, error);
}

// ---- the style -----------------------------------------------------------------------------

AttackStyle::AttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets,
                         int32_t family)
    : SaveObject(true), m_pParent(command), m_pAttackers(attackers), m_Targets(targets), m_targetAttackFamily(family) {}

// Used when loading: the members stay at their defaults until restore fills them.
AttackStyle::AttackStyle(SaveGameData*) : SaveObject(true) {}

// Answers NumAttackStyles when no style can be named. The order of the tests matters: a kamikaze
// squadron gets Kamikaze before the attack info and the target's family are looked at, so it has a
// style even where the table would give none.
int32_t AttackStyle::getAttackStyleTypeFor(Ship* ship, Sob* target) {
  if (ship == nullptr || target == nullptr || target->getStatic() == nullptr) return NumAttackStyles;
  if (styleKamikaze(ship->getSquadron())) return Kamikaze;
  const AttackCommandStaticInfo* info = AttackCommandStaticInfo::of(ship);
  const int32_t family = target->getStatic()->GetAttackFamilyIndex();
  if (info == nullptr || family < 0) return NumAttackStyles;
  return info->GetAttackStyleForFamilyIndex(family);
}

// Answers null when there is no lead ship, no target worth ranking, no attack family or no maker
// for the type. The family found here is fixed into the style, and update later drops the style
// when its target belongs to another one.
AttackStyle* AttackStyle::CreateAttackStyle(FormationAttackCommand* command, Formation* attackers,
                                            const Selection& targets) {
  Ship* lead = attackers != nullptr ? attackers->getLeadShip() : nullptr;
  if (lead == nullptr) return nullptr;
  // Ranked with no current target, which is why pickTarget accepts the remembered answer only
  // while it has none either.
  Sob* best = styleBestTarget(lead, targets, nullptr);
  if (best == nullptr || best->getStatic() == nullptr) return nullptr;
  // A target without an attack family is not attackable: no style, the command ends.
  const int32_t family = best->getStatic()->GetAttackFamilyIndex();
  if (family < 0) return nullptr;
  const int32_t type = getAttackStyleTypeFor(lead, best);
  AttackStyleMaker maker = attackStyleMaker(type);
  if (maker == nullptr) {
    dbTracef("AttackStyle: attack style \"%s\" (%d) of ship type %s is not registered", getStringForAttackStyle(type),
             type, lead->getStatic() != nullptr ? lead->getStatic()->getName().c_str() : "?");
    return nullptr;
  }
  AttackStyle* style = maker(command, attackers, targets, family);
  // Noted after the maker has run, since the note needs the style's address. The lead is compared
  // with the formation's first ship later; where the two differ, the note does not match and the
  // list is ranked again.
  s_madeFor = {style, frameNow(), lead, targets.size(), best};
  return style;
}

// Looked up afresh on each call from the first ship and the style's family, so it follows a change
// of first ship. It may be null, and callers here test for that.
const AttackStyleStatic* AttackStyle::getStaticInfo() const {
  Ship* first = firstShipOf(m_pAttackers);
  if (first == nullptr) return nullptr;
  return attackStyleStaticOf(AttackCommandStaticInfo::of(first), m_targetAttackFamily);
}

// Relies on the range that GetAndUpdateCurrentTarget last stored and does not measure it again.
// With a multiplier of 0.5 and a weapon range of 4000, the answer is true up to and including
// 2000.
bool AttackStyle::targetWithinMoveAttackRange() const {
  if (m_CurrentTarget.getTarget() == nullptr || m_pAttackers == nullptr) return false;
  Ship* lead = m_pAttackers->getLeadShip();
  const AttackStyleStatic* info = getStaticInfo();
  if (lead == nullptr || info == nullptr) return false;
  return m_rangeToCurrentTarget <= info->moveAttackMaxDistanceMultiplier * shipGetMaxActiveWeaponRange(*lead);
}

Sob* AttackStyle::getSobToNotAvoid() const {
  Sob* target = m_CurrentTarget.getTarget();
  // A subsystem is avoided as its ship.
  if (SubSystem* sub = target != nullptr ? target->getSubSystemPtr() : nullptr) return sub->getShip();
  return target;
}

// PerformActions takes a change in this sum as a sign of being attacked. Any difference counts, so
// a rise in health or a member joining or leaving has the same effect as damage.
float AttackStyle::formationHealth() const {
  float sum = 0.0f;
  if (m_pAttackers == nullptr) return sum;
  for (Sob* ship : m_pAttackers->getShips()) sum += ship->getCurrentHealth();
  return sum;
}

// Ranks the remaining targets and switches to the best one. With none left, or a dead one, the
// current target is cleared, and update then answers ASR_Drop.
void AttackStyle::pickTarget() {
  Sob* candidate = nullptr;
  // Taken out whether or not it matches, so a note can serve one pick at most.
  const MadeFor made = std::exchange(s_madeFor, MadeFor{});
  if (m_Targets.size() != 0) {
    Ship* first = firstShipOf(m_pAttackers);
    if (made.style == this && made.frame == frameNow() && made.lead == first && made.members == m_Targets.size() &&
        m_CurrentTarget.getTarget() == nullptr) {
      candidate = made.best;
    } else {
      candidate = styleBestTarget(first, m_Targets.get(), m_CurrentTarget.getTarget());
    }
  }
  if (candidate == nullptr || candidate->isDead()) {
    m_CurrentTarget.reset(nullptr, vector3::zero, vector3::zero, vector3::zero);
    return;
  }
  // The same target again keeps its aim point and the style's state; going on would restart the
  // manoeuvre at each repick.
  if (candidate->getSobID().getID() == m_CurrentTarget.m_sobID.getID()) return;
  m_CurrentTarget.reset(candidate, vector3::zero, vector3::zero, vector3::zero);
  // For a style that dictates the aim point, one is chosen on the target as seen from the
  // formation's position. For the others the local point stays zero.
  if (doesAttackStyleDictateTargetPoint()) {
    candidate->getTargetOnSob(m_pAttackers->getPosition(), m_CurrentTarget.m_localPoint, m_CurrentTarget.m_localNormal,
                              0.0f);
  }
  // Reached only on a change of target, when the style's state belongs to the old one and has to
  // start over. The formation must exist here, as it is not tested.
  m_pAttackers->flushTarget();
  SetStateToStart();
}

void AttackStyle::prefetchTarget() const {
  const Sob* target = m_CurrentTarget.m_sobID.getSobPtr();
  if (target == nullptr) return;
  // From its handle to its world box: its flags, health, type and the box the range is cut at;
  // then its body's part, which holds its orientation matrix.
  const char* from = reinterpret_cast<const char*>(&target->getSobID());
  // The added 1 moves the end just past the box, so the box itself lies within the span.
  const char* to = reinterpret_cast<const char*>(&target->getWorldOBB() + 1);
  if (const SobRigidBody* body = const_cast<Sob*>(target)->getSobRigidBodyPtr()) {
    // Both ends from the body itself, so the span lies within the one object.
    from = reinterpret_cast<const char*>(&body->getSobID());
    to = reinterpret_cast<const char*>(body) + sizeof(SobRigidBody);
  }
  PrefetchBytes(from, static_cast<std::size_t>(to - from));
}

// Call this before anything that uses the range. It replaces a lost or unattackable target, then
// measures from the lead ship to the aim point. The reference returned is to the style's own
// member, so a later pick changes what the caller sees.
const WeaponTargetInfo& AttackStyle::GetAndUpdateCurrentTarget() {
  Squadron* squadron = m_pAttackers != nullptr ? m_pAttackers->getParentSquadron() : nullptr;
  Command* judge = squadron != nullptr ? squadron->getActiveCommand() : nullptr;
  Sob* target = m_CurrentTarget.getTarget();
  if (target == nullptr || !attackableUnder(target, judge)) {
    // The list is purged before the pick, so a target just refused cannot be chosen again.
    styleKeepAttackable(judge, m_Targets);
    pickTarget();
    target = m_CurrentTarget.getTarget();
  }
  // Emptied even when no pick was needed, so a leftover note cannot be matched by a later call.
  s_madeFor = MadeFor{};
  if (target != nullptr && m_pAttackers != nullptr) {
    const vector3 p = m_pAttackers->getLeadShipPosition();
    const vector3 d = m_CurrentTarget.getWSTargetPosition() - p;
    float range = 0.0f;
    // The range ends where the line from the lead ship enters the target's box, not at the aim
    // point. With the point 1000 away and the box met at 900, range is 900 and m_rangeTarget lies
    // 900 along the line. If the line misses the box, the full 1000 is used.
    if (!Collision::FindFirstIntersectionDistance(Collision::Segment(p, d), target->getWorldOBB(), range)) {
      range = d.length();
    }
    m_rangeToCurrentTarget = range;
    vector3 unit = d;
    unit.Normalize();
    m_CurrentTarget.m_rangeTarget = p + unit * range;
  }
  return m_CurrentTarget;
}

// Moves the aim point alone: target, normal and range point are passed back in unchanged, and the
// style's state is not restarted.
void AttackStyle::updateCurrentTargetPoint(const vector3& localPoint) {
  m_CurrentTarget.reset(m_CurrentTarget.getTarget(), localPoint, m_CurrentTarget.m_localNormal,
                        m_CurrentTarget.m_rangeTarget);
}

// Picks a fresh aim point on the same target without restarting the style. The range point is
// zeroed, and stays so until GetAndUpdateCurrentTarget measures again.
void AttackStyle::RepickAttackPointOnTarget() {
  Sob* target = m_CurrentTarget.getTarget();
  if (target == nullptr || m_pAttackers == nullptr) return;
  vector3 point;
  vector3 normal;
  target->getTargetOnSob(m_pAttackers->getPosition(), point, normal, 0.0f);
  m_CurrentTarget.reset(target, point, normal, vector3::zero);
}

// Takes over the new list only if it still holds the current target, so the attack carries on
// undisturbed. On false nothing has changed.
bool AttackStyle::handleNewTargets(const Selection& targets) {
  Sob* target = m_CurrentTarget.getTarget();
  if (target == nullptr || !targets.contains(target)) return false;
  m_Targets = targets;
  return true;
}

// Starts a new action if the last one is over. True means the action will take time; false means
// that none started, or that it was done at once.
bool AttackStyle::PerformActions() {
  if (!ActionFinished()) return false;
  const AttackStyleStatic* info = getStaticInfo();
  if (info == nullptr) return false;
  const std::vector<AttackAction>* list = &info->RandomActions;
  // Lists are tried in order: being attacked, having fired, random. An empty list falls through to
  // the next. Health is compared with what update last stored, so the difference covers the time
  // since that update. The formation is known to exist here, since getStaticInfo answers null
  // without one.
  if (formationHealth() != m_nLastRecordedHealth && !info->BeingAttackedActions.empty()) {
    list = &info->BeingAttackedActions;
  } else if (m_pAttackers->weaponsFiredLastTurn() && !info->FiringActions.empty()) {
    list = &info->FiringActions;
  }
  if (list->empty()) return false;
  // Weighted choice in one pass: each later action replaces the choice with a chance of its
  // weighting over the total so far. For weightings 2, 1, 1 the second wins if r % 3 is 2, the
  // third if r % 4 is 3, which gives chances of 1/2, 1/4 and 1/4. A list of one makes no draw.
  const AttackAction* chosen = &list->front();
  int64_t total = chosen->weighting;
  for (std::size_t i = 1; i < list->size(); ++i) {
    const AttackAction& action = (*list)[i];
    const uint32_t r = styleRandom();
    const int64_t span = total + action.weighting;
    // A script's zero or negative weightings give no span to draw in; such an action is never
    // chosen (the draw is still made, so the stream's order does not depend on it).
    if (span > 0 && static_cast<int64_t>(r % static_cast<uint64_t>(span)) + 1 > total) chosen = &action;
    total = span;
  }
  return PerformAction(*chosen);
}

bool AttackStyle::PerformAction(const AttackAction& action) {
  // Recorded before the action runs, since ActionFinished and update both go by this type.
  m_currentActionType = action.type;
  switch (action.type) {
    case NoAction: return false;
    case PickNewTarget: pickTarget(); return false;
    case FlightManeuver: m_pAttackers->performFlightManeuver(action.maneuverID); return true;
    case InterpolateTarget:
      if (chooseInterpolationTarget()) {
        // Picks the duration between the two parameters: from 2 to 6 with a fraction of 0.5 gives
        // 4. The update method counts it down.
        m_Time = action.minParam + (action.maxParam - action.minParam) * styleFraction();
        return true;
      }
      if (Sob* target = m_CurrentTarget.getTarget()) {
        target->getTargetOnSob(m_pAttackers->getPosition(), m_CurrentTarget.m_localPoint,
                               m_CurrentTarget.m_localNormal, 0.0f);
      }
      m_pAttackers->flushTarget();
      return false;
    case MoveRoundTarget: {
      Sob* target = m_CurrentTarget.getTarget();
      if (target == nullptr || m_pAttackers->getLeadShip() == nullptr) return false;
      const vector3 d = m_pAttackers->getLeadShipPosition() - target->getPosition();
      // An angle in radians, turned to either side with even chance. The fraction is drawn before
      // the sign; swapping the two would change what a given random stream produces.
      float a = action.minParam + (action.maxParam - action.minParam) * styleFraction();
      if ((styleRandom() & 1u) != 0) a = -a;
      const float c = std::cos(a);
      const float s = std::sin(a);
      // Turns the offset from the target about the y axis, keeping height and distance. An offset
      // of (100, 0, 0) turned by a quarter circle becomes (0, 0, -100).
      const vector3 rotated(c * d.x + s * d.z, d.y, c * d.z - s * d.x);
      handleMoveRequest(target->getPosition() + rotated);
      return false;
    }
    default:
      m_currentActionType = NoAction;
      dbFatalf("Trying to perform an unknown attack action, type is %d", action.type);
      return false;
  }
}

// Picking a target and moving round it are done as soon as they are ordered, so they count as
// finished. A manoeuvre lasts as long as the formation's flag is set, an interpolation until the
// time falls below zero; exactly zero still counts as running.
bool AttackStyle::ActionFinished() const {
  switch (m_currentActionType) {
    case NoAction:
    case PickNewTarget:
    case MoveRoundTarget: return true;
    case FlightManeuver: return m_pAttackers == nullptr || !m_pAttackers->m_flightManeuverInProgress;
    case InterpolateTarget: return m_Time < 0.0f;
    default: dbFatalf("AttackStyle::ActionFinished: unknown attack action, type is %d", m_currentActionType); return true;
  }
}

int32_t AttackStyle::update(float dt) {
  Ship* first = firstShipOf(m_pAttackers);
  Squadron* squadron = m_pAttackers != nullptr ? m_pAttackers->getParentSquadron() : nullptr;
  const ITweak* tweak = ITweak::i();
  // Spreads the scans for retaliation targets over the steps by adding part of the first ship's ID
  // to the frame count. With a timing of 10 and an ID part of 3, the scan falls on frames 7, 17
  // and 27.
  const uint32_t timing = tweak != nullptr ? tweak->timingInfo.combatScanForRetaliationTargetsTiming : 0;
  // A timing of 0 would divide by zero; it scans every step.
  if (first != nullptr && squadron != nullptr && universe != nullptr &&
      (timing == 0 || (universe->getFrameCount() + first->getSobID().getNumberPartOfID()) % timing == 0)) {
    if (styleRetaliating(squadron)) {
      Selection found;
      squadronGetRetaliationTargets(*squadron, found, Aggressive);
      // Added to the ordered targets, not put in their place, so the order itself stands.
      m_Targets.append(found);
    }
  }
  // Stops counting once the time is clearly negative: 0.05 less a step of 0.1 gives -0.05, which
  // stays. The small margin lets a time that rounding left just under zero take one more step.
  if (m_Time >= -0.00001f) m_Time -= dt;
  Sob* target = m_CurrentTarget.getTarget();
  // Besides running out of targets or ships, a target of another attack family ends the style,
  // because both its type and its static record were chosen by family.
  if (m_Targets.size() == 0 || first == nullptr || target == nullptr || target->getStatic() == nullptr ||
      target->getStatic()->GetAttackFamilyIndex() != m_targetAttackFamily) {
    return ASR_Drop;
  }
  // Most steps leave it as it was: an equal store would still dirty the line.
  const float health = formationHealth();
  // Compares bits, not values: a NaN equals itself and is not stored again, and the two signed
  // zeros count as different.
  if (std::bit_cast<uint32_t>(health) != std::bit_cast<uint32_t>(m_nLastRecordedHealth)) m_nLastRecordedHealth = health;
  switch (m_currentActionType) {
    case NoAction: return ASR_Continue;
    case InterpolateTarget:
      // The interpolation may end before its time by answering false; clearing the type here lets
      // PerformActions choose again.
      if (!interpolateTarget(m_Time)) {
        m_currentActionType = NoAction;
        m_Time = 0.0f;
      }
      break;
    case PickNewTarget:
    case FlightManeuver:
    case MoveRoundTarget: break;
    default: dbFatalf("Trying to process an unknown attack action, type is %d", m_currentActionType); break;
  }
  if (ActionFinished()) m_currentActionType = NoAction;
  return ASR_Continue;
}

// ---- saving --------------------------------------------------------------------------------

const SaveData AttackStyle::kSaveRows[9] = {
    VR2_SAVE_ROW(AttackStyle, m_Targets, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(AttackStyle, m_pAttackers, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(AttackStyle, m_pParent, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(AttackStyle, m_CurrentTarget, 1, sizeof(WeaponTargetInfo), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(AttackStyle, m_nLastRecordedHealth, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackStyle, m_Time, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackStyle, m_currentActionType, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackStyle, m_rangeToCurrentTarget, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AttackStyle, m_targetAttackFamily, 1, 4, SK_Records, SDF_Deterministic),
};

// Uses the same rows as restore, so a field added to the table is both written and read; the count
// of 9 in both calls must follow the table's size.
bool AttackStyle::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "AttackStyle", kSaveRows, 9);
}

bool AttackStyle::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "AttackStyle", kSaveRows, 9)) return false;
  // The rows restore these as untyped pointers. Each is copied before the typed conversion, so
  // that an object of the wrong kind, which converts to null, can be told from a pointer that was
  // saved as null and is allowed.
  void* formation = m_pAttackers;
  void* parent = m_pParent;
  m_pAttackers = SaveObjectAs<Formation>(formation);
  m_pParent = SaveObjectAs<FormationAttackCommand>(parent);
  if (formation != nullptr && m_pAttackers == nullptr) {
    return data->fail("the chunk AttackStyle names a %s as its formation", SaveObjectKind(formation));
  }
  if (parent != nullptr && m_pParent == nullptr) {
    return data->fail("the chunk AttackStyle names a %s as its command", SaveObjectKind(parent));
  }
  // Rejected while loading, because ActionFinished and update treat an unknown type as fatal.
  if (m_currentActionType < NoAction || m_currentActionType >= NumAttackActionTypes) {
    return data->failValue("AttackStyle", "m_currentActionType", "the chunk AttackStyle holds an unknown action type %d",
                           m_currentActionType);
  }
  return true;
}

// ---- installation --------------------------------------------------------------------------

namespace {

// These constructors build an empty style of the right class through the loading constructor; its
// contents come from restore.
SaveObject* constructJustShoot(SaveGameData* data) { return new JustShootAttackStyle(data); }
SaveObject* constructMoveToTargetAndShoot(SaveGameData* data) { return new MoveToTargetAndShootAttackStyle(data); }
template <class Style>
SaveObject* constructStyle(SaveGameData* data) {
  return new Style(data);
}

// Adapts readStyleScript to the squadrons' table of calls. The path comes ready-made, and a
// failure is traced and answered as kAttackStyleUnknown, since this signature has no error text.
int32_t loadStyleForTuning(const char* path, const char* name, int32_t, std::shared_ptr<AttackStyleStatic>& out) {
  int32_t type = AttackStyle::NumAttackStyles;
  std::string error;
  if (!readStyleScript(path, name, type, out, error)) {
    dbTracef("%s", error.c_str());
    return kAttackStyleUnknown;
  }
  return type;
}

int32_t styleBreakFormation(const AttackStyleStatic& style) { return style.howToBreakFormation; }

}  // namespace

// Sets just these two entries and leaves the others in the table as they are.
void AttackStyle::fillUpCalls(SquadronsUpCalls& squadrons) {
  squadrons.loadAttackStyle = &loadStyleForTuning;
  squadrons.howToBreakFormation = &styleBreakFormation;
}

// Registers a constructor for each of the eight styles, then hands over to the command's own
// installation. The chain stops at the first failure, leaving the later ones unregistered.
bool AttackStyle::install() {
  return SaveObjectRegistryInstall("JustShootAttackStyle", &constructJustShoot) &&
         SaveObjectRegistryInstall("MoveToTargetAndShootAttackStyle", &constructMoveToTargetAndShoot) &&
         SaveObjectRegistryInstall("DogFightAttackStyle", &constructStyle<DogFightAttackStyle>) &&
         SaveObjectRegistryInstall("CircleStrafeAttackStyle", &constructStyle<CircleStrafeAttackStyle>) &&
         SaveObjectRegistryInstall("FlyRoundAttackStyle", &constructStyle<FlyRoundAttackStyle>) &&
         SaveObjectRegistryInstall("FaceTargetAttackStyle", &constructStyle<FaceTargetAttackStyle>) &&
         SaveObjectRegistryInstall("KamikazeAttackStyle", &constructStyle<KamikazeAttackStyle>) &&
         SaveObjectRegistryInstall("AttackRunAttackStyle", &constructStyle<AttackRunAttackStyle>) &&
         FormationAttackCommand::install();
}
