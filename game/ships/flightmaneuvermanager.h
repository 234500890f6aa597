#pragma once
// Flight manoeuvres: short scripted pieces of flying (a roll, a loop, a sharp turn) that a
// ship's controller flies point by point in the frame the ship had when the manoeuvre began.
//
// The manager reads every manoeuvre from "data:scripts\FlightManeuvers.lua" when the
// application starts and hands out ids: 100 + the manoeuvre's load position, 0 for "None".
// Ship types and attack styles name manoeuvres in their definitions and keep the ids. The
// manoeuvres are shared by every game and change only on a reload, which hands the ids out
// afresh (a controller flying an id that no longer names a manoeuvre ends it at once).
//
// A missing or broken script leaves no manoeuvres and an entry without a name is skipped, both
// with a message; the program goes on. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"

class FlightManeuver {
 public:
  /// One point of a manoeuvre; directions in the manoeuvre's frame (x right, y up, z forward
  /// of the ship at the start).
  struct FlightPoint {
    vector3 forward{0.0f, 0.0f, 1.0f};
    vector3 up{0.0f, 1.0f, 0.0f};
    /// Seconds to hold the point.
    float timeDelay = 0.0f;
    /// Fractions of the main engine's (first) and the lateral thrusters' top speeds.
    float wishForwardBackwardSpeed = 0.0f;
    float wishLeftRightSpeed = 0.0f;
    float wishUpDownSpeed = 0.0f;
    /// Radians per unit of the ship's top turn rate, about its X, Y and Z axes.
    float wishRotationXSpeed = 0.0f;
    float wishRotationYSpeed = 0.0f;
    float wishRotationZSpeed = 0.0f;
    /// Move on when the time is up without waiting to face forward and up.
    bool ignoreOrientation = false;
    float accelerationMultiplier = 1.0f;
    float rotationAccelerationMultiplier = 1.0f;
  };

  explicit FlightManeuver(std::string name) : m_name(std::move(name)) {}

  const std::string& getName() const { return m_name; }
  bool isValidIndex(uint32_t index) const { return index < m_points.size(); }
  /// The point at a valid index.
  const FlightPoint& getFlightPoint(uint32_t index) const { return m_points[index]; }
  void addFlightPoint(const FlightPoint& point) { m_points.push_back(point); }
  uint32_t getNumPoints() const { return static_cast<uint32_t>(m_points.size()); }

 private:
  std::string m_name;
  std::vector<FlightPoint> m_points;
};

class FlightManeuverManager {
 public:
  /// The id that names no manoeuvre, and the id of the first one loaded.
  static constexpr uint32_t NoManeuver = 0;
  static constexpr uint32_t FirstID = 100;
  /// The script every load reads.
  static constexpr const char* kScript = "data:scripts\\FlightManeuvers.lua";

  /// The manager, created empty on first use.
  static FlightManeuverManager* instance();
  /// The application's start-up row: the manager with the script's manoeuvres; true.
  static bool startup();
  /// Its shut-down row: every manoeuvre and the manager go; true.
  static bool shutdown();
  /// Installs the definitions' look-up of manoeuvre names.
  static bool install();

  /// Adds the manoeuvres of the script after those already loaded; false (with a message) when
  /// the script cannot be loaded.
  bool loadManeuvers();
  /// Every manoeuvre goes and the script is read again.
  bool reloadManeuvers();
  /// Every manoeuvre goes.
  void resetManeuvers();

  /// True with id set for "None" (0) and for the name of a loaded manoeuvre (the last loaded of
  /// that name); false for any other name.
  bool findManeuverID(const char* name, uint32_t& id) const;
  /// The id of name as findManeuverID; an unknown name gives 0 with a message naming it.
  uint32_t getManeuverID(const char* name) const;
  /// The manoeuvre of id, or null when id names none (0, or an id from before a reload).
  const class FlightManeuver* getManeuver(uint32_t id) const;
  uint32_t getNumManeuvers() const { return static_cast<uint32_t>(m_maneuvers.size()); }

  /// getManeuverID of the manager's instance: the look-up attack styles are given.
  static uint32_t maneuverIdOf(const char* name) { return instance()->getManeuverID(name); }

 private:
  // Elaborated: the attack styles' action type of the same name may be in scope where this is
  // included.
  std::vector<std::unique_ptr<class FlightManeuver>> m_maneuvers;
  std::map<std::string, uint32_t> m_ids;
};
