/*
 * Keeps the single set of gameplay tuning numbers, read once from a Lua script and handed out
 * through i(). One shared member list, VisitSections, is walked by two visitors: Loader fills and
 * converts the sections from Lua, while TokenWriter turns the stored values into bytes whose CRC
 * is the sync token. A new member therefore needs just one line there to be both loaded and
 * counted in the token. The sequence of those lines is part of the token, so moving one changes it
 * even when no value changes. i() answers null until initialize has succeeded and again after
 * shutdown.
 */
#include "game/world/itweak.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "core/byteio.h"
#include "core/crc.h"
#include "core/debug.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "lua/luatable.h"

// Loader::caps relies on this: it accepts indices 0 to 28 only, so the answer 29 for an unknown
// name is dropped. With a larger count, unknown names would write into a real slot.
static_assert(ITweak::kMultiplierTypes == 29, "WorldUpCalls.multiplierType answers 29 for no type");

namespace {

// Sole owner of the tuning. Pointers obtained from i() die when it is reset by shutdown or
// replaced by another initialize.
std::unique_ptr<ITweak> s_instance;

constexpr const char* kTuningPath = "data:scripts/tuning.lua";
constexpr float kFloatMax = 3.4028235e38f;

// Every section in load order: Lua table name, the section, its member list and the conversion
// applied after reading. The loader and the checksum are the two visitors.
template <class V>
void VisitSections(ITweak& t, V& v) {
  // Each body is a generic lambda that the visitor calls with the section, so the same lines read
  // in one visitor and write in the other. Both visitors must offer every member function used
  // here with matching arguments.
  v.section("Resource", t.resource, [&](auto& s) {
    v.u("similarDistance", s.similarDistance, 2000);
    v.f("earlyDockingMinCapacity", s.earlyDockingMinCapacity, 0.5f);
    v.f("earlyDockingFactor", s.earlyDockingFactor, 0.2f);
    v.f("earlyDockingMinDistance", s.earlyDockingMinDistance, 3000);
    v.f("MaxDistancetoNewRU", s.maxDistanceToNewRU, 6000);
    v.f("flyingToResourceGoalTolerance", s.flyingToResourceGoalTolerance, 100);
    v.f("flyingUpFromResourceGoalTolerance", s.flyingUpFromResourceGoalTolerance, 50);
    v.f("pointAboveResourceDistance", s.pointAboveResourceDistance, 200);
    v.f("startGettingInPositionDistanceFromResource", s.startGettingInPositionDistanceFromResource, 500);
    v.f("StartFadeResources", s.startFadeResources, 100);
    v.f("initialExtraResourcesDistance", s.initialExtraResourcesDistance, 800);
    v.f("speechWaitTime", s.speechWaitTime, 20);
    v.f("speechIdleWaitTime", s.speechIdleWaitTime, 45);
  });
  v.section("DustCloud", t.dustCloud, [&](auto& s) {
    v.f("damageToChargeFactor", s.damageToChargeFactor, 1);
    v.f("jumpRadiusMultiplier", s.jumpRadiusMultiplier, 1.5f);
    // The script gives a time, which sits in the rate member only until the conversion below
    // replaces it.
    v.f("dissipationTime", s.dissipationRate, 5);
    // The two numbers are the bounds passed to the reader, not a default; they mean nothing to
    // TokenWriter.
    v.r("maxCharge", s.maxCharge, 1, 100000);
    v.r("chargedPercentage", s.chargedPercentage, 0.1f, 1);
    v.f("progressLightningChargeDifference", s.progressLightningChargeDifference, 100);
    v.f("timeBetweenLightningMin", s.timeBetweenLightningMin, 2);
    v.f("timeBetweenLightningMax", s.timeBetweenLightningMax, 2);
    v.f("timeBetweenChargedLightningMin", s.timeBetweenChargedLightningMin, 2);
    v.f("timeBetweenChargedLightningMax", s.timeBetweenChargedLightningMax, 2);
    v.v4("chargedColour", s.chargedColour, vector4(1, 1, 1, 1));
    v.v4("chargedEmissiveColour", s.chargedEmissiveColour, vector4(1, 1, 1, 1));
    v.v4("sensorsOutlineColour", s.sensorsOutlineColour, vector4(1, 1, 1, 1));
    v.f("chargedEmissiveFalloffTime", s.chargedEmissiveFalloffTime, 1);
    v.f("maxSpinSpeed", s.maxSpinSpeed, 0.1f);
    v.f("wobbleFrequency", s.wobbleFrequency, 3);
    v.f("wobbleAmplitude", s.wobbleAmplitude, 20);
    v.f("radiusScale", s.radiusScale, 0.8f);
    v.convert([&] {
      // A dissipation time of 0 or less would divide by zero in every update: clouds then keep
      // their charge.
      if (s.dissipationRate > 0.0f) {
        // Charge lost per unit of time: a maxCharge of 1000 and a time of 5 give 200. It needs
        // maxCharge as well, so it has to wait until both members are read.
        s.dissipationRate = s.maxCharge / s.dissipationRate;
      } else {
        // A NaN also fails the comparison above and ends up here.
        dbTracef("tuning: DustCloud.dissipationTime %g is not positive; dust clouds do not dissipate",
                 static_cast<double>(s.dissipationRate));
        s.dissipationRate = 0.0f;
      }
    });
  });
  v.section("Nebula", t.nebula, [&](auto& s) { v.f("radiusScale", s.radiusScale, 0.8f); });
  v.section("Formation", t.formation, [&](auto& s) {
    v.f("VelocityMultiplier", s.velocityMultiplier, 0.6f);
    v.f("TurnVelocityMultiplier", s.turnVelocityMultiplier, 0.7f);
    v.f("RecalcPathTime", s.recalcPathTime, 2);
    // Holds the plain radius until the conversion squares it: the default 50 is stored as 2500.
    // Code that uses the member must compare it with squared distances.
    v.f("PathFollowRadius", s.pathFollowRadiusSqr, 50);
    // Not read from the script, yet still written to the token, so changing this constant changes
    // the token.
    v.fixed(s.removalDelay, 5.0f);
    v.convert([&] { s.pathFollowRadiusSqr *= s.pathFollowRadiusSqr; });
  });
  v.section("Ship", t.ship, [&](auto& s) {
    v.f("battleTimeOutTime", s.battleTimeOutTime, 10);
    v.f("sensorsHiddenTimeOutTime", s.sensorsHiddenTimeOutTime, 1);
    v.f("radiationTimeOutTime", s.radiationTimeOutTime, 1);
    v.f("chargedDustCloudTimeOutTime", s.chargedDustCloudTimeOutTime, 1);
    v.f("salvageSpawnPercentage", s.salvageSpawnPercentage, 0.2f);
    // The null last argument makes an over-long name a traced refusal instead of a failed load.
    // The field is then left empty, not set to the default.
    v.text("subSystemMouseEnterSound", s.subSystemMouseEnterSound, "SFX_ButtonEnter", nullptr);
    v.text("subSystemMouseClickSound", s.subSystemMouseClickSound, "SFX_ButtonClick", nullptr);
  });
  v.section("ShipController", t.shipController, [&](auto& s) {
    v.f("GoalInfluence", s.goalInfluence, 0.3f);
    v.f("zRotationAccelerationMultiplier", s.zRotationAccelerationMultiplier, 2);
    v.f("flightManeuverRotationBoost", s.flightManeuverRotationBoost, 2);
    v.f("accelerationPow", s.accelerationPow, 1);
    v.f("glancingBounceFactor", s.glancingBounceFactor, 0.6f);
  });
  v.section("Docking", t.docking, [&](auto& s) {
    v.r("FlyBehindQueueDistance", s.flyBehindQueueDistance, 0, 10000);
    // Neither the script's directions nor this default need unit length (0.707 twice gives about
    // 0.9998); the conversion normalizes them.
    v.v3("QueueSpacingDirection", s.queueSpacingDirection, vector3(0, 0.707f, -0.707f));
    v.v3("QueueHeightDirection", s.queueHeightDirection, vector3(-1, 0, 0));
    v.r("dockQueueSelectionQueueMultiplier", s.queueSelectionMultiplier, 1, 10000);
    v.r("dockQueueSelectionOccupiedMultiplier", s.occupiedSelectionMultiplier, 1, 10000);
    v.r("approachDistanceMultiplier", s.approachDistanceMultiplier, 0, 100);
    v.r("minDockingTime", s.minDockingTime, 0.2f, 100);
    v.u("dockingDistanceBandSize", s.dockingDistanceBandSize, 500);
    // The seconds are needed only during loading, so they live in a local. The conversion may
    // capture it by reference because Loader runs the conversion before this body returns. In
    // TokenWriter it just stays 0.
    float reChoose = 0;
    // The extra pointer is for TokenWriter, which writes the step count in place of the local's
    // meaningless 0. Loader ignores it.
    v.f("timeForReChoosingDockShip", reChoose, 1, &s.reChooseDockShipSteps);
    v.f("timeForLatchInterpolation", s.latchInterpolationTime, 1);
    // Gives latchStep its place in the token. The 0 is only a placeholder while loading,
    // overwritten by the conversion; TokenWriter writes the converted value.
    v.fixed(s.latchStep, 0);
    v.convert([&] {
      s.queueSpacingDirection.Normalize();
      s.queueHeightDirection.Normalize();
      // Ten steps per second, with the fraction dropped: 1 second gives 10 steps, 0.25 seconds
      // gives 2. Negative times become 0 before the cast, since converting a negative float of -1
      // or below to unsigned is undefined.
      const float steps = reChoose * 10.0f;
      s.reChooseDockShipSteps = steps > 0 ? static_cast<uint32_t>(steps) : 0;
      s.latchStep = 0.1f / s.latchInterpolationTime;
    });
  });
  v.section("Launching", t.launching, [&](auto& s) {
    // Unlike the ship sounds, a name too long here makes the whole load fail with this message.
    v.text("familyDontAvoidOnLaunch", s.familyDontAvoidOnLaunch, "SmallRock",
           "Launching::familyDontAvoidOnLaunch string is too long in tuning.lua! Max size is 255");
  });
  v.section("Parade", t.parade, [&](auto& s) {
    v.f("ParadeDefaultGrowthSpacing", s.paradeDefaultGrowthSpacing, 1000);
    v.f("rallyPointMinDistance", s.rallyPointMinDistance, 1500);
  });
  v.section("ResearchData", t.researchData, [&](auto& s) { v.r("ResearchShipExponent", s.researchShipExponent, 0, 10); });
  v.section("BuildData", t.buildData, [&](auto& s) {
    v.f("retireRefundRatio", s.retireRefundRatio, 0);
    v.f("buildCancelRefundRatio", s.buildCancelRefundRatio, 0);
    v.f("buildMaxCircleSize", s.buildMaxCircleSize, 1);
  });
  v.section("Avoidance", t.avoidance, [&](auto& s) {
    v.f("extraAvoidanceDistance", s.extraAvoidanceDistance, 10);
    v.f("extraShipAvoidanceDistance", s.extraShipAvoidanceDistance, 20);
    v.f("formationPathfindRadiusMultiplier", s.formationPathfindRadiusMultiplier, 2);
    v.f("formationPathfindRadiusAddition", s.formationPathfindRadiusAddition, 20);
    v.f("capsuleLookAheadTime", s.capsuleLookAheadTime, 2);
    v.f("shipPathfindLookAheadTime", s.shipPathfindLookAheadTime, 1.5f);
    v.u("avoidingForALongTimeTurns", s.avoidingForALongTimeTurns, 10);
    v.text("familyAvoidanceBoxPriority", s.familyAvoidanceBoxPriority, "SmallRock",
           "Avoidance::familyAvoidanceBoxPriority string is too long in tuning.lua! Max size is 255");
  });
  v.section("OrderData", t.orderData, [&](auto& s) { v.f("maxDistanceFromGoal", s.maxDistanceFromGoal, 500); });
  v.section("WeaponFire", t.weaponFire, [&](auto& s) { v.f("FriendlyFireRatio", s.friendlyFireRatio, 0); });
  v.section("HyperSpace", t.hyperSpace, [&](auto& s) {
    v.f("costPerMetre", s.costPerMetre, 0.1f);
    v.f("minSpeedForHyperspace", s.minSpeedForHyperspace, 5);
  });
  v.section("SensorPing", t.sensorPing, [&](auto& s) { v.f("cost", s.cost, 0.1f); });
  v.section("Capture", t.capture, [&](auto& s) {
    v.f("zeroHealthMultiplier", s.zeroHealthMultiplier, 0.25f);
    v.f("lowShipsPerShipMultiplier", s.lowShipsPerShipMultiplier, 0.1f);
    v.f("highShipsPerShipMultiplier", s.highShipsPerShipMultiplier, 0.05f);
    v.u("highShips", s.highShips, 4);
    v.f("minModifier", s.minModifier, 0.1f);
    v.f("maxModifier", s.maxModifier, 2);
    v.f("immobilisedCaptureProgress", s.immobilisedCaptureProgress, 0.5f);
    v.f("disableTime", s.disableTime, 2);
    v.f("startLatchCommandDistance", s.startLatchCommandDistance, 600);
  });
  v.section("RepairInfo", t.repairInfo, [&](auto& s) {
    v.f("timeToWaitAfterLastDamageBeforeUnlatching", s.timeToWaitAfterLastDamageBeforeUnlatching, 1);
    v.f("slowDownFactor", s.slowDownFactor, 0.7f);
  });
  v.section("UnitCapsInfo", t.unitCapsInfo, [&](auto& s) { v.u("minUnitCaps", s.minUnitCaps, 4); });
  v.section("AutoFormationInfo", t.autoFormationInfo, [&](auto& s) {
    v.f("paddingX", s.paddingX, 200);
    v.f("paddingY", s.paddingY, 200);
    v.f("paddingZ", s.paddingZ, 200);
  });
  v.section("EngineTrailInfo", t.engineTrail, [&](auto& s) {
    static const char* const times[4] = {"BaseToTrailTime0", "BaseToTrailTime1", "BaseToTrailTime2", "BaseToTrailTime3"};
    static const char* const factors[4] = {"BaseToTrailFactors0", "BaseToTrailFactors1", "BaseToTrailFactors2",
                                           "BaseToTrailFactors3"};
    static const float timeDefaults[4] = {0, 0.33f, 0.66f, 1};
    // The four times come first and then the four factors, not in pairs; merging the loops would
    // load the same values but reorder the token bytes.
    for (int k = 0; k < 4; ++k) v.f(times[k], s.baseToTrailTime[k], timeDefaults[k]);
    for (int k = 0; k < 4; ++k) v.v3(factors[k], s.baseToTrailFactors[k], vector3(0, 1, 1));
    v.u("TrailTextureWidth", s.trailTextureWidth, 128);
    v.f("NearFadeDistance", s.nearFadeDistance, 750);
    v.f("FarFadeDistance", s.farFadeDistance, 2250);
    v.f("FarFadeValue", s.farFadeValue, 0.3f);
    // With neither distance in the script both stay at the largest float, so the total fade starts
    // at no practical distance.
    v.f("TotalFadeStartDistance", s.totalFadeStartDistance, kFloatMax);
    v.f("TotalFadeEndDistance", s.totalFadeEndDistance, kFloatMax);
    v.f("OrphanFadeTime", s.orphanFadeTime, 1);
    // Both switches go in one call because the token stores them together as one padded group of
    // four bytes.
    v.flags("UseRefTexture", s.useRefTexture, "UseHueShift", s.useHueShift);
    v.f("TrailSaturationLimit", s.trailSaturationLimit, 1);
    v.f("BurnSaturationLimit", s.burnSaturationLimit, 1);
    v.f("TrailColourLuminanceMin", s.trailColourLuminanceMin, 0.1f);
    v.f("BlackLimit", s.blackLimit, 0.1f);
    v.f("BlackTrailHue", s.blackTrailHue, 0);
    v.f("BlackTrailSat", s.blackTrailSat, 1);
    v.f("BlackTrailLum", s.blackTrailLum, 0.5f);
    v.v4("RefTextureColour", s.refTextureColour, vector4(1, 1, 1, 1));
    v.convert([&] {
      // Puts the pair in ascending order: 3000 and 1000 become 1000 and 3000. If the script sets
      // only the end, say 5000, the start still holds the largest float, so the swap makes 5000
      // the start and leaves the end at the maximum.
      if (s.totalFadeEndDistance < s.totalFadeStartDistance) std::swap(s.totalFadeStartDistance, s.totalFadeEndDistance);
    });
  });
  v.section("CombatInfo", t.combatInfo, [&](auto& s) {
    v.f("numberOfSecondsForDamageAssesment", s.numberOfSecondsForDamageAssesment, 3);
    v.f("heavyDamageFraction", s.heavyDamageFraction, 0.3f);
    v.f("damagedFraction", s.damagedFraction, 0.2f);
    v.f("damagedFractionSubsystem", s.damagedFractionSubsystem, 0.4f);
    v.f("criticallyDamagedFraction", s.criticallyDamagedFraction, 0.05f);
    v.f("battleTrackerReductionFraction", s.battleTrackerReductionFraction, 0.99f);
    v.f("priorityDistanceBandSize", s.priorityDistanceBandSize, 0.99f);
    v.f("distanceBandSize", s.distanceBandSize, 0.99f);
    v.u("attackerBandSize", s.attackerBandSize, 400);
    v.f("maxWeaponOffsetTime", s.maxWeaponOffsetTime, 0.6f);
    v.u("numberOfBlockedShotsBeforeMove", s.numberOfBlockedShotsBeforeMove, 15);
    v.f("shieldDamageTimeout", s.shieldDamageTimeout, 1);
  });
  v.section("LatchInfo", t.latchInfo, [&](auto& s) {
    v.f("flyingAboveLatchPointDistance", s.flyingAboveLatchPointDistanceSqr, 30);
    v.f("flyingToLatchPointTolerance", s.flyingToLatchPointToleranceSqr, 10);
    v.f("initialOffsetFromLatchPoint", s.initialOffsetFromLatchPoint, 70);
    // Despite the key's name the script gives a plain distance, squared below like the two others:
    // 1000 is stored as 1000000.
    v.f("tooFarFromPointSqr", s.tooFarFromPointSqr, 1000);
    v.convert([&] {
      s.flyingAboveLatchPointDistanceSqr *= s.flyingAboveLatchPointDistanceSqr;
      s.flyingToLatchPointToleranceSqr *= s.flyingToLatchPointToleranceSqr;
      s.tooFarFromPointSqr *= s.tooFarFromPointSqr;
    });
  });
  v.section("StrikeGroupInfo", t.strikeGroupInfo, [&](auto& s) {
    v.f("minSpeedFraction", s.minSpeedFraction, 0.4f);
    v.f("maxSpeedFraction", s.maxSpeedFraction, 0.9f);
    // This and the next distance are stored squared: the defaults 200 and 700 become 40000 and
    // 490000.
    v.f("maxSpeedWhenCloserThan", s.maxSpeedWhenCloserThanSqr, 200);
    v.f("minSpeedWhenFurtherThan", s.minSpeedWhenFurtherThanSqr, 700);
    v.f("strikeGroupSpacing", s.strikeGroupSpacing, 150);
    // Read in degrees and stored as a cosine: 20 becomes about 0.94. Between 0 and 180 degrees a
    // wider angle has a smaller cosine, so comparisons against the member run the other way round.
    v.f("mirrorAngle", s.mirrorAngleCos, 20);
    v.convert([&] {
      s.maxSpeedWhenCloserThanSqr *= s.maxSpeedWhenCloserThanSqr;
      s.minSpeedWhenFurtherThanSqr *= s.minSpeedWhenFurtherThanSqr;
      // Computed in double so whole angles like 60 give exact cosines.
      s.mirrorAngleCos = static_cast<float>(std::cos(static_cast<double>(s.mirrorAngleCos) * (M_PI / 180.0)));
    });
  });
  v.section("TimingInfo", t.timingInfo, [&](auto& s) {
    v.u("modifierTiming", s.modifierTiming, 10);
    v.u("combatScanForRetaliationTargetsTiming", s.combatScanForRetaliationTargetsTiming, 20);
    v.f("inactiveIdleTime", s.inactiveIdleTime, 10);
    v.u("idleScanningForRetaliationTargetsTiming", s.idleScanningForRetaliationTargetsTiming, 30);
    v.u("guardScanningForRetaliationTargetsTiming", s.guardScanningForRetaliationTargetsTiming, 20);
    v.u("moveScanningForRetaliationTargetsTiming", s.moveScanningForRetaliationTargetsTiming, 30);
  });
  v.section("MineLayingInfo", t.mineLayingInfo, [&](auto& s) {
    v.f("maxFieldRadius", s.maxFieldRadius, 5000);
    v.f("distanceMultiplierForSphere", s.distanceMultiplierForSphere, 0.001f);
    v.f("mineSpacing", s.mineSpacing, 100);
  });
  v.section("CollisionInfo", t.collisionInfo, [&](auto& s) {
    v.f("kamikazeDamageMultiplier", s.kamikazeDamageMultiplier, 1.5f);
    v.f("normalCollisionDamageMultiplier", s.normalCollisionDamageMultiplier, 0.01f);
  });
  v.section("FXInfo", t.fxInfo, [&](auto& s) {
    v.v3("windStrength", s.windStrength, vector3(0, 0, 0));
    v.f("fadePointDistance", s.fadePointDistance, 4000);
    v.f("maxPointDistance", s.maxPointDistance, 8000);
    v.f("beamFadePercentage", s.beamFadePercentage, 0.75f);
  });
  // This table's keys are multiplier names, not a fixed list, so the visitor handles the section
  // as a whole.
  v.section("MultiplierCap", t.multiplierCap, [&](auto& s) { v.caps(s); });
  v.section("AutoLODInfo", t.autoLODInfo, [&](auto& s) {
    v.f("DesiredFPS", s.desiredFPS, 15);
    v.f("MinScaleFactor", s.minScaleFactor, 1);
    v.f("MaxScaleFactor", s.maxScaleFactor, 50);
    v.f("ScaleDelta", s.scaleDelta, 0.08f);
    v.f("IncreaseDelta", s.increaseDelta, 0.01f);
    v.f("DecreaseDelta", s.decreaseDelta, 0.005f);
    v.f("RenderTimeDelta", s.renderTimeDelta, 0.33f);
  });
}

// Reads each section from the Lua state, clearing it first and converting it after.
class Loader {
 public:
  explicit Loader(LuaConfig& config) : m_config(config) {}

