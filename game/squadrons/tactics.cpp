/*
 * Keeps three things for squadron tactics: a retaliation level and an icon for each tactic, and
 * the rhythm in which squadrons scan for targets. tacticsInstall hooks the level script into the
 * script loading and the icons into application startup and shutdown. Levels and icons sit in
 * static arrays indexed by the tactics value, while scan periods are read from the tuning at each
 * call.
 */
#include "game/squadrons/tactics.h"

#include <array>
#include <string>
#include <utility>

#include "app/appsystems.h"
#include "core/debug.h"
#include "game/squadrons/retaliation.h"
#include "game/world/itweak.h"
#include "lua/luaconfig.h"
#include "lua/sct.h"
#include "base/tkstring.h"
#include "game/squadrons/upcalls.h"

namespace {

// The levels, script names, icon keys and icons all share this index, so their order has to change
// together.
constexpr int32_t kTactics = 3;
constexpr std::array<int32_t, kTactics> kDefaultLevels = {0, 1, 3};
std::array<int32_t, kTactics> s_levels = kDefaultLevels;

// These strings are the names looked up in the script, so their spelling must match it exactly.
constexpr const char* kLevelGlobals[kTactics] = {"AgressiveRetaliation", "DefensiveRetaliation", "PassiveRetaliation"};
constexpr const char* kIconKeys[kTactics] = {"AGGRESSIVE", "DEFENSIVE", "PASSIVE"};

constexpr const char* kTacticsIconFile = "data:UI\\TacticsIcons\\TacticsIcons.lua";
std::array<UIGraphicTexture2D*, kTactics> s_icons{};

constexpr int32_t kScans = 4;
std::array<bool, kScans> s_scanWarned{};

int32_t checkedTactics(SquadronTactics tactics) {
  const auto t = static_cast<int32_t>(tactics);
  if (t < 0 || t >= kTactics) dbFatalf("Illegal tactics value %d", t);
  return t;
}

// A script error must not take the object scripts down with it: the levels keep their
// defaults and the row reports success.
bool tacticsLoadRow() {
  tacticsInit();
  return true;
}

}  // namespace

bool tacticsInit() {
  // Cleared before the file is read, so a reload can warn again about a zero period even if the
  // script fails.
  s_scanWarned.fill(false);
  LuaConfig config("");
  if (!config.LoadFile("data:scripts\\tactics.lua")) {
    dbTracef("Warning: tactics.lua did not load correctly!");
    return false;
  }
  for (int32_t t = 0; t < kTactics; ++t) {
    int level = 0;
    // A missing global leaves the level as it was, which may be a value from an earlier load;
    // tacticsResetLevels brings the defaults back.
    if (config.GetInt(kLevelGlobals[t], level)) s_levels[t] = level;
  }
  return true;
}

int32_t getRetaliationLevelFor(SquadronTactics tactics) { return s_levels[checkedTactics(tactics)]; }

void tacticsResetLevels() { s_levels = kDefaultLevels; }

// ---- icons ----------------------------------------------------------------------------------

bool tacticsIconsStartup() {
  LuaConfig config("");
  if (!config.LoadFile(kTacticsIconFile)) {
    dbTracef("tacticsIconsStartup: could not load %s; tactics icons stay empty", kTacticsIconFile);
    // Reports success, so a missing icon file does not count as a failed startup.
    return true;
  }
  // The interface makes the icons (SquadronsUpCalls.makeIcon).
  const SquadronsUpCalls& calls = squadronsUpCalls();
  config.PushTable("icons");
  LuaConfig::Iterator entry;
  while (config.NextEntry(entry) && entry.type == LuaConfig::LT_TABLE) {
    for (int32_t t = 0; t < kTactics; ++t) {
      // The comparison ignores case, so "Passive" and "PASSIVE" fill the same slot. The later one
      // wins and the earlier icon is released.
      if (lstrcmpi(entry.key.c_str(), kIconKeys[t]) != 0) continue;
      config.PushTable(entry.key.c_str());
      UIGraphicTexture2D* icon = calls.makeIcon(config);
      config.PopTable();
      if (s_icons[t] != nullptr) calls.releaseIcon(s_icons[t]);
      s_icons[t] = icon;
    }
  }
  config.PopTable();
  return true;
}

bool tacticsIconsShutdown() {
  for (UIGraphicTexture2D*& icon : s_icons) {
    if (icon != nullptr) squadronsUpCalls().releaseIcon(icon);
    // Cleared so that a second shutdown releases nothing twice and tacticsIconGet returns null.
    icon = nullptr;
  }
  return true;
}

UIGraphicTexture2D* tacticsIconGet(SquadronTactics tactics) {
  const auto t = static_cast<int32_t>(tactics);
  return t >= 0 && t < kTactics ? s_icons[t] : nullptr;
}

// ---- scans ----------------------------------------------------------------------------------

uint32_t tacticsScanPeriod(TacticsScan scan) {
  static constexpr struct {
    const char* key;
    uint32_t fallback;
  } kScanKeys[kScans] = {{"idleScanningForRetaliationTargetsTiming", 30},
                         {"moveScanningForRetaliationTargetsTiming", 30},
                         {"guardScanningForRetaliationTargetsTiming", 20},
                         {"combatScanForRetaliationTargetsTiming", 20}};
  // The index is not checked, so scan has to be one of the four values, in the order of both
  // tables here.
  const auto index = static_cast<int32_t>(scan);
  uint32_t period = kScanKeys[index].fallback;
  if (const ITweak* tweak = ITweak::i()) {
    const auto& timing = tweak->timingInfo;
    const uint32_t periods[kScans] = {timing.idleScanningForRetaliationTargetsTiming,
                                      timing.moveScanningForRetaliationTargetsTiming,
                                      timing.guardScanningForRetaliationTargetsTiming,
                                      timing.combatScanForRetaliationTargetsTiming};
    period = periods[index];
  }
  if (period != 0) return period;
  // A period of 0 would divide by zero: every step scans instead.
  if (!s_scanWarned[index]) {
    s_scanWarned[index] = true;
    dbWarningf(0, "TimingInfo::%s is 0 in tuning.lua; scanning every step", kScanKeys[index].key);
  }
  return 1;
}

bool tacticsIsScanStep(TacticsScan scan, uint32_t frameCount, uint32_t idNumber) {
  // The id shifts the phase and spreads the scans over the steps. With period 30, id 7 scans at
  // frames 23, 53 and 83, and id 8 one frame earlier.
  return (frameCount + idNumber) % tacticsScanPeriod(scan) == 0;
}

bool tacticsInstall() {
  // Stored first, so the icon hooks are installed even when this row fails.
  const bool row = sctSetLoadRow("Tactics Tweaks", tacticsLoadRow, nullptr);
  const bool icons = AppSystemInstall<bool()>(CallName::tacticsIconsStartup, tacticsIconsStartup) &&
                     AppSystemInstall<bool()>(CallName::tacticsIconsShutdown, tacticsIconsShutdown);
  return row && icons;
}
