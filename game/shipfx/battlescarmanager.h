#pragma once
// BattleScarManager: the burn and impact marks weapon hits leave on hulls. The manager owns
// the scar types (loaded on first use from Lua files in "Data:Art/BattleScar"), every scar
// object of the game (in a table, named by Handle), the decal pool that holds their triangles,
// the hit path that turns a weapon hit into scars under the health and triangle caps, the
// repair path that removes scars as a ship heals, the drawing pass, and the scar chunk of a
// save. It knows no ships: each scarred object keeps one list of handles per joint and one
// BattleScarStats (RenderModelScars) and passes them in.
//
// Scars are visual only. Their random choices draw on the game's last random stream, which no
// synchronisation check reads, and the manager is left out of deterministic saves.
//
// Failures: a type file that is missing, fails to run or lacks what its kind needs makes the
// type unavailable (traced once; every hit naming it does nothing). A damaged scar chunk fails
// the load with a message; a scar object or decal that cannot be read is skipped with a
// warning of id kWarningId; a saved list entry that names no restored object is dropped.
// Stale handles make every operation do nothing. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"

class BattleScarStats;
class Camera;
class DecalManager;
class DecalRefMesh;
class RandomStream;
class SaveGameData;

/// The player's switch for new battle scars (true until the profile's options say otherwise).
class BattleScarOption {
 public:
  static bool GetEnable();
  static void SetEnable(bool on);
};

class BattleScarManager : public Saveable {
 public:
  class Type;
  class Object;

  /// The warning id of every scar warning: the characters B S C R.
  static constexpr unsigned long kWarningId = 1112752978;
  /// Bytes of a handle record's storage, room for the largest kind of scar object.
  static constexpr std::size_t kObjectStorage = 350;

  /// A handle record: where the object's handle sits in the objects table, its serial (-1 once
  /// destroyed), the free list's link, then the object built in place.
  struct HandleRecord {
    int index = 0;
    int serial = -1;
    HandleRecord* next = nullptr;
    alignas(std::max_align_t) unsigned char storage[kObjectStorage];
  };

  /// Names a scar object while the record's serial equals its own.
  struct Handle {
    HandleRecord* record = nullptr;
    int serial = -1;
    bool operator==(const Handle&) const = default;
  };
  using HandleList = std::vector<Handle>;

  /// One weapon hit, in world space.
  struct DamageInfo {
    vector3 position;
    vector3 direction;
    vector3 normal;
    float damage = 0.0f;
  };

  /// One decal reference mesh a hit may cut, the list of the joint that carries it and the
  /// joint's world transform.
  struct DamageTarget {
    const DecalRefMesh* mesh = nullptr;
    HandleList* list = nullptr;
    matrix4 transform;
  };

  /// What a hit came to; callers preset Nothing.
  enum DamageResult : int { Scarred = 0, DroppedByChance = 1, HealthCap = 2, TriangleCap = 3, Nothing = 4 };

  // ---- life cycle (the game module row "BattleScar") -------------------------------------------
  /// Creates the manager and applies the cap options; true.
  static bool startup();
  /// Destroys the manager; true.
  static bool shutdown();
  /// The manager's save; true without a manager.
  static bool saveSingleton(SaveGameData* data, SaveType type);
  /// Creates the manager when there is none, applies the cap options and restores it.
  static bool restoreSingleton(SaveGameData* data);
  /// The manager, or null outside a game.
  static BattleScarManager* instance();
  /// The two process-wide caps ("battleScar_noHealthCap", "battleScar_noTriCap" clear them).
  static bool healthCapOn();
  static bool triangleCapOn();
  static void setCaps(bool healthCap, bool triangleCap);

  BattleScarManager();
  ~BattleScarManager() override;
  /// Names this manager among every manager of the run (handles of another one are not its).
  unsigned id() const { return m_id; }
  BattleScarManager(const BattleScarManager&) = delete;
  BattleScarManager& operator=(const BattleScarManager&) = delete;

