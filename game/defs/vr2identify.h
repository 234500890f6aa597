#pragma once
// Identity tables: every ship-type name (ships and subsystems) and every research name gets a
// 32-bit id that is a pure function of the name (the same on every machine and in every run),
// and each id maps back to its name (stored upper-cased) and, for ship types, to the type's
// static data once it exists.
//
// Main thread only. The registry lives from its start-up row "Vr2Identify" to its shut-down and
// only ever grows. An id the program itself made that names nothing is a broken invariant
// (fatal); an id from outside (a save, an order, a peer) is looked up with the Find operations,
// which answer null instead.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SobStatic;

class Vr2Identify {
 public:
  /// The id of name: its bytes up to the first NUL, ASCII letters upper-cased, h = h * 31 + byte
  /// (a signed byte) in wrapping 32-bit arithmetic from 0; 0 becomes 1. An empty name gives 0.
  static uint32_t Hash(const char* name);

  /// Creates the registry with empty tables; true.
  static bool Initialize();
  /// Destroys the registry (not the statics); true.
  static bool Shutdown();
  /// The registry, or null outside its start-up and shut-down.
  static Vr2Identify* Instance();

  /// The id of a ship-type name, registering the name (without static) when it is new; 0 for an
  /// empty name, which registers nothing.
  static uint32_t GetSobStaticId(const std::string& name);
  /// The same over the research names.
  static uint32_t GetResearchId(const std::string& name);

  /// Registers the static of type name and returns its id. When the id is held by a name that
  /// differs without regard to case, nothing changes, 0 is returned and error receives
  /// "Vr2Identify: Error: Sob name (<name>) collides with (<registered name>).".
  uint32_t CreateSobEntry(const char* name, SobStatic* sobStatic, std::string* error);
  /// Clears the static of id when it is s (a static being destroyed).
  void ForgetStatic(uint32_t id, const SobStatic* s);

  /// The static of a program id (null while only the name is known); fatal for an unknown id.
  static SobStatic* GetStatic(uint32_t id);
  /// The upper-cased name of a program id; fatal for an unknown id.
  static const std::string& GetSobStaticName(uint32_t id);
  /// The upper-cased research name of a program id; fatal for an unknown id.
  static const std::string& GetResearchName(uint32_t id);

  /// For ids from outside: false for an unknown id, else true with the static (maybe null).
  static bool FindStatic(uint32_t id, SobStatic** out);
  /// For ids from outside: the name, or null for an unknown id.
  static const std::string* FindSobStaticName(uint32_t id);
  static const std::string* FindResearchName(uint32_t id);

  /// Appends every registered id in ascending order (ids is not cleared).
  static void GetSobStaticIds(std::vector<uint32_t>& ids);
  static void GetResearchIds(std::vector<uint32_t>& ids);

 private:
  struct Entry {
    std::string name;
    SobStatic* sobStatic = nullptr;  ///< not owned
  };
  std::map<uint32_t, Entry> m_sobStatics;
  std::map<uint32_t, std::string> m_research;
};

