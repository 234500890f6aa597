/*
 * Turns the script's table flightManeuvers into FlightManeuver objects and serves them by id.
 * loadManeuvers walks the entries and readPoint fills each point from the table pushed last, so
 * every push needs its pop on each way out. The list and the name map grow together, which ties an
 * id to a list position. install gives the definitions a look-up that goes through the one shared
 * manager.
 */
#include "game/ships/flightmaneuvermanager.h"

#include <cstdio>

#include "core/debug.h"
#include "game/defs/upcalls.h"
#include "lua/luaconfig.h"

namespace {

// Degrees of the script's turn rates to the radians kept.
constexpr float kManeuverDegreesToRadians = 0.017453292f;

// Owns the manager. A call to instance() after shutdown makes a new, empty one.
std::unique_ptr<FlightManeuverManager> s_instance;

// Two vectors take 24 bytes, seven floats 28, the bool with its padding 4 and the two multipliers
// 8, which makes 64.
static_assert(sizeof(FlightManeuver::FlightPoint) == 64, "a flight point is the record of 64 bytes");

// A point key the entry leaves out keeps the point's default, with a trace naming the
// manoeuvre: a script gives every key, so a missing one is most likely a slip.
void missingKey(const std::string& maneuver, const char* key) {
  dbTracef("FlightManeuvers.lua: a point of the manoeuvre %s has no %s; the default is used", maneuver.c_str(), key);
}

void readVector(LuaConfig& config, const std::string& maneuver, const char* key, vector3& value) {
  float xyz[3];
  // All three numbers must be there; a shorter array leaves the default whole instead of changing
  // part of it.
  if (config.GetFloatArray(key, xyz, 3) == 3) {
    value = vector3(xyz[0], xyz[1], xyz[2]);
  } else {
    missingKey(maneuver, key);
  }
}

void readFloat(LuaConfig& config, const std::string& maneuver, const char* key, float& value) {
  if (!config.GetFloat(key, value)) missingKey(maneuver, key);
}

// The point table that is current.
FlightManeuver::FlightPoint readPoint(LuaConfig& config, const std::string& maneuver) {
  FlightManeuver::FlightPoint p;
  readVector(config, maneuver, "forward", p.forward);
  readVector(config, maneuver, "up", p.up);
  readFloat(config, maneuver, "timeDelay", p.timeDelay);
  readFloat(config, maneuver, "wishForwardBackwardSpeed", p.wishForwardBackwardSpeed);
  readFloat(config, maneuver, "wishLeftRightSpeed", p.wishLeftRightSpeed);
  readFloat(config, maneuver, "wishUpDownSpeed", p.wishUpDownSpeed);
  readFloat(config, maneuver, "wishRotationXSpeed", p.wishRotationXSpeed);
  readFloat(config, maneuver, "wishRotationYSpeed", p.wishRotationYSpeed);
  readFloat(config, maneuver, "wishRotationZSpeed", p.wishRotationZSpeed);
  if (!config.GetBool("ignoreOrientation", p.ignoreOrientation)) missingKey(maneuver, "ignoreOrientation");
  readFloat(config, maneuver, "accelerationMultiplier", p.accelerationMultiplier);
  readFloat(config, maneuver, "rotationAccelerationMultiplier", p.rotationAccelerationMultiplier);
  // The script gives degrees, so 90 becomes about 1.5708. Converting after the reads does no harm
  // to a missing key, whose default is 0.
  p.wishRotationXSpeed *= kManeuverDegreesToRadians;
  p.wishRotationYSpeed *= kManeuverDegreesToRadians;
  p.wishRotationZSpeed *= kManeuverDegreesToRadians;
  return p;
}

// An unknown name leaves id untouched, and a null id just asks whether the name exists.
bool lookUpForDefinitions(const char* name, int32_t* id) {
  uint32_t found = 0;
  if (!FlightManeuverManager::instance()->findManeuverID(name, found)) return false;
  if (id != nullptr) *id = static_cast<int32_t>(found);
  return true;
}

}  // namespace

FlightManeuverManager* FlightManeuverManager::instance() {
  if (s_instance == nullptr) s_instance = std::make_unique<FlightManeuverManager>();
  return s_instance.get();
}

