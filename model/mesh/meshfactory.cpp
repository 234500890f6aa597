/*
 * Fills the render core's table of up-calls with captureless functions that allocate the model
 * layer's objects with new and clear their modifiers, either in a caller's table or, through a
 * copy that is then set back, in the one in force.
 */
#include "model/mesh/meshfactory.h"

#include "model/mesh/gfxoptions.h"
#include "model/mesh/parentmesh.h"
#include "model/mesh/simplemesh.h"
#include "model/mesh/varymesh.h"
#include "model/mesh/vertexarray.h"
#include "render/upcalls.h"

void meshFillUpCalls(RenderUpCalls& calls) {
  calls.makeMeshInstance = [] { return new MeshInstance(); };
  calls.makeBasicMesh = [] { return new BasicMesh(); };
  calls.makeSimpleMesh = [] { return new SimpleMesh(); };
  calls.makeVertexArray = [] { return new VertexArray(); };
  calls.makeMultiMesh = [] { return new MultiMesh(); };
  calls.makeVaryMesh = [] { return new VaryMesh(); };
  calls.makeParentMesh = [] { return new ParentMesh(); };
  calls.makeMaterial = [] { return new Material(); };
  calls.clearMaterialModifiers = [] { Material::clearModifiers(); };
  calls.clearGeometryModifiers = Geometry::clearModifiers;
  // The render states reset their texture variables to the generated white texture.
  calls.whiteTexture = [] {
    // Without a texture manager the result is null, so this can be called before one exists.
    const MiscTextureManager* textures = MiscTextureManager::instance();
    return textures != nullptr ? textures->getGeneratedTexture(MiscTextureManager::White) : nullptr;
  };
}

void meshRegisterMakers() {
  // Edits a copy, so slots that meshFillUpCalls does not assign keep their values.
  RenderUpCalls calls = renderUpCalls();
  meshFillUpCalls(calls);
  setRenderUpCalls(calls);
}
