#pragma once
// MeshBatcher: collects the triangle groups that a scene pass's objects hand to it and draws
// them grouped, so that each render state's pass is set up once, each set of textures is
// bound once, and a triangle group's vertex arrays are bound once for a run of draws of the
// same group.
//
// A pass calls StartBatch, lets its objects submit their meshes (through the batched render
// proxy of the game view), then calls Render. Buckets are keyed by render state and, within
// one, by the texture checksum of the submitting instance's variables; Render visits them in
// a fixed order (render states by name key, then name, then first submission; texture sets by
// checksum), so the calls a batch makes are the same on every run. Records are drawn in
// submission order, ordinary ones before goblins.
//
// Records, texture buckets and shader buckets come from block pools that StartBatch resets
// without freeing, so a steady stream of batches allocates nothing. Meshes, triangle groups
// and instances are not owned: the caller keeps them alive until Render returns. A group that
// has no render state (no binding and no override) is not recorded. Main thread only; there
// is no failure path.

#include <cstdint>
#include <memory>

#include "core/math/matrix.h"

class BasicMesh;
class Camera;
class MeshInstance;
class SubMesh;
struct rndTable;

class MeshBatcher {
 public:
  /// The counters of the batches drawn since the last ClearStats, in the order the debug
  /// screen prints them.
  struct Stats {
    uint32_t shaders = 0;
    uint32_t passes = 0;
    uint32_t mats = 0;
    uint32_t trigroups = 0;
    uint32_t applies = 0;
    uint32_t appliesAvoided = 0;
  };

  /// Creates the singleton; false, and nothing done, when it exists.
  static bool Startup();
  /// Destroys the singleton and its pools; true, also when there is none.
  static bool Shutdown();
  /// The singleton, or null.
  static MeshBatcher* Instance();

  /// The table every drawing call goes through (not owned).
  void AttachGL(rndTable* table);
  /// Empties the batch for reuse; the pools keep their blocks.
  void StartBatch();
  /// Records every triangle group of mesh (null: nothing) with a copy of transform; fade 1
  /// is opaque; goblin records draw after the ordinary ones of their bucket.
  void SubmitMesh(BasicMesh* mesh, const MeshInstance* instance, const matrix4& transform, float fade, bool goblin);
  /// The same for a sub-mesh that is a basic mesh; any other sub-mesh (a progressive mesh) is
  /// kept with its transform and draws itself whole after the batched groups.
  void SubmitMesh(SubMesh* mesh, const MeshInstance* instance, const matrix4& transform, float fade, bool goblin);
  /// Draws the batch (the camera is not consulted); the batch stays until the next StartBatch.
  void Render(const Camera& camera);

  void ClearStats() { m_stats = Stats{}; }
  const Stats& GetStats() const { return m_stats; }
  /// Blocks of the record pool (1024 records each) and the most records one batch has held.
  uint32_t GetRecordBlocks() const;
  uint32_t GetRecordPeak() const;

  ~MeshBatcher();
  MeshBatcher(const MeshBatcher&) = delete;
  MeshBatcher& operator=(const MeshBatcher&) = delete;

 private:
  MeshBatcher();

  struct Data;
  std::unique_ptr<Data> m_data;
  Stats m_stats;
  static MeshBatcher* s_instance;
};