  template <class S, class Body>
  void section(const char* name, S& s, Body body) {
    // Nothing survives from an earlier load. text() also depends on this, as it leaves the field
    // untouched when it refuses a string.
    s = S{};
    m_table = name;
    // The table stays pushed while the body runs, conversion included, so a body must not leave
    // early or the matching pop is of no use to it; caps() also iterates over this pushed table.
    m_config.PushTableEx(name);
    body(s);
    m_config.PopTable();
  }
  // Every member list ends with its conversion, so it runs once all members are read.
  template <class F>
  void convert(F f) {
    f();
  }
  // The unnamed last parameter swallows the step pointer that TokenWriter needs, which keeps the
  // shared call valid for both visitors.
  void f(const char* key, float& value, float def, void* = nullptr) {
    __LCGetVal<float>(m_config, m_table, key, def, value, m_msg);
  }
  void u(const char* key, uint32_t& value, uint32_t def) {
    // The reader works on unsigned long, which may be wider than the member, so the value passes
    // through a temporary and only its low 32 bits are kept.
    unsigned long read = 0;
    __LCGetVal<unsigned long>(m_config, m_table, key, def, read, m_msg);
    value = static_cast<uint32_t>(read);
  }
  void r(const char* key, float& value, float min, float max) {
    __LCGetVal<float>(m_config, m_table, key, min, max, value, m_msg);
  }
  void v3(const char* key, vector3& value, const vector3& def) {
    __LCGetVal<vector3>(m_config, m_table, key, def, value, m_msg);
  }
  void v4(const char* key, vector4& value, const vector4& def) {
    __LCGetVal<vector4>(m_config, m_table, key, def, value, m_msg);
  }
  void flags(const char* key0, bool& value0, const char* key1, bool& value1) {
    __LCGetVal<bool>(m_config, m_table, key0, false, value0, m_msg);
    __LCGetVal<bool>(m_config, m_table, key1, false, value1, m_msg);
  }
  void fixed(float& value, float def) { value = def; }
  // tooLong: the message that fails the load for a text of 256 characters or more; null to
  // refuse such a text with a trace, leaving it empty.
  void text(const char* key, TweakText& value, const char* def, const char* tooLong) {
    std::string read = def;
    __LCGetString(m_config, m_table, key, def, read, m_msg);
    // The buffer also needs room for the terminator, so 255 characters fit and 256 do not.
    if (read.size() >= sizeof(TweakText)) {
      if (tooLong) {
        // Only the first message is kept. Loading carries on through the remaining sections, and
        // LoadFrom looks at the error once the walk is over.
        if (m_error.empty()) m_error = tooLong;
      } else {
        dbTracefAux("%s field '%s' is longer than 255 characters, leaving it empty", m_table, key);
      }
      return;
    }
    // The + 1 copies the terminator. Bytes behind it stay as section() cleared them, which matters
    // because the token covers the entire buffer and leftovers would change it.
    std::memcpy(value, read.c_str(), read.size() + 1);
  }
  void caps(ITweak::MultiplierCapInfo& s) {
    float def = 0;
    __LCGetVal<float>(m_config, m_table, "default", 1.5f, def, m_msg);
    // Every slot gets the default before any single entry is applied; done later, it would wipe
    // out the overrides.
    for (float& cap : s.caps) cap = def;
    LuaConfig::Iterator it;
    while (m_config.NextEntry(it)) {
      if (it.key == "default") continue;
      float value = 1.0f;
      // An entry that cannot be read as a number caps its type at 1, not at the table's default.
      if (!__LCGetVal(m_config, it.key.c_str(), value)) value = 1.0f;
      std::string upper = it.key;
      // The cast to unsigned char is required, as toupper is undefined for negative values other
      // than EOF. Keys differing only in case thus reach the same slot, and the one visited last
      // wins.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const int type = worldUpCalls().multiplierType(upper.c_str());
      // Names that match no type are skipped without a message.
      if (type >= 0 && type < ITweak::kMultiplierTypes) s.caps[type] = value;
    }
  }
  const std::string& error() const { return m_error; }