bool FlightManeuverManager::startup() {
  FlightManeuverManager* manager = instance();
  if (manager == nullptr) return false;
  // The result is dropped on purpose of the return value below: start-up succeeds even when the
  // script fails to load.
  manager->loadManeuvers();
  return true;
}

bool FlightManeuverManager::shutdown() {
  if (s_instance != nullptr) s_instance->resetManeuvers();
  s_instance.reset();
  return true;
}

bool FlightManeuverManager::install() {
  // Changes one entry in a copy of the current table, so hooks set there earlier survive.
  DefsUpCalls defs = defsUpCalls();
  defs.maneuverId = &lookUpForDefinitions;
  setDefsUpCalls(defs);
  return true;
}

bool FlightManeuverManager::loadManeuvers() {
  LuaConfig config("");
  if (!config.LoadFile(kScript)) {
    dbTracef("Cannot load scripts\\FlightManeuvers.lua!");
    return false;
  }
  config.PushGlobalTable();
  if (config.GetType("flightManeuvers") != LuaConfig::LT_TABLE) {
    dbTracef("Cannot load scripts\\FlightManeuvers.lua!");
    config.PopTable();
    return false;
  }
  config.PushTable("flightManeuvers");
  // Entries are looked up under the keys "0" to count - 1, so the script must number them from 0
  // without gaps.
  const int count = config.CountEntry();
  for (int j = 0; j < count; ++j) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", j);
    std::string name;
    if (config.GetType(key) != LuaConfig::LT_TABLE) {
      dbTracef("Error in scripts\\FlightManeuvers.lua! Maneuver Entry %d", j);
      continue;
    }
    config.PushTable(key);
    if (!config.GetString("name", name)) {
      dbTracef("Error in scripts\\FlightManeuvers.lua! Maneuver Entry %d", j);
      config.PopTable();
      continue;
    }
    auto maneuver = std::make_unique<FlightManeuver>(name);
    // A manoeuvre without a points table is still kept and gets an id; it just has no points.
    if (config.GetType("points") == LuaConfig::LT_TABLE) {
      config.PushTable("points");
      LuaConfig::Iterator it;
      while (config.NextEntry(it)) {
        // Skips before the push, so the table stack stays balanced.
        if (it.type != LuaConfig::LT_TABLE) continue;
        config.PushTable(it.key.c_str());
        maneuver->addFlightPoint(readPoint(config, name));
        config.PopTable();
      }
      config.PopTable();
    }
    config.PopTable();
    // The id must be taken before the push_back below, while the size is still the new position.
    // Skipped entries use up no id: if entry 1 of 0 to 2 is broken, entry 2 gets 101. A repeated
    // name moves to the newer id, while the older manoeuvre stays reachable by its own.
    m_ids[name] = FirstID + static_cast<uint32_t>(m_maneuvers.size());
    m_maneuvers.push_back(std::move(maneuver));
  }
  config.PopTable();
  config.PopTable();
  return true;
}

bool FlightManeuverManager::reloadManeuvers() {
  // Emptying first makes the ids start at 100 again. If the load then fails, the manager stays
  // empty.
  resetManeuvers();
  return loadManeuvers();
}

void FlightManeuverManager::resetManeuvers() {
  // Destroys the manoeuvres, so pointers handed out by getManeuver end here.
  m_maneuvers.clear();
  m_ids.clear();
}

bool FlightManeuverManager::findManeuverID(const char* name, uint32_t& id) const {
  if (name == nullptr) return false;
  const std::string text(name);
  // Tested before the map, so a scripted manoeuvre called "None" cannot be reached by name. Names
  // match with their exact case.
  if (text == "None") {
    id = NoManeuver;
    return true;
  }
  const auto found = m_ids.find(text);
  if (found == m_ids.end()) return false;
  id = found->second;
  return true;
}

uint32_t FlightManeuverManager::getManeuverID(const char* name) const {
  uint32_t id = NoManeuver;
  if (!findManeuverID(name, id)) dbTracef("%s", maneuverNotFoundMessage(name).c_str());
  return id;
}

const FlightManeuver* FlightManeuverManager::getManeuver(uint32_t id) const {
  // With three manoeuvres loaded, ids 100 to 102 give positions 0 to 2, while 99 and 103 give
  // null.
  if (id < FirstID || id - FirstID >= m_maneuvers.size()) return nullptr;
  return m_maneuvers[id - FirstID].get();
}