  // ---- types ---------------------------------------------------------------------------------
  /// The type of that name (without regard to case), loading it on first use; null when its
  /// file is missing or invalid (remembered: the file is not read again).
  Type* typeGet(const char* name);
  /// Loads the type unless the name is known already (then the known answer).
  Type* typeLoad(const char* name);
  /// Reloads every type's textures.
  void reloadTextures();
  const std::string& getFolder() const;
  /// Points the type files and textures elsewhere (the tools and tests).
  void setFolder(const std::string& folder);
  float getDetail() const;
  void enableRender(bool on);
  bool isRenderEnabled() const;
  bool isNewScarEnabled() const;
  void setClipPlane0(bool on);
  /// The decal pool; null when drawing was off at construction.
  DecalManager* getDecalManager();
  /// The last random stream (a private stream outside a game).
  RandomStream& random();

  // ---- objects -------------------------------------------------------------------------------
  /// A new object of the type; recycles the records of destroyed objects.
  Handle objectCreate(Type* type);
  /// Destroys the object; the last object of the table takes its place. Nothing for a stale
  /// handle.
  void objectDestroy(Handle handle);
  float objectGetBirthTime(Handle handle) const;
  int objectGetNumTriangles(Handle handle) const;
  float objectGetDamage(Handle handle) const;
  /// Every live object, in table order.
  const HandleList& objects() const;

  // ---- one joint's list of handles -----------------------------------------------------------
  void setTransform(HandleList& list, const matrix4& transform);
  /// Queues each object for this frame's drawing with alpha.
  void addToRender(HandleList& list, float alpha);
  /// Destroys the effects of each object's decals.
  void removeFX(HandleList& list);
  /// Removes the handles that no longer resolve, keeping the order of the others.
  void validate(HandleList& list);
  /// After a load: rebuilds the decal meshes; decals that cannot be rebuilt go, and objects
  /// left without decals are destroyed.
  void postRestore(HandleList& list);
  /// "hList", the count and each object's table index; handles that no longer resolve are
  /// left out with a warning.
  bool save(SaveGameData* data, const HandleList& list);
  /// Reads such a list; entries naming no object of the table are dropped.
  bool restore(SaveGameData* data, HandleList& list);

  // ---- hits, repair, drawing -----------------------------------------------------------------
  /// A weapon hit on the targets of one object (see the admission test of Type); result keeps
  /// the caller's value when the type is unavailable.
  void onWeaponHit(const char* typeName, const DamageInfo& hit, float time, uint64_t sourceId, int triangleCap,
                   float maxHealth, float currentHealth, BattleScarStats& stats, std::vector<DamageTarget>& targets,
                   DamageResult& result);
  /// Whether healing to lost health should remove scars.
  bool needRepair(float lost, const BattleScarStats& stats) const;
  /// Removes scars older than 5 seconds, list by list, while their damage exceeds lost.
  void onRepair(float lost, float time, BattleScarStats& stats, std::vector<HandleList>& lists);
  /// Draws the queued objects and hides the effects of the others.
  void render(const Camera* camera);

  // ---- Saveable ------------------------------------------------------------------------------
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "BattleScarManager"; }
  bool isDeterministic() override { return false; }

  struct Data;

 private:
  static bool saveData(void* field, SaveGameData* data, SaveType type);
  static bool restoreData(void* field, SaveGameData* data);

  std::unique_ptr<Data> m_pimpl;
  unsigned m_id;
};

namespace BattleScarInternal {
/// The object a handle names, or null when it is stale.
BattleScarManager::Object* handleToObjPtr(const BattleScarManager::Handle& handle);
BattleScarManager::Object* handleToObjPtr(const BattleScarManager::Handle& handle, BattleScarManager::HandleRecord*& record);
}  // namespace BattleScarInternal
