#pragma once
// Tactics: how readily a squadron strikes back without orders. The retaliation level of each
// tactics comes from "data:scripts\tactics.lua", read by the object scripts' load list (the
// row "Tactics Tweaks"); the tactics icons of the interface come from
// "data:UI\TacticsIcons\TacticsIcons.lua" (the start-up row "TacticsIcons"); and the scans for
// retaliation targets run on staggered steps whose periods the tuning file gives.
//
// Both scripts are data: a missing or broken one leaves the defaults (levels 0, 1, 3; no
// icons) with a trace line, and the game goes on. The icons are made by the interface, which
// lives above this layer and makes them through the up-call SquadronsUpCalls.makeIcon. A
// tactics value outside 0 to 2 is a broken invariant of the
// caller (squadrons refuse such values), and fatal. Main thread only.

#include <cstdint>
#include <functional>

class LuaConfig;
class UIGraphicTexture2D;

/// Declared with the squadron; the values are Aggressive 0, Defensive 1, Passive 2.
enum SquadronTactics : int32_t;

/// Reads the retaliation levels of "data:scripts\tactics.lua" ("AgressiveRetaliation",
/// "DefensiveRetaliation", "PassiveRetaliation"; a missing one keeps its level). False, with
/// the trace "Warning: tactics.lua did not load correctly!", when the script does not run.
bool tacticsInit();
/// The retaliation level of tactics 0 to 2: 0 hostiles in range and attackers, 1 attackers of
/// the squadron and of friends in range, 2 attackers of the squadron, any other none.
int32_t getRetaliationLevelFor(SquadronTactics tactics);
/// Puts the levels back to their defaults 0, 1 and 3.
void tacticsResetLevels();

/// Loads the icons of the table "icons" (keys "AGGRESSIVE", "DEFENSIVE", "PASSIVE" in any case;
/// the walk stops at the first entry that is no table). Always true: the icons are decoration,
/// and a file that does not load leaves them empty with a trace line.
bool tacticsIconsStartup();
/// Frees the icons; true.
bool tacticsIconsShutdown();
/// The icon of tactics, or null (above 2, or not loaded).
UIGraphicTexture2D* tacticsIconGet(SquadronTactics tactics);

/// The periodic scans for retaliation targets, by the tuning value ("TimingInfo") giving
/// their period in steps.
enum class TacticsScan : int32_t {
  Idle,    ///< "idleScanningForRetaliationTargetsTiming"
  Move,    ///< "moveScanningForRetaliationTargetsTiming"
  Guard,   ///< "guardScanningForRetaliationTargetsTiming"
  Combat,  ///< "combatScanForRetaliationTargetsTiming"
};
/// The scan's period in steps, at least 1: a period of 0 is taken as 1, with one warning per
/// scan until the next tacticsInit.
uint32_t tacticsScanPeriod(TacticsScan scan);
/// Whether the step frameCount is a scan step for an object whose id has the serial part
/// idNumber: (frameCount + idNumber) is a multiple of the period, in unsigned arithmetic.
bool tacticsIsScanStep(TacticsScan scan, uint32_t frameCount, uint32_t idNumber);

/// Installs the row "Tactics Tweaks" of the object scripts' load list, the calls of the
/// start-up row "TacticsIcons" (each that exists) and the world's avoidance response; false
/// when a row is missing.
bool tacticsInstall();
