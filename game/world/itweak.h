#pragma once
// The game-wide tuning values, read once at start-up from "data:scripts/tuning.lua" (one Lua
// table per section) and read everywhere through ITweak::i(). Their checksum, GetSyncToken,
// takes part in the multiplayer synchronisation check, so every copy must hold the same values.
//
// Main thread only. Each section lists its members once (visit), in storage order; the loader
// and the checksum both walk that list, so the two cannot drift apart.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vector.h"

/// A text member: a zero-terminated text in 256 characters.
using TweakText = char[256];

class ITweak {
 public:
  /// The number of stat-multiplier types; a lookup answering this names none.
  static constexpr int kMultiplierTypes = 29;

  struct ResourceInfo {
    uint32_t similarDistance;
    float earlyDockingMinCapacity, earlyDockingFactor, earlyDockingMinDistance, maxDistanceToNewRU;
    float flyingToResourceGoalTolerance, flyingUpFromResourceGoalTolerance, pointAboveResourceDistance;
    float startGettingInPositionDistanceFromResource, startFadeResources, initialExtraResourcesDistance;
    float speechWaitTime, speechIdleWaitTime;
  };
  struct DustCloudInfo {
    float damageToChargeFactor, jumpRadiusMultiplier;
    float dissipationRate;  ///< charge lost per second: maximum charge / "dissipationTime"
    float maxCharge, chargedPercentage, progressLightningChargeDifference;
    float timeBetweenLightningMin, timeBetweenLightningMax;
    float timeBetweenChargedLightningMin, timeBetweenChargedLightningMax;
    vector4 chargedColour, chargedEmissiveColour, sensorsOutlineColour;
    float chargedEmissiveFalloffTime, maxSpinSpeed, wobbleFrequency, wobbleAmplitude, radiusScale;
  };
  struct DockingInfo {
    float flyBehindQueueDistance;
    vector3 queueSpacingDirection, queueHeightDirection;  ///< unit length
    float queueSelectionMultiplier, occupiedSelectionMultiplier, approachDistanceMultiplier, minDockingTime;
    uint32_t dockingDistanceBandSize;
    uint32_t reChooseDockShipSteps;  ///< "timeForReChoosingDockShip" in 0.1 s steps
    float latchInterpolationTime;
    float latchStep;  ///< the fraction of the latch interpolation done per step
  };
  struct EngineTrailInfo {
    float baseToTrailTime[4];
    vector3 baseToTrailFactors[4];
    uint32_t trailTextureWidth;
    float nearFadeDistance, farFadeDistance, farFadeValue;
    float totalFadeStartDistance, totalFadeEndDistance;  ///< start <= end
    float orphanFadeTime;
    bool useRefTexture, useHueShift;
    float trailSaturationLimit, burnSaturationLimit, trailColourLuminanceMin, blackLimit;
    float blackTrailHue, blackTrailSat, blackTrailLum;
    vector4 refTextureColour;
  };
  struct AvoidanceInfo {
    float extraAvoidanceDistance, extraShipAvoidanceDistance;
    float formationPathfindRadiusMultiplier, formationPathfindRadiusAddition;
    float capsuleLookAheadTime, shipPathfindLookAheadTime;
    uint32_t avoidingForALongTimeTurns;
    TweakText familyAvoidanceBoxPriority;
  };
  struct MultiplierCapInfo {
    float caps[kMultiplierTypes];
  };

