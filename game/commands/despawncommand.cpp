/*
 * Takes a squadron off the map and puts it back at a given place and orientation, as a state
 * machine stepped by update. Leaving hands the squadron to the hyperspace manager and Away waits;
 * exitHyperspace or dropOutOfHyperspace moves on to Returning, where the squadron is placed, and
 * ExitEffect runs until the effect's progress reaches 1. update returns true while the command
 * goes on and false once it is finished. spawn and setOrientation leave their values for the
 * update that handles Returning, so both must come before it.
 */
#include "game/commands/despawncommand.h"

#include "app/savegame/savegamedata.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/world/physics/coordsys.h"

namespace {

SaveObject* constructDeSpawn(SaveGameData* data) { return new DeSpawnCommand(data); }

// Progress that ends the exit effect at once.
constexpr float kDespawnSkipEffect = 10000.0f;

}  // namespace

const SaveData DeSpawnCommand::kSaveRows[6] = {
    VR2_SAVE_ROW(DeSpawnCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DeSpawnCommand, m_destination, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DeSpawnCommand, m_useHyperspaceEffects, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DeSpawnCommand, m_forward, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DeSpawnCommand, m_up, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DeSpawnCommand, m_repositionForCollision, 1, 1, SK_Records, SDF_Deterministic),
};

bool DeSpawnCommand::install() { return SaveObjectRegistryInstall("DeSpawnCommand", &constructDeSpawn); }

DeSpawnCommand::DeSpawnCommand(Squadron* squadron, CommandOrigin origin) : HyperSpaceBaseCommand(squadron, origin) {
  // The squadron comes back facing as it does now unless setOrientation says otherwise; without a
  // formation the default axes stay, heading along z and up along y.
  if (const Formation* formation = squadron != nullptr ? squadron->getMainFormation() : nullptr) {
    m_forward = formation->getHeading();
    m_up = formation->getUp();
  }
}

DeSpawnCommand::DeSpawnCommand(SaveGameData* data) : HyperSpaceBaseCommand(data) {}

bool DeSpawnCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "DeSpawnCommand", kSaveRows, 6) && HyperSpaceBaseCommand::save(data, type);
}

bool DeSpawnCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "DeSpawnCommand", kSaveRows, 6)) return false;
  SaveNormaliseBool(m_useHyperspaceEffects);
  SaveNormaliseBool(m_repositionForCollision);
  // update would treat an unknown number as finished and drop the command without a word, so the
  // load fails here instead.
  if (m_State < Leaving || m_State > Done)
    return data->fail("the chunk DeSpawnCommand holds the unknown state %d", m_State);
  return HyperSpaceBaseCommand::restore(data);
}

bool DeSpawnCommand::update(float dt) {
  Squadron* squadron = m_pSquadron;
  switch (m_State) {
    case Leaving:
      // Not ready to leave yet: the state stays Leaving and the next update asks again.
      if (!ableToEnterHyperspace()) return true;
      squadron->FormFormations(1);
      // Nothing may steer the squadron once it is back where it is spawned: a goal it kept
      // (a new formation's first one plans its path afresh every few seconds) would fly it
      // round whatever stands near its return point.
      squadron->stopFormations();
      if (HyperspaceManager* manager = HyperspaceManager::instance()) manager->hyperspaceOffMap(squadron);
      m_State = Away;
      return true;
    case Away:
      return true;
    case Returning: {
      // Done before the formation is moved, so the ships are set down at the adjusted place, which
      // also replaces the stored destination.
      if (m_repositionForCollision) m_destination = freePlaceNear(m_destination);
      if (Formation* formation = squadron->getMainFormation()) {
        formation->setPosition(m_destination);
        matrix3 orientation;
        physCreateCoordSysFromHeadingAndUp(orientation, m_forward, m_up);
        formation->setCoordSys(orientation);
        formation->setShipsToInitialPositions();
      }
      // Without effects the squadron is already in place, so the command ends in this same update.
      if (!m_useHyperspaceEffects) {
        m_State = Done;
        return false;
      }
      HyperspaceManager::playHyperspaceEffectsFor(squadron, false);
      m_State = ExitEffect;
      return true;
    }
    case ExitEffect:
      if (!m_useHyperspaceEffects) return false;
      squadron->updateHyperspace(dt);
      return squadron->getHyperspaceProgress() < 1.0f;
    default:
      return false;
  }
}

void DeSpawnCommand::jumpEffectToEnd() {
  if (m_State == ExitEffect) {
    // A step this large takes the progress past its end; Done then makes the next update return
    // false.
    m_pSquadron->updateHyperspace(kDespawnSkipEffect);
    m_State = Done;
  }
  HyperSpaceBaseCommand::jumpEffectToEnd();
}

void DeSpawnCommand::spawn(const vector3& point, bool useEffects, bool reposition) {
  m_repositionForCollision = reposition;
  if (HyperspaceManager* manager = HyperspaceManager::instance()) manager->hyperspaceOnMap(m_pSquadron);
  m_destination = point;
  m_useHyperspaceEffects = useEffects;
}

void DeSpawnCommand::setOrientation(const vector3& forward, const vector3& up) {
  m_forward = forward;
  m_up = up;
}
