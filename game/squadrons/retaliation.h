#pragma once
// Retaliation and avoidance between squadrons' ships.
//
// Retaliation: the targets a squadron strikes back at without orders, by the retaliation level
// of its tactics (game/squadrons/tactics.h): hostile ships in the first ship's retaliation
// range that its owner fully sees, the ships attacking its own ships, and those attacking own
// or allied ships in range; a cloaked ship keeps its whole squadron from retaliating. The
// commands that scan for targets call these on their staggered scan steps.
//
// Avoidance: the world's avoidance pass hands the pairs of objects whose avoidance volumes
// touch to AvoidanceCallback, which asks each ship of each pair whether it must swerve around
// the other (shipNeedsToAvoid) and registers the other as an obstacle of its controller.
//
// The attack command decides which targets may be attacked; captures and hyperspace gates,
// not built yet, come in through the tier's up-calls and excuse none.
// Main thread only, inside the deterministic step: results follow the order of the world's
// lists and of the squadrons' ship sets.

#include <cstddef>
#include <cstdint>
#include <utility>

class Command;
class Player;
class Selection;
class Ship;
class Sob;
class Squadron;
struct WorldUpCalls;
enum SquadronTactics : int32_t;

/// The relation filters of the range query: the owner's own, allied and hostile objects.
enum RetaliationRelation : uint32_t { RR_Own = 1, RR_Allied = 2, RR_Hostile = 4 };

/// Test seam: which targets the active command would attack, in place of the attack
/// command's own test (null: the attack command's again).
void setAttackableForTests(bool (*attackable)(Command* active, Sob* target));

/// Replaces out by the first ship's objects within its type's retaliation range that pass the
/// relation filter (RetaliationRelation bits; hostile ones must be fully seen by the owner),
/// mines too when the first ship can lay them, without bad targets. Empty without ships.
void squadronGetShipsInRetaliationRange(const Squadron& squadron, Selection& out, uint32_t relations);
/// Adds to out the targets of the squadron under tactics; nothing without ships or an active
/// command, or while one of its ships is cloaked.
void squadronGetRetaliationTargets(const Squadron& squadron, Selection& out, SquadronTactics tactics);
/// The same under the squadron's own tactics.
void squadronGetRetaliationTargets(const Squadron& squadron, Selection& out);
/// Whether s must not be retaliated against by a squadron of owner (a const Player*; null:
/// never): a ship being captured by, or forming a hyperspace gate with, an ally of owner.
bool badRetaliationTarget(const Sob* s, void* owner);

/// Whether ship must swerve around other now. A ship without formation, or whose squadron
/// has no active command, avoids nothing.
bool shipNeedsToAvoid(Ship& ship, Sob* other);
/// The world's avoidance response: pair by pair, in order, each ship of a pair of live objects
/// that needs to avoid the other registers it with its controller (first's ship, then second's).
void AvoidanceCallback(const std::pair<Sob*, Sob*>* pairs, std::size_t count);
/// Makes AvoidanceCallback the world's avoidance response.
void avoidanceFillUpCalls(WorldUpCalls& world);
