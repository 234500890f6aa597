#pragma once
// Effect level of detail and spawn culling.
//
// LodFX answers which effect type to spawn for an effect name at a world position: a name may
// have a description, "data:art/fxlod/<name>.lod", a Lua script whose global table `lods` lists
// entries { fx = <type name>, distance = <largest camera distance> }; the first entry (by
// ascending distance) whose distance reaches the camera's distance decides. A missing file means
// the name itself at every distance; a malformed one (no `lods` table, an entry that is not a
// table, an `fx` that is not a string or a `distance` that is not a number) means no effect and
// is read again at the next lookup, with a trace naming the file. Descriptions stay cached until
// a flush or the shut-down. One instance, from the application's start-up row "LodFX".
//
// CullFX refuses spawning short effects far from the camera (the defense-field hits ask it) and
// counts its answers for the render statistics; a non-deterministic task zeroes the counts every
// second. One instance, with the game renderer's application part.
//
// Distances are measured from the game camera's position (the origin while there is none).
// Drawing only: nothing here touches simulation state. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/task.h"
#include "core/dictionary.h"
#include "core/math/vector.h"
#include "fx/fxmanager.h"

/// The game camera's position; the origin while no game camera runs.
vector3 fxCameraPosition();

/// One effect name's level-of-detail description.
class EffectLod {
 public:
  struct Entry {
    std::string fx;
    float distance = 0.0f;
  };

  EffectLod();
  ~EffectLod();
  void SetName(const char* name);
  const std::string& GetName() const { return m_name; }
  /// Appends an entry (null fx: the empty name) and keeps the entries sorted by distance.
  void Add(const char* fx, float distance);
  /// The type name of the first entry whose distance is at least distance; null past them all.
  const char* Find(float distance) const;
  /// Precaches every entry's effect type, in entry order.
  void PrecacheFX() const;
  const std::vector<Entry>& GetEntries() const { return m_entries; }

 private:
  std::string m_name;
  std::vector<Entry> m_entries;
};

class LodFX {
 public:
  /// Creates the instance; false when one exists.
  static bool Startup();
  /// Flushes and destroys the instance; true.
  static bool Shutdown();
  /// The instance; null outside start-up and shut-down.
  static LodFX* Instance();

  /// The type name to spawn for name at position; null for a null or empty name, a malformed
  /// description, or a distance beyond every entry. Valid until the next flush.
  const char* GetFX(const char* name, const vector3& position);
  /// Loads and caches name's description if not cached, and precaches its effect types.
  void Precache(const char* name);
  /// Forgets every cached description.
  void Flush();
  /// While on, every lookup takes distance 0 (the fullest detail).
  void ForceFull(bool on) { m_forceFull = on; }
  bool IsForceFull() const { return m_forceFull; }
  /// The number of cached descriptions.
  size_t CachedCount() const { return m_cache.size(); }
  /// A new description of name from its file; null when the file is malformed.
  std::unique_ptr<EffectLod> LoadLod(const char* name);

 private:
  LodFX();
  /// The cached description of name, loading it when absent; null when malformed.
  const EffectLod* Lookup(const char* name, bool precache);

  Dictionary m_names{true};
  std::map<unsigned long, std::unique_ptr<EffectLod>> m_cache;
  bool m_forceFull = false;
};

class CullFX {
 public:
  /// A rule a spawn must pass.
  class CullPred {
   public:
    virtual ~CullPred() = default;
    /// Whether an effect of type may spawn at position; value is passed through from Test.
    virtual bool Test(const FXManager::Type* type, const vector3& position, float value) = 0;
  };
  /// The counters GetStat reads.
  enum Stat : unsigned long { StatAllowed = 0, StatCulled = 1, StatNotFound = 2, StatCount = 3 };

  /// Creates the instance with the counters at 0, starts "CullFX_StatsReset" (non-deterministic,
  /// every second) and installs the distance rule; true (false when one exists).
  static bool Startup();
  /// Stops the task and destroys the instance; true.
  static bool Shutdown();
  static CullFX* Instance();

  /// Whether an effect of the type name may spawn at position: an unknown type is refused and
  /// counted as not found; the first rule that refuses counts it as culled; else allowed.
  bool Test(const char* type, const vector3& position, float value);
  /// Counter 0, 1 or 2; 0 for other indices.
  float GetStat(unsigned long index) const { return index < StatCount ? m_stats[index] : 0.0f; }

 private:
  class StatsReset final : public Task {
   public:
    explicit StatsReset(CullFX& owner) : m_owner(owner) {}
    int32_t taskFunction(float elapsed) override;

   private:
    CullFX& m_owner;
  };

  CullFX();

  float m_stats[StatCount] = {0.0f, 0.0f, 0.0f};
  std::vector<std::unique_ptr<CullPred>> m_preds;
  StatsReset m_reset{*this};
};

/// Installs LodFX::Startup and LodFX::Shutdown in the application's start-up row "LodFX" and
/// CullFX's with the game renderer's application part; false when a name is no longer declared.
bool lodfxInstall();