  // Sections, in storage order.
  ResourceInfo resource;
  DustCloudInfo dustCloud;
  struct { float radiusScale; } nebula;
  struct { float velocityMultiplier, turnVelocityMultiplier, recalcPathTime, pathFollowRadiusSqr, removalDelay; } formation;
  struct {
    float battleTimeOutTime, sensorsHiddenTimeOutTime, radiationTimeOutTime, chargedDustCloudTimeOutTime;
    float salvageSpawnPercentage;
    TweakText subSystemMouseEnterSound, subSystemMouseClickSound;
  } ship;
  struct { float goalInfluence, zRotationAccelerationMultiplier, flightManeuverRotationBoost, accelerationPow, glancingBounceFactor; } shipController;
  DockingInfo docking;
  struct { TweakText familyDontAvoidOnLaunch; } launching;
  struct { float paradeDefaultGrowthSpacing, rallyPointMinDistance; } parade;
  struct { float researchShipExponent; } researchData;
  struct { float retireRefundRatio, buildCancelRefundRatio, buildMaxCircleSize; } buildData;
  AvoidanceInfo avoidance;
  struct { float maxDistanceFromGoal; } orderData;
  struct { float friendlyFireRatio; } weaponFire;
  struct { float costPerMetre, minSpeedForHyperspace; } hyperSpace;
  struct { float cost; } sensorPing;
  struct {
    float zeroHealthMultiplier, lowShipsPerShipMultiplier, highShipsPerShipMultiplier;
    uint32_t highShips;
    float minModifier, maxModifier, immobilisedCaptureProgress, disableTime, startLatchCommandDistance;
  } capture;
  struct { float timeToWaitAfterLastDamageBeforeUnlatching, slowDownFactor; } repairInfo;
  struct { uint32_t minUnitCaps; } unitCapsInfo;
  struct { float paddingX, paddingY, paddingZ; } autoFormationInfo;
  EngineTrailInfo engineTrail;
  struct {
    float numberOfSecondsForDamageAssesment, heavyDamageFraction, damagedFraction, damagedFractionSubsystem;
    float criticallyDamagedFraction, battleTrackerReductionFraction, priorityDistanceBandSize, distanceBandSize;
    uint32_t attackerBandSize;
    float maxWeaponOffsetTime;
    uint32_t numberOfBlockedShotsBeforeMove;
    float shieldDamageTimeout;
  } combatInfo;
  /// Squared distances except the initial offset.
  struct { float flyingAboveLatchPointDistanceSqr, flyingToLatchPointToleranceSqr, initialOffsetFromLatchPoint, tooFarFromPointSqr; } latchInfo;
  struct {
    float minSpeedFraction, maxSpeedFraction, maxSpeedWhenCloserThanSqr, minSpeedWhenFurtherThanSqr;
    float strikeGroupSpacing;
    float mirrorAngleCos;  ///< the cosine of "mirrorAngle" (degrees)
  } strikeGroupInfo;
  struct {
    uint32_t modifierTiming, combatScanForRetaliationTargetsTiming;
    float inactiveIdleTime;
    uint32_t idleScanningForRetaliationTargetsTiming, guardScanningForRetaliationTargetsTiming;
    uint32_t moveScanningForRetaliationTargetsTiming;
  } timingInfo;
  struct { float maxFieldRadius, distanceMultiplierForSphere, mineSpacing; } mineLayingInfo;
  struct { float kamikazeDamageMultiplier, normalCollisionDamageMultiplier; } collisionInfo;
  struct {
    vector3 windStrength;
    float fadePointDistance, maxPointDistance, beamFadePercentage;
  } fxInfo;
  MultiplierCapInfo multiplierCap;
  struct { float desiredFPS, minScaleFactor, maxScaleFactor, scaleDelta, increaseDelta, decreaseDelta, renderTimeDelta; } autoLODInfo;

  /// Creates the instance and loads it from "data:scripts/tuning.lua"; false (the start-up row
  /// fails) when the file does not load or a family text is too long.
  static bool initialize();
  /// Destroys the instance; i() then gives null. Always true.
  static bool shutdown();
  /// The instance, or null.
  static ITweak* i();

  /// Reads every section from the Lua file at path. False, with the message in error, when the
  /// file does not load or a family text is 256 characters or more; missing keys are traced
  /// and take their defaults.
  bool LoadFrom(const char* path, std::string* error = nullptr);
  /// The effects' tuning by the names the start-up row "FX" asks: "FadePointDistance" and
  /// "MaxPointDistance" (count 1) and "Wind" (count 3, the wind strength) written to values;
  /// false, nothing written, for any other name or count or null values.
  bool GetValue(const char* name, float* values, int count) const;
  /// CRC-32 of every section but Avoidance, values most significant byte first.
  uint32_t GetSyncToken() const;
  /// The bytes GetSyncToken checks, in order.
  std::vector<uint8_t> SyncBytes() const;
};
