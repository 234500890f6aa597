#pragma once
// The static data shared by every space object of one type (the values of the type's
// definition script, its bounds and model, its level-of-detail rules) and the registry that
// creates statics on first use and finds them by type and name.
//
// Main thread only. The registry owns the statics until staticClose and walks them in key
// order. A reload refills a static in place, so objects keep their pointer; a reload that
// fails leaves the previous static registered and untouched.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math/collision.h"
#include "game/world/sob/sobtype.h"

class DecalRefMesh;
class Family;
class HierarchyStatic;
class IFF;
class IFFChunk;
class StaticRenderModel;

class SobStatic {
 public:
  /// A sound patch reference of a ship type.
  struct PatchMarker {
    int32_t patchID = -1;
    /// The patch's marker text (at most 1023 characters).
    std::string marker;
    /// The marker's id on the type's model, resolved when a visual of the type is made; -1
    /// until then (drawing state, written through const types).
    mutable int32_t markerID = -1;
  };
  /// The loaded model of a type, shared between types by key (staticmodel.h).
  class Model;
  /// What exists only while one model loads (the file in memory, its reader, the model being
  /// built); see sobstaticmodel.cpp.
  class LoadingEnv;


  /// A static of type named name with the definition defaults.
  SobStatic(const std::string& name, SobType type);
  virtual ~SobStatic();
  SobStatic(const SobStatic&) = delete;
  SobStatic& operator=(const SobStatic&) = delete;

  /// Loads the model file of modelName (upper-cased; the static's own name when empty), or
  /// shares the model already loaded under the same key. False, with a trace naming the file,
  /// when the file is missing or bad: nothing is registered, so a later request tries again.
  bool LoadModel(const char* modelName);
  /// Releases the battle-scar reference meshes when the type has no battle scars.
  virtual void postStaticLoad();
  /// Registers the handlers of the chunks inside the DTRM form.
  virtual void OnHandlingDTRM(IFF* iff, IFFChunk* chunk, void* env, void* renderModel);
  /// Reads the model file into memory and registers the top-level handlers; false without
  /// a file.
  virtual bool LoadModelBegin(SobType type, const char* name);
  /// Parses the file; false (with a trace naming the file) when it is bad.
  virtual bool LoadModelExecute();
  /// Hands the model to the registry under key and keeps it.
  virtual void LoadModelEnd(const char* key);
  /// Shares the model registered under key; false when there is none.
  virtual bool LoadModelFromCache(const char* key);
  /// The render model's events file, when there is one.
  void LoadRenderModelEvents();
  /// The loading environment while a model loads, else null.
  LoadingEnv* getLoadingEnv() const { return m_loadingEnv.get(); }
  /// Ends a load: the environment is destroyed.
  void dropLoadingEnv();

  SobType getType() const { return m_type; }
  const std::string& getName() const { return m_name; }

  /// The level of detail for distance, given the level now in use: coarser at once at each
  /// "upLOD" distance, finer again only below the matching "downLOD" distance.
  unsigned int computeLOD(float distance, unsigned int current) const;
  /// The alpha of the type's goblins at distance: 1 up to "goblinsStartFade", 0 from
  /// "goblinsOff", linear between (1 when interpolation is off).
  float computeGoblinAlpha(float distance) const;
  static void setGoblinAlphaInterp(bool on);
  /// The debug level-of-detail override: when on, level forced - 1 (0 for 0) is always used.
  static void setForceLOD(bool on);
  static void setForcedLODLevel(int32_t level);

  /// Appends a level-of-detail distance, keeping the list ascending.
  void addUpLOD(float distance);
  void addDownLOD(float distance);

  /// The model file extension.
  static const char* GetMeshExt() { return "vod"; }
  /// "Invisible" 0, "Mesh" 1, "SoftDot" 2, "HardDot" 3 (exact); any other text gives -1 with
  /// "Invalid SMRepresentation '<text>'" in error, which fails the definition's load.
  static int32_t convertStringToSMRepresentation(const std::string& text, std::string* error);

