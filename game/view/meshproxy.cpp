#include "game/view/meshproxy.h"

#include "model/mesh/mesh.h"
#include "render/rndtable.h"

void DirectMeshRender::Render(SubMesh* subMesh, const matrix4& transform, const MeshInstance* instance,
                              unsigned int lod, float alpha, const vector4& colour, bool) {
  if (subMesh == nullptr) return;
  gl.pushMatrix();
  gl.multMatrix(transform);
  subMesh->render(instance, Mesh::LockDefault, lod, alpha, colour);
  gl.popMatrix();
}
