// A ship's derived statistics: each is its type's value scaled by the ship's multiplier of the
// matching kind; and its shields, resource load, hyperspace costs and exposure states.

#include <algorithm>

#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/ships/sensorpingmanager.h"
#include "game/world/itweak.h"

namespace {

// Optional replacement for the ping companion's own radius, shared by all ships. While null,
// getPingedPrimarySensorsRange asks the companion instead.
float (*s_pingRadius)(const Ship&) = nullptr;

// What a ship without sensors still reports: a range of 0 would make it a divisor of nothing.
constexpr float kBlindRange = 0.01f;

// The type's Harvest capacity at which a collector counts as full.
constexpr float kFullFraction = 0.8f;

}  // namespace

// Passing null brings back the companion's own radius.
void Ship::setPingRadius(float (*radius)(const Ship&)) { s_pingRadius = radius; }

float Ship::getMaxHealth() const { return m_shipStatic->m_maxHealth * getMultiplier(MT_MaxHealth); }
float Ship::getHealthRegenMultiplier() const { return getMultiplier(MT_HealthRegenerationRate); }
float Ship::getBuildSpeedMultiplier() const { return getMultiplier(MT_BuildSpeed); }

float Ship::getThrusterMaxSpeed() const {
  return getMultiplier(MT_MaxSpeed) * (m_shipStatic->m_thrusterMaxSpeed * getMultiplier(MT_Speed));
}
float Ship::getMainEngineMaxSpeed() const {
  return getMultiplier(MT_MaxSpeed) * (m_shipStatic->m_mainEngineMaxSpeed * getMultiplier(MT_Speed));
}
float Ship::getRotationMaxSpeed() const {
  return getMultiplier(MT_MaxSpeed) * (m_shipStatic->m_rotationMaxSpeed * getMultiplier(MT_Speed));
}
float Ship::getThrusterAccel() const {
  return getMultiplier(MT_Speed) * (m_shipStatic->m_thrusterMaxSpeed / m_shipStatic->m_thrusterAccelTime);
}
float Ship::getMainEngineAccel() const {
  return getMultiplier(MT_Speed) * (m_shipStatic->m_mainEngineMaxSpeed / m_shipStatic->m_mainEngineAccelTime);
}
float Ship::getRotationAccel() const {
  return getMultiplier(MT_Speed) * (m_shipStatic->m_rotationMaxSpeed / m_shipStatic->m_rotationAccelTime);
}
// Braking divides the same top speed by its own time, so a type can stop faster than it starts:
// speed 100 with a brake time of 2 gives 50, against 25 for an acceleration time of 4.
float Ship::getThrusterBrake() const {
  return getMultiplier(MT_Speed) * (m_shipStatic->m_thrusterMaxSpeed / m_shipStatic->m_thrusterBrakeTime);
}
float Ship::getMainEngineBrake() const {
  return getMultiplier(MT_Speed) * (m_shipStatic->m_mainEngineMaxSpeed / m_shipStatic->m_mainEngineBrakeTime);
}
float Ship::getRotationBrake() const {
  return getMultiplier(MT_Speed) * (m_shipStatic->m_rotationMaxSpeed / m_shipStatic->m_rotationBrakeTime);
}

// The same product that ShipSteering::getMainEngineUsage divides the wished speed by, so a ship
// wishing for exactly this speed shows full engine usage.
float Ship::getMaxSpeedWithFormation() const {
  return ITweak::i()->formation.velocityMultiplier * getMultiplier(MT_MaxSpeed) * getMultiplier(MT_Speed) *
         m_shipStatic->m_mainEngineMaxSpeed;
}

// The three angle getters return the type's fields as stored: no cosine is taken here and no
// multiplier applies.
float Ship::getCosAccelerationAngle() const { return m_shipStatic->m_accelerationAngle; }
float Ship::getCosMirrorAngle() const { return m_shipStatic->m_mirrorAngle; }
float Ship::getCosSpecialTurnAngle() const { return m_shipStatic->m_secondaryTurnAngle; }

// With the Sensors ability off the multiplier is bypassed too, so no bonus can widen the blind
// range. The primary and secondary ranges follow the same rule.
float Ship::getVisualRange() const {
  return isCurrentlyAble(AB_Sensors) ? m_shipStatic->m_visualRange * getMultiplier(MT_VisualRange) : kBlindRange;
}
float Ship::getPrimarySensorsRange() const {
  return isCurrentlyAble(AB_Sensors) ? m_shipStatic->m_prmSensorRange * getMultiplier(MT_PrimarySensorsRange)
                                     : kBlindRange;
}
float Ship::getSecondarySensorsRange() const {
  return isCurrentlyAble(AB_Sensors) ? m_shipStatic->m_secSensorRange * getMultiplier(MT_SecondarySensorsRange)
                                     : kBlindRange;
}