  /// The family lists a static's family indices point into (WorldUpCalls.familyAt answers
  /// the family at an index of one).
  enum FamilyList : int32_t { AttackFamilies, AvoidanceFamilies, CollisionFamilies, DisplayFamilies };

  /// The attack family index; -1, with a report naming the type, when the type has none.
  int32_t GetAttackFamilyIndex() const;
  int32_t GetBuildFamilyIndex() const { return m_buildFamily; }
  int32_t GetDockFamilyIndex() const { return m_dockFamily; }
  int32_t GetAvoidanceFamilyIndex() const { return m_avoidanceFamily; }
  int32_t GetCollisionFamilyIndex() const { return m_collisionFamily; }
  int32_t GetDisplayFamilyIndex() const { return m_displayFamily; }
  int32_t GetAutoFormationFamilyIndex() const { return m_autoFormationFamily; }
  int32_t GetArmourFamilyIndex() const { return m_armourFamily; }
  int32_t GetUCFamilyIndex() const { return m_unitCapsFamily; }
  int32_t GetUCShipTypeIndex() const { return m_unitCapsShipType; }
  /// The families of the indices; null for a missing one (the attack family with a report).
  const Family* GetAttackFamily() const;
  const Family* GetAvoidanceFamily() const;
  const Family* GetCollisionFamily() const;
  const Family* GetDisplayFamily() const;

  // Definition values (public: the definition scripts set them by key).
  int32_t m_definitionTimeStamp = 0;
  float m_sobDieTime = 0.0f;
  float m_deadSobFadeTime = 1.0f;
  float m_maxHealth = 1000.0f;
  float m_regenTime = 0.0f;
  float m_minRegenTime = 0.0f;
  float m_relativeMoveFactor = 2.0f;
  float m_nlips = 0.0f, m_nlipsRange = 0.0f, m_nlipsFar = 0.0f, m_nlipsFarRange = 0.0f;
  bool m_alwaysInRenderList = false;
  float m_minLOD = 0.1f;
  float m_detailLevel = 0.5f;
  std::string m_toIcon;
  float m_toScale = 1.0f;
  float m_toDistanceFade[3] = {5000.0f, 1000.0f, 20000.0f};
  float m_toDistanceDisappear[3] = {4000.0f, 800.0f, 16000.0f};
  float m_toGroupScale = 1.0f;
  float m_toGroupMergeSize = 0.01f;
  float m_mouseOverMinFadeSize = 3.4028235e38f;
  float m_mouseOverMaxFadeSize = 3.4028235e38f;
  float m_meshRenderLimit = 1000.0f;
  float m_dotRenderLimit = 10.0f;
  uint8_t m_visibleInSecondary = 0;
  float m_minimumZoomFactor = 1.0f;
  int32_t m_healthBarStyle = 0;
  float m_selectionPriority = 50.0f;
  float m_goblinsStartFade = 0.0f;
  float m_goblinsOff = 0.0f;
  std::vector<float> m_upLOD;
  std::vector<float> m_downLOD;
  float m_selectionLimit = 3.4028235e38f;
  float m_preciseSelectionLimit = 0.0f;
  float m_preciseATILimit = 0.0f;
  float m_selectionSizeMin = 0.0f;
  float m_selectionSizeMax = 0.0f;
  int32_t m_attackFamily = -1;
  int32_t m_buildFamily = -1;
  int32_t m_dockFamily = -1;
  int32_t m_avoidanceFamily = -1;
  int32_t m_collisionFamily = -1;
  int32_t m_displayFamily = -1;
  int32_t m_autoFormationFamily = -1;
  int32_t m_armourFamily = -1;
  int32_t m_unitCapsFamily = -1;
  int32_t m_unitCapsShipType = -1;
  std::map<uint32_t, PatchMarker> m_patchMarkers;
  int32_t m_smRepresentation = 0;
  int32_t m_battleScarMaxTriBase = 0;
  int32_t m_battleScarMaxTriInc = 0;
  float m_smHighlightDistMin = 1000000.0f;
  float m_smHighlightDistMax = 1000000.0f;
  SobType m_type;
  std::string m_name;
  std::wstring m_displayedName;
  std::wstring m_sobDescription;
  std::wstring m_blobName;
  float m_blobNamePriority = 0.0f;
  bool m_canHaveFog = true;
  bool m_canHaveShadows = true;
  bool m_canBlink = true;
  std::string m_alternativeHyperspaceV;
  std::string m_alternativeHyperspaceA;
  float m_alternativeHyperspaceTime = 0.0f;
  Collision::Sphere m_bounds;
  /// The model's box in body space (axis-aligned there), copied after the model loads.
  Collision::OBB m_localBox;
  std::shared_ptr<Model> m_model;