 private:
  LuaConfig& m_config;
  __LCMsgTrace m_msg;
  const char* m_table = "";
  std::string m_error;
};

// Writes the members as stored, most significant byte first, leaving out Avoidance.
class TokenWriter {
 public:
  template <class S, class Body>
  void section(const char* name, S& s, Body body) {
    // Two games whose tuning differs only in Avoidance get the same token. The match is on the
    // exact table name, so renaming that section would bring it into the token.
    if (std::strcmp(name, "Avoidance") == 0) return;
    body(s);
  }
  // Deliberately does nothing: the values were converted when loaded, and a second pass would, for
  // example, square 2500 into 6250000.
  template <class F>
  void convert(F) {}
  void f(const char*, float& value, float, uint32_t* steps = nullptr) {
    // A value stored only in converted form is written as stored.
    if (steps) {
      m_out.U32BE(*steps);
    } else {
      m_out.F32BE(value);
    }
  }
  void u(const char*, uint32_t& value, uint32_t) { m_out.U32BE(value); }
  void r(const char*, float& value, float, float) { m_out.F32BE(value); }
  void v3(const char*, vector3& v, const vector3&) {
    m_out.F32BE(v.x);
    m_out.F32BE(v.y);
    m_out.F32BE(v.z);
  }
  void v4(const char*, vector4& v, const vector4&) {
    m_out.F32BE(v.x);
    m_out.F32BE(v.y);
    m_out.F32BE(v.z);
    m_out.F32BE(v.w);
  }
  void flags(const char*, bool& value0, const char*, bool& value1) {
    m_out.U8(value0 ? 1 : 0);
    m_out.U8(value1 ? 1 : 0);
    // Pads the two flag bytes to four.
    m_out.Zeros(2);
  }
  void fixed(float& value, float) { m_out.F32BE(value); }
  // Writes the full fixed-size buffer whatever the text's length, so the fields after it keep
  // their positions.
  void text(const char*, TweakText& value, const char*, const char*) { m_out.Bytes(value, sizeof(TweakText)); }
  void caps(ITweak::MultiplierCapInfo& s) {
    for (float cap : s.caps) m_out.F32BE(cap);
  }
  std::vector<uint8_t> take() { return m_out.Take(); }

