#pragma once
// CpuHelper: the computer player's shared combat queries. Group speeds, arrival times and
// positions; which squadrons are outside an area; which visible enemies a group should
// attack; and how an attacking group splits into repair hunters, capturers, defense-field
// ships, subsystem hunters and plain attackers. The functions keep no state (but the list of
// subsystem types to hunt, filled on first use) and change nothing but their outputs, except
// those that send orders, which go out through the order senders with the group owner's
// index. A group is given by its squadrons, the first being its lead squadron.
//
// Hyperspace and the ships' special abilities are read through CpuAbilityView. The program's
// view reads the ships' subsystems and production hardpoints from their hardpoints, the jumps'
// prices and the gates from the hyperspace commands, and capture, cloak and defense fields
// from the ships' ability managers. Main thread only.

#include <cstdint>

#include "core/math/vector.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/selection.h"

class CpuBlobManager;
class CpuClassifier;
class CpuCommon;
class BaseTarget;
class Ship;
class Squadron;

/// What the computer player reads of hyperspace and of ships' special abilities.
class CpuAbilityView {
 public:
  virtual ~CpuAbilityView() = default;
  /// The resource units of hyperspacing every ship of squadrons from one point to another;
  /// negative when they cannot jump.
  virtual float costOfHyperspacingShips(const SquadronList& /*squadrons*/, const vector3& /*from*/,
                                        const vector3& /*to*/) const {
    return -1.0f;
  }
  /// What squadron pays to travel through gate.
  virtual float costOfUsingGate(const Squadron& /*squadron*/, const Squadron& /*gate*/) const { return 0.0f; }
  /// The far gate of a gate squadron forming one; null when it has none.
  virtual Squadron* targetGateOf(const Squadron& /*gate*/) const { return nullptr; }
  /// Whether a ship can be captured now (its type allows it, its capture manager is active and
  /// not disabled), and how many more capturers it takes.
  virtual bool isCapturable(const Ship& /*ship*/) const { return false; }
  virtual int32_t freeCapturePlaces(const Ship& /*ship*/) const { return 0; }
  virtual bool isCloaked(const Ship& /*ship*/) const { return false; }
  virtual bool isDefenseFieldOn(const Ship& /*ship*/) const { return false; }
  /// Appends the subsystems a ship carries, in hardpoint order.
  virtual void subSystemsOf(const Ship& /*ship*/, Selection& /*out*/) const {}
  /// The upper-cased type name of a subsystem; empty for another object.
  virtual const char* subSystemTypeName(const Sob& /*subSystem*/) const { return ""; }
  /// The hardpoints of the production family a ship has, and whether a subsystem sits on one.
  virtual int32_t productionHardpoints(const Ship& /*ship*/) const { return 0; }
  virtual bool onProductionHardpoint(const Sob& /*subSystem*/) const { return false; }
};
/// A test seam: replaces the view (null: the program's view again); not owned.
void setCpuAbilityViewForTests(const CpuAbilityView* view);
const CpuAbilityView& cpuAbilityView();

/// The approximate reciprocal square root (the bit trick with 0x5f3759df and two Newton steps).
float CpuInvSqrt(float x);
/// The squared distance between two points.
float CpuDistanceSqr(const vector3& a, const vector3& b);
/// v scaled to about unit length with CpuInvSqrt; the zero vector stays zero.
vector3 CpuUnit(const vector3& v);

namespace CpuHelper {

/// The position of a squadron's first formation (its first ship's when it has none).
vector3 FormationPos(const Squadron& squadron);
/// The formation speed of a squadron's first ship; 0 without ships.
float FormationSpeed(const Squadron& squadron);

float AvgSpeedOfGroup(const SquadronList& group);
float MinSpeedOfGroup(const SquadronList& group);
/// Distance from the first squadron to the destination over the group's lowest speed; 0 for
/// an empty group or a speed not above 0.
float CalcETA(const SquadronList& group, const vector3& destination);
void AveragePos(const SquadronList& group, vector3& out);
/// The largest squared distance from an awake squadron with ships to position; the smallest
/// positive normal float when there is none.
float FurthestToPos(const SquadronList& group, const vector3& position);
/// The smallest such squared distance; the largest float when there is none.
float ClosestToPos(const SquadronList& group, const vector3& position);
/// Whether some squadron of group lies in a friendly blob with enemies near it.
bool CanSeeEnemy(const SquadronList& group, const CpuBlobManager& blobs);
Squadron* AnyUnderAttack(const SquadronList& group);
Squadron* AnyUnderAttackOrAttacking(const SquadronList& group);
/// 1 per collector plus 3 per drop-off that is not a collector.
int32_t GetResourceScore(const PlayerSquadronList& squadrons, const CpuClassifier& classifier);
/// The whole resource units squadrons pay to travel through gate.
int32_t CostToUseHyperspaceGate(const SquadronList& squadrons, const Squadron& gate);
/// The first battlecruiser of group able to jump with a hyperspace module fitted, when
/// jumping the whole group to destination costs at most resources; null otherwise.
Squadron* CanGroupHyperspace_Special(const SquadronList& group, const vector3& destination, float resources);
void GetSquadronsOutsideSphere(const SquadronList& group, const vector3& centre, float radius, SquadronList& out);
void GetSquadronsOutsideSphereOrInAttackState(const SquadronList& group, const vector3& centre, float radius,
                                              SquadronList& out);
/// The candidates' first ships seen by player, within distanceSqr of centre, but for those
/// faster than speed that are moving.
void GetVisibleSelection(int32_t player, const vector3& centre, const SquadronList& candidates, Selection& out,
                         float speed, float distanceSqr);

/// Attacks the visible enemies within 5500 of the group; true when it did.
bool AttackAllNearby(const SquadronList& group, CpuCommon& common, bool subSystems, Selection* out = nullptr);
/// Attacks the enemies at a defend target (or moves there when none is seen and the group is
/// 4000 or more away); true when an attack or a move was ordered.
bool AttackEnemyAtDefendTarget(const SquadronList& group, const BaseTarget& target, CpuCommon& common,
                               bool subSystems, bool captureFirst, Selection* out = nullptr);
/// Splits the group into its special attackers and sends each part its order.
void DoSpecialAttackOrder(int32_t player, const SquadronList& group, const Selection& targets, CpuCommon& common,
                          bool subSystems);
/// Repair hunters leave attackers and attack the targets that repair; true when sent.
bool AttackRepairShips(SquadronList& attackers, const Selection& targets, const CpuClassifier& classifier);
/// The whole group attacks the targets able to capture; true when there are any.
bool AttackCaptureShipsFirst(const SquadronList& group, const Selection& targets);
void PositionDefenseFields(SquadronList& fieldShips, const SquadronList& attackers);
void CaptureTargets(SquadronList& capturers, SquadronList& attackers, const Selection& targets);
void AttackSubSystems(SquadronList& hunters, SquadronList& attackers, const Selection& targets);

}  // namespace CpuHelper
