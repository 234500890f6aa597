#pragma once
// The two ways a pass has the sub-meshes of its objects drawn: handed to the mesh batcher,
// which draws everything submitted together at the end of the pass (BatchMeshRender), or
// drawn at once (DirectMeshRender). Passes build them on the stack; they hold no data.
// Main thread only.

#include "model/hierarchy/meshrenderproxy.h"

class DirectMeshRender : public MeshRenderProxy {
 public:
  /// Draws subMesh under the current model-view matrix times transform and puts the matrix
  /// back; a null sub-mesh draws nothing. The goblin flag is not read.
  void Render(SubMesh* subMesh, const matrix4& transform, const MeshInstance* instance, unsigned int lod, float alpha,
              const vector4& colour, bool goblin) override;
};

class BatchMeshRender : public MeshRenderProxy {
 public:
  /// Submits subMesh with the transform, instance, alpha and goblin flag to the mesh batcher,
  /// which draws it with the rest of its batch; nothing without a batcher. The level of detail
  /// and the colour are not passed on.
  void Render(SubMesh* subMesh, const matrix4& transform, const MeshInstance* instance, unsigned int lod, float alpha,
              const vector4& colour, bool goblin) override;
};