 private:
  ByteWriter m_out;
};

}  // namespace

// The old instance is destroyed before the new one is read, so a failed reload leaves no tuning at
// all, not the previous one. A failure is traced and i() then answers null.
bool ITweak::initialize() {
  s_instance = std::make_unique<ITweak>();
  std::string error;
  if (!s_instance->LoadFrom(kTuningPath, &error)) {
    dbTracefAux("%s", error.c_str());
    s_instance.reset();
    return false;
  }
  return true;
}

bool ITweak::shutdown() {
  s_instance.reset();
  return true;
}

ITweak* ITweak::i() { return s_instance.get(); }


// Names are case-sensitive and count must match exactly: 1 for the two distances, 3 for the wind.
// On false, values is left untouched.
bool ITweak::GetValue(const char* name, float* values, int count) const {
  if (name == nullptr || values == nullptr) return false;
  if (count == 1 && std::strcmp(name, "FadePointDistance") == 0) {
    values[0] = fxInfo.fadePointDistance;
  } else if (count == 1 && std::strcmp(name, "MaxPointDistance") == 0) {
    values[0] = fxInfo.maxPointDistance;
  } else if (count == 3 && std::strcmp(name, "Wind") == 0) {
    values[0] = fxInfo.windStrength.x;
    values[1] = fxInfo.windStrength.y;
    values[2] = fxInfo.windStrength.z;
  } else {
    return false;
  }
  return true;
}

