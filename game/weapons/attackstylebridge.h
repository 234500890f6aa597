#pragma once
// What the attack styles ask of the attack command and the tuning records of the ship types,
// and the makers of the built style types. Internal to the weapons' attack code.
//
// Main thread only, inside the world step.

#include <cstdint>

#include "core/math/vector.h"

class AttackStyle;
class FormationTargetInfo;
class AttackStyleStatic;
class Command;
class FormationAttackCommand;
class Formation;
class Selection;
class SharedTargets;
class Ship;
class Sob;
class Squadron;
struct AttackCommandStaticInfo;

/// Whether target may be attacked under the squadron's active command judge (null: the
/// plain test of a target without a command).
bool styleIsAttackable(Command* judge, Sob* target);
/// Keeps the members of targets that styleIsAttackable admits under judge, in their order.
void styleKeepAttackable(Command* judge, SharedTargets& targets);
/// The best of targets for attacker by the attack ranking (preferred wins ties); null for an
/// empty set or without an attacker.
Sob* styleBestTarget(Ship* attacker, const Selection& targets, Sob* preferred);
/// Whether the squadron's attack command rams its targets, or has fallen back on retaliation.
bool styleKamikaze(Squadron* squadron);
bool styleRetaliating(Squadron* squadron);
/// The style record of the attack family; null without a record or family.
const AttackStyleStatic* attackStyleStaticOf(const AttackCommandStaticInfo* info, int32_t family);
/// Ends the attack of the squadron in a move to destination ordered by the game; false (nothing
/// ordered) when its active command is no attack.
bool styleGiveUpAttackForMove(Squadron* squadron, const vector3& destination);

/// One draw of the attack-style stream, and one as a fraction u = r / 2^32 in [0, 1).
uint32_t styleRandom();
float styleFraction();
/// A goal that follows target, offset in its body space or in world space, with path finding,
/// never reported reached.
FormationTargetInfo styleGoalOnTarget(Sob* target, const vector3& offset, bool bodySpace);
/// Whether target's body is latched to one of ships, or to anything.
bool styleLatchedToOneOf(Sob* target, const Selection& ships);
bool styleLatchedToAnything(Sob* target);
/// The unit vector v, or (0, 0, 1) when v has no length.
vector3 styleUnit(vector3 v);
/// Asks for state requested of a style whose entries wait delays[requested] seconds of requests
/// in a row (each request is one step); entered at once without delays. desired and transition
/// are the style's request record.
void styleRequestState(int32_t requested, const float* delays, int32_t& state, int32_t& desired, float& transition);

/// Makes a style of one built type.
using AttackStyleMaker = AttackStyle* (*)(FormationAttackCommand* command, Formation* attackers,
                                          const Selection& targets, int32_t family);
/// The maker of a style type; null for a type that is not built.
AttackStyleMaker attackStyleMaker(int32_t type);