// An active ping can only widen the range: with a primary range of 5000, a ping radius of 8000
// gives 8000 and one of 3000 still gives 5000.
float Ship::getPingedPrimarySensorsRange() const {
  const float primary = getPrimarySensorsRange();
  const ShipCompanion* ping = getCompanion(ShipCompanionKind::SensorPingManager);
  // The ability is tested again because getPrimarySensorsRange has already fallen to the blind
  // range by then; without the test a ship with disabled sensors would still see as far as its
  // ping.
  if (isCurrentlyAble(AB_Sensors) && ping != nullptr && ping->isActive()) {
    const auto* manager = dynamic_cast<const SensorPingManager*>(ping);
    // The installed function wins over the companion. With neither, the radius is 0 and the
    // maximum below falls back to the primary range.
    const float radius = s_pingRadius != nullptr ? s_pingRadius(*this) : manager != nullptr ? manager->getPingRadius() : 0.0f;
    return std::max(primary, radius);
  }
  return primary;
}

float Ship::getMaxSensorRange() const { return std::max(getPingedPrimarySensorsRange(), getSecondarySensorsRange()); }

float Ship::getCloakDetectionLevel() const {
  return m_shipStatic->m_baseCloakDetectionLevel * getMultiplier(MT_CloakDetection);
}

// The cast drops the fraction: a capacity of 301 with a multiplier of 1.5 gives 451. A type
// without the resource command holds 0.
int32_t Ship::getResourceCapacity() const {
  const auto* harvest = commandData<ResourceCommandStaticInfo>(COMMAND_Resource);
  if (harvest == nullptr) return 0;
  return static_cast<int32_t>(static_cast<float>(harvest->m_capacity) * getMultiplier(MT_ResourceCapacity));
}
float Ship::getResourceCollectionRate() const {
  const auto* harvest = commandData<ResourceCommandStaticInfo>(COMMAND_Resource);
  return harvest != nullptr ? harvest->m_collectionRate * getMultiplier(MT_ResourceCollectionRate) : 0.0f;
}
// Comes from the hold data, not from the resource command as the collection rate does, so a type
// may have one rate without the other.
float Ship::getResourceDropOffRate() const {
  const ShipHoldStatic* hold = m_shipStatic->m_config.shipHoldStatic.get();
  return hold != nullptr ? hold->m_resourceDropOffRate * getMultiplier(MT_ResourceDropOffRate) : 0.0f;
}
float Ship::getSensorPingCost() const { return ITweak::i()->sensorPing.cost; }

// ---- shields ----------------------------------------------------------------------------------

float Ship::getMaxShield(ShieldType t) const { return m_shipStatic->getShieldMax(t) * getMultiplier(MT_MaxShield); }

void Ship::takeDamageToShield(ShieldType t, float amount) {
  const int32_t i = Index(t);
  // A negative amount refills the shield, up to the maximum. Damage beyond what is left is
  // dropped, not handed back: 50 against a shield of 30 leaves 0 and the caller learns nothing of
  // the other 20.
  m_shields[i] -= amount;
  // Restarted by every call, even one with amount 0 or on an empty shield.
  m_shieldDamageTimers[i] = ITweak::i()->combatInfo.shieldDamageTimeout;
  const float max = getMaxShield(t);
  if (m_shields[i] >= max)
    m_shields[i] = max;
  else if (m_shields[i] < 0.0f)
    m_shields[i] = 0.0f;
}

// ---- resources ----------------------------------------------------------------------------------

void Ship::crossFullThreshold(RU before, RU after, bool on) {
  const auto* harvest = commandData<ResourceCommandStaticInfo>(COMMAND_Resource);
  if (harvest == nullptr) return;
  // The type's own capacity, not the multiplied one.
  const float threshold = kFullFraction * static_cast<float>(harvest->m_capacity);
  // The test is strict and in whole units: with a type capacity of 100 the threshold is 80, so 80
  // is not yet full and 81 is, even for a ship whose multiplier doubles its capacity.
  const bool wasAbove = static_cast<float>(before.whole()) > threshold;
  const bool isAbove = static_cast<float>(after.whole()) > threshold;
  // Only a crossing is reported: 70 to 85 reports, 85 to 95 does not. The caller supplies the
  // direction through on.
  if (wasAbove != isAbove) shipsUpCalls().effect(*this, Effect::FullResources, on);
}