// Fills this object in place. If the file cannot be loaded the members keep their values, but
// after a text that is too long they have already been overwritten although the result is false.
// error may be null.
bool ITweak::LoadFrom(const char* path, std::string* error) {
  LuaConfig config("tuning");
  if (!config.LoadFile(path)) {
    char text[512];
    // Cuts the message at 511 characters for a very long path.
    std::snprintf(text, sizeof(text), "MOD -- Failed to load tuning file %s", path);
    if (error) *error = text;
    return false;
  }
  Loader loader(config);
  VisitSections(*this, loader);
  if (!loader.error().empty()) {
    if (error) *error = loader.error();
    return false;
  }
  return true;
}

std::vector<uint8_t> ITweak::SyncBytes() const {
  TokenWriter writer;
  // The cast is needed because the shared list takes a mutable ITweak for the loader's sake.
  // TokenWriter only reads the members and skips the conversions, so the object stays unchanged.
  VisitSections(const_cast<ITweak&>(*this), writer);
  return writer.take();
}

// Serialises everything again on each call, so the token follows the current values. The fixed
// byte order keeps it independent of the machine's own.
uint32_t ITweak::GetSyncToken() const {
  const std::vector<uint8_t> bytes = SyncBytes();
  CRC crc;
  crc.AddValues(bytes.data(), bytes.size());
  return crc.GetCRC();
}
