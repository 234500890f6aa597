#pragma once
// The render core's calls into the model layer above it: the start and stop of the font
// system and of 2-D drawing, the clearing of the material and geometry modifiers, and the
// makers of the model layer's drawables that `Constructor` hands out. An unfilled slot
// answers its neutral value and traces once (core/upcall.h): a missing font start-up or
// shut-down counts as success, a missing maker makes nothing. The model layer fills the
// slots (meshFillUpCalls, textFillUpCalls); the program's composition root sets the table.
// Main thread only.

#include "core/upcall.h"

class MeshInstance;
class BasicMesh;
class SimpleMesh;
class FontSystem;
class VertexArray;
class MultiMesh;
class VaryMesh;
class ParentMesh;
class Material;
class Texture;

struct RenderUpCalls {
  // ---- start and stop (model/text, model/mesh) ------------------------------------------------
  UpCall<bool()> fontStartup{"RenderUpCalls.fontStartup", true};
  UpCall<bool()> fontShutdown{"RenderUpCalls.fontShutdown", true};
  UpCall<void()> releaseDraw{"RenderUpCalls.releaseDraw"};
  UpCall<void()> clearMaterialModifiers{"RenderUpCalls.clearMaterialModifiers"};
  UpCall<void()> clearGeometryModifiers{"RenderUpCalls.clearGeometryModifiers"};

  // ---- the constructor's makers: each a new default object ------------------------------------
  UpCall<MeshInstance*()> makeMeshInstance{"RenderUpCalls.makeMeshInstance", nullptr};
  UpCall<BasicMesh*()> makeBasicMesh{"RenderUpCalls.makeBasicMesh", nullptr};
  UpCall<SimpleMesh*()> makeSimpleMesh{"RenderUpCalls.makeSimpleMesh", nullptr};
  UpCall<FontSystem*()> makeFontSystem{"RenderUpCalls.makeFontSystem", nullptr};
  UpCall<VertexArray*()> makeVertexArray{"RenderUpCalls.makeVertexArray", nullptr};
  UpCall<MultiMesh*()> makeMultiMesh{"RenderUpCalls.makeMultiMesh", nullptr};
  UpCall<VaryMesh*()> makeVaryMesh{"RenderUpCalls.makeVaryMesh", nullptr};
  UpCall<ParentMesh*()> makeParentMesh{"RenderUpCalls.makeParentMesh", nullptr};
  UpCall<Material*()> makeMaterial{"RenderUpCalls.makeMaterial", nullptr};

  // ---- generated textures (model/mesh) ------------------------------------------------------
  /// The generated 1x1 white texture that the render states' resetVariables installs; null
  /// (unfilled, or before the generated textures exist): resetVariables changes nothing.
  UpCall<Texture*()> whiteTexture{"RenderUpCalls.whiteTexture", nullptr};
};
void setRenderUpCalls(const RenderUpCalls& calls);
const RenderUpCalls& renderUpCalls();
