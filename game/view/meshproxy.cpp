/*
 * Both proxies answer the same call: one draws at once on the matrix stack, the other queues the
 * sub-mesh for the batcher.
 */
#include "game/view/meshproxy.h"

#include "model/mesh/mesh.h"
#include "model/mesh/meshbatcher.h"
#include "render/rndtable.h"

void DirectMeshRender::Render(SubMesh* subMesh, const matrix4& transform, const MeshInstance* instance,
                              unsigned int lod, float alpha, const vector4& colour, bool) {
  if (subMesh == nullptr) return;
  // The push and the pop below must stay paired, or transform would carry over into the next
  // object drawn.
  gl.pushMatrix();
  gl.multMatrix(transform);
  subMesh->render(instance, Mesh::LockDefault, lod, alpha, colour);
  gl.popMatrix();
}

void BatchMeshRender::Render(SubMesh* subMesh, const matrix4& transform, const MeshInstance* instance, unsigned int,
                             float alpha, const vector4&, bool goblin) {
  if (MeshBatcher* batcher = MeshBatcher::Instance()) batcher->SubmitMesh(subMesh, instance, transform, alpha, goblin);
}