void Ship::increaseResources(RU amount, PlayerResourceType kind) {
  const RU after = m_resources + amount;
  // Runs before the new load is stored, so an effect handler that reads the ship still finds the
  // old amount.
  crossFullThreshold(m_resources, after, true);
  m_resources = after;
  m_lastResourceTypeCollected = kind;
}

void Ship::decreaseResources(RU amount) {
  const RU after = m_resources - amount;
  crossFullThreshold(m_resources, after, false);
  m_resources = after;
}

// ---- hyperspace ---------------------------------------------------------------------------------

float Ship::getHyperspaceCost(float distance) const {
  const auto* jump = commandData<HyperSpaceCommandStaticInfo>(COMMAND_Hyperspace);
  if (jump == nullptr) return 0.0f;
  // The multiplier goes in before the limits, so it cannot push a cost outside them: 10000 at 0.01
  // per metre with factor 2 and multiplier 1 is 200, which a maximum of 150 cuts to 150.
  float cost = distance * ITweak::i()->hyperSpace.costPerMetre * jump->m_costFactor * getMultiplier(MT_HyperspaceCost);
  cost = std::min(cost, jump->m_maxCost);
  // The minimum is applied last: a minimum above the maximum is what every jump costs.
  return std::max(cost, jump->m_minCost);
}

float Ship::getHyperspaceRecoveryTime() const {
  const auto* jump = commandData<HyperSpaceCommandStaticInfo>(COMMAND_Hyperspace);
  return jump != nullptr ? jump->m_recoveryTime * getMultiplier(MT_HyperspaceRecoveryTime) : 0.0f;
}
float Ship::getHyperspaceTransitTime() const {
  const auto* jump = commandData<HyperSpaceCommandStaticInfo>(COMMAND_Hyperspace);
  return jump != nullptr ? jump->m_transitTime * getMultiplier(MT_HyperspaceTime) : 0.0f;
}
// Gate travel has its own base time but shares MT_HyperspaceTime with the ship's own jumps.
float Ship::getGateTransitTime() const {
  const auto* gate = commandData<HyperSpaceViaGateCommandStaticInfo>(COMMAND_HyperspaceViaGate);
  return gate != nullptr ? gate->m_transitTime * getMultiplier(MT_HyperspaceTime) : 0.0f;
}

void Ship::takeDamageFromGateAbort() {
  const auto* gate = commandData<HyperSpaceViaGateCommandStaticInfo>(COMMAND_HyperspaceViaGate);
  if (gate == nullptr) return;
  // The share is of maximum health, not of what is left: a fraction of 0.25 at multiplier 1 costs
  // a ship of 2000 maximum health 500, however damaged it is. The null WeaponFire says that no
  // shot caused it.
  takeDamage(gate->m_abortDamageFraction * getMultiplier(MT_HyperspaceAbortDamage) * getMaxHealth(),
             static_cast<WeaponFire*>(nullptr));
}

// ---- exposure and the rest ---------------------------------------------------------------------

void Ship::setInRadiation() {
  // A time of exactly 0 means not exposed. Only the first call of an exposure starts the effect;
  // later ones just renew the time, so the effect can start again only after the time is back at
  // 0.
  if (m_radiationTime == 0.0f) shipsUpCalls().effect(*this, Effect::Radiation, true);
  m_radiationTime = ITweak::i()->ship.radiationTimeOutTime;
}

// Works like setInRadiation, with its own timer and effect.
void Ship::setInChargedDustCloud() {
  if (m_inChargedDustCloudTime == 0.0f) shipsUpCalls().effect(*this, Effect::ChargedDustCloud, true);
  m_inChargedDustCloudTime = ITweak::i()->ship.chargedDustCloudTimeOutTime;
}

void Ship::setSensorsHidden() { m_sensorsHiddenTime = ITweak::i()->ship.sensorsHiddenTimeOutTime; }

void Ship::upgradeHealth(float factor) {
  // Scales current health only. If the maximum grows by the same factor the damaged share is kept:
  // 600 of 1000 with factor 1.5 becomes 900 of 1500.
  forceCurrentHealthTo(getCurrentHealth() * factor);
  // The subsystems on the hardpoints join here with the hardpoints.
}
