#pragma once
// The vertex and fragment program managers: the built-in ARB assembly programs of the data
// tree ("data:shaders\fp_arb\<name>.fp", "data:shaders\vp_arb\<name>.vp"), loaded when the
// renderer starts and bound by id from render states. A program file that is missing or
// does not compile leaves its id empty with a trace; selecting an empty id binds nothing.
// Main thread only, with the context current.

#include <memory>
#include <string>

struct rndTable;

/// Built-in fragment programs by id; 0 selects nothing.
enum eFragmentPrograms : unsigned int {
  eFP_None = 0,
  eFP_Ship = 1,
  eFP_ShipLightPassAdditive = 2,
  eFP_ShipBasePass = 3,
  eFP_ShipGlowPass = 4,
  eFP_Badge = 5,
  eFP_Additive = 6,
  eFP_ShipBaseWithBadgePass = 7,
  eFP_Thruster = 8,
  eFP_ThrusterLightPassAdditive = 9,
  eFP_ThrusterBasePass = 10,
  eFP_ThrusterGlowPass = 11,
  eFP_Megalith = 12,
  eFP_MegalithGlowPass = 13,
  eFP_ShadowAndLight = 14,
  eFP_Count = 15
};

/// Public vertex-program ids; eVP_ByLights picks the program for the active light count.
enum eVertexPrograms : unsigned int { eVP_None = 0, eVP_Asteroid0 = 1, eVP_Asteroid1 = 2, eVP_ByLights = 3 };

/// One fragment program: its name and OpenGL program name (0 when none).
class FragmentProgram {
 public:
  explicit FragmentProgram(std::string name) : m_name(std::move(name)) {}
  /// Reads the program file of name into text; false when it does not exist.
  bool loadProgram(const std::string& name, std::string& text) const;
  /// Makes the OpenGL program from text through the manager's table; false (traced) when it
  /// cannot be made, or is not native and requireNative is set.
  bool createProgram(const std::string& text, bool requireNative);
  const std::string& getName() const { return m_name; }
  unsigned int getGLName() const { return m_glName; }

 private:
  std::string m_name;
  unsigned int m_glName = 0;
};

/// One vertex program: its name and OpenGL program name.
class VertexProgram {
 public:
  explicit VertexProgram(std::string name) : m_name(std::move(name)) {}
  /// Reads the program file of name into text; false when it does not exist.
  bool loadProgram(const std::string& name, std::string& text) const;
  const std::string& getName() const { return m_name; }
  unsigned int getGLName() const { return m_glName; }
  void setGLName(unsigned int name) { m_glName = name; }

 private:
  std::string m_name;
  unsigned int m_glName = 0;
};

/// Selects fragment programs for render states.
class FragmentProgramManager {
 public:
  /// Makes the instance; false when it exists.
  static bool startup();
  /// Destroys the instance and every program record; false when there is none.
  static bool shutdown();
  /// Loads the built-in programs through table; false (with the advice traced) when the card
  /// has no fragment programs or any program could not be made.
  static bool initialize(rndTable* table);
  /// Binds the program of id; nothing for 0, an empty id or without an instance.
  static void setFragmentProgram(unsigned int id);
  /// The program of id, or null.
  static const FragmentProgram* getProgram(unsigned int id);
  static rndTable* getTable();
};

/// Selects vertex programs for render states.
class VertexProgramManager {
 public:
  /// The active light count that eVP_ByLights selects by, supplied by the lighting code.
  using LightCounter = int (*)();
  static void setLightCounter(LightCounter counter);

  static bool startup();
  static bool shutdown();
  /// Loads "asteroid0" and "asteroid1" when the card has vertex programs; true.
  static bool initialize(rndTable* table);
  /// Binds the program the public id selects; nothing for 0 or an empty id.
  static void setVertexProgram(unsigned int id);
  /// The program of an internal id, or null.
  static const VertexProgram* getProgram(unsigned int id);
};

/// The renderer start-up's part: the vertex manager always, the fragment manager unless the
/// option "fragment_program" is 0, both initialised with table; true.
bool programManagersStartup(rndTable* table);
/// Destroys both managers; true.
bool programManagersShutdown();
