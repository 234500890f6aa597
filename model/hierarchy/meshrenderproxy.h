#pragma once
// The one call through which a joint hierarchy hands its sub-meshes to a drawing pass. The
// scene's passes choose how they are drawn (batched or at once) by the proxy they pass in.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class MeshInstance;
class SubMesh;

class MeshRenderProxy {
 public:
  virtual ~MeshRenderProxy() = default;
  /// Draws subMesh (may be null: nothing) with transform, instance and level of detail; goblin
  /// marks a goblin mesh, drawn with the goblin alpha.
  virtual void Render(SubMesh* subMesh, const matrix4& transform, const MeshInstance* instance, unsigned int lod,
                      float alpha, const vector4& colour, bool goblin) = 0;
};
