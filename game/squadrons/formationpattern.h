#pragma once
// Formation patterns: the shapes formations fly. A pattern is an ordered list of slots
// (position, heading, up in the formation's own frame, positions in units of the ship type's
// formation spacing), read from the script "data:scripts\formations\<name>.lua", which calls
// formationSlot(position, heading, up) once per slot.
//
// FormationPatternManager loads a pattern the first time its name is asked for and keeps it
// until shut-down; every formation using that name shares it. Names match exactly (case
// counts). Main thread only. A pattern file that is missing, fails to run or declares no slot
// is a data error: the lookup answers null (with a trace line naming the file for the last two)
// and the formation or load that asked for it fails.

#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"

class FormationPattern {
 public:
  struct FormationSlot {
    vector3 position;  ///< as declared, in units of the formation spacing
    vector3 heading;   ///< unit length
    vector3 up;        ///< unit length
  };

  explicit FormationPattern(std::string name) : m_name(std::move(name)) {}

  const std::string& getName() const { return m_name; }
  /// The slots in declaration order.
  const std::vector<FormationSlot>& getSlots() const { return m_slots; }
  /// Appends a slot; heading and up are normalised (a zero vector becomes (0, 0, 1)).
  void addSlot(const vector3& position, const vector3& heading, const vector3& up);

 private:
  std::string m_name;
  std::vector<FormationSlot> m_slots;
};

class FormationPatternManager {
 public:
  /// The manager, created on first use.
  static FormationPatternManager* getInstance();

  /// The loaded pattern named name, else loadPattern(name).
  FormationPattern* getPattern(const std::string& name);
  /// Loads and keeps the pattern of "data:scripts\formations\<name>.lua"; null when the file
  /// is missing, does not run or declares no slot.
  FormationPattern* loadPattern(const std::string& name);
  /// Frees every pattern; formations must not use theirs afterwards.
  void resetPatterns();
  /// The number of loaded patterns.
  std::size_t getNumPatterns() const { return m_patterns.size(); }

 private:
  std::vector<std::unique_ptr<FormationPattern>> m_patterns;
};

/// The application row "formationPatternManager": creates the manager; true when it exists.
bool formationPatternManagerStartup();
/// Frees every pattern and the manager; true.
bool formationPatternManagerShutdown();