 protected:
  /// The model being built while one loads, else null.
  Model* loadingModel() const;
  /// Fails the model being loaded with why (after the file's name); the chunk handlers' error
  /// result.
  int failModelLoad(const std::string& why);

  std::unique_ptr<LoadingEnv> m_loadingEnv;
};

/// A creator of a kind's statics, the function of a WorldUpCalls::StaticCreate slot.
using SobStaticCreate = SobStatic* (*)(const std::string& name, SobStatic* reuse);

/// The static of type and name, made on first request; with reload an existing one is refilled.
/// The defined kinds (all but Volume, Weapon, DefenseField and Waypoint, which get plain statics)
/// are made by the world's up-calls (staticCreateSlot in game/world/upcalls.h).
/// Ship and SubSystem names are upper-cased. Null when it cannot be made (the creator traces
/// why; an unfilled slot says so once).
SobStatic* staticGet(SobType type, const std::string& name, bool reload = false);
/// The static registered for name (unchanged) under the first type of typeMask (bit per type,
/// lowest first) that has one; null when none.
SobStatic* staticFind(const std::string& name, unsigned int typeMask);
/// Walks every static in key order, one per call; null at the end.
SobStatic* staticFindFirst();
SobStatic* staticFindNext();

/// A test over statics.
class StaticFinder {
 public:
  virtual ~StaticFinder() = default;
  virtual bool operator()(const SobStatic* s) const = 0;
};
/// Appends every static that finder accepts, in key order (out is not cleared).
void staticGetMatchingStatics(const StaticFinder& finder, std::vector<SobStatic*>& out);

/// Start-up of the game module "Sob Statics": nothing to do.
bool staticInit();
/// Shut-down of the application module "Sob Statics": destroys every static.
bool staticClose();

/// out = "data:<folder>\<name>\<name>.<extension>"; whether that file exists.
bool staticGetMeshFilename(SobType type, const std::string& name, std::string& out, const char* extension);
/// out = "data:<folder>\<name>\buildIcon_800.tga" (a window narrower than 1024) or "..._1024.tga"
/// when that file exists, else empty; whether it exists.
bool staticGetBuildIconFilename(SobType type, const std::string& name, std::string& out);

/// The static of a ship or subsystem type known by id (staticGet of the name
/// WorldUpCalls.typeNameOfId gives it); null, with a report, for an id the table does not know.
SobStatic* staticGetId(SobType type, unsigned long id, bool reload = false);
/// A value that changes whenever the file at the aliased path changes (its time to the
/// nanosecond and its size); 0 when the file cannot be examined. Definition loaders store it,
/// reloads compare it.
int32_t staticFileStamp(const char* path);
/// Reloads every ship static whose definition file "data:Ship\<name>\<name>.ship" changed
/// since it was read (a development aid for editing definitions while the game runs).
void staticLoadChangedStatics();
/// Reloads the model event file of every static.
void staticReloadEvents();
