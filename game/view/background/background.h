#pragma once
// A level's backdrop: large meshes drawn around the viewer as if at infinity (nebula shells,
// planets, dust bands), groups of stars, lens flares placed in the sky and one light colour
// that a light animation drives (bglightanim.h). The scene holds at most one background
// (gameRenderLoadBackground); each frame it culls the background's regions against the view
// direction and draws it first, under a projection of its own.
//
// A background is read from "data:Background/<name>/<name>.vod", a chunked file of star
// groups, mesh regions, an optional model with its joint tree and an optional light file
// "<name>_light" in the same folder, and from the optional lens-flare script
// "data:background/<name>/<name>.lua". The files are data: a missing model file, a missing
// version chunk or a chunk whose counts run past its bytes fails the load with a message
// naming the file (lastError), keeping what was read before. A missing or broken flare script
// gives no flares, silently. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "render/core.h"

class BasicMesh;
class Camera;
class HierarchyStatic;
class IFF;
class IFFChunk;
class MeshInstance;
class ParentMesh;
class StarList;

class Background : public Core {
 public:
  /// One unit of culling: a star group or a mesh, the unit direction to the centre of its
  /// bounding sphere (zero without a sphere or for one centred on the origin) and the cosine
  /// the view direction must reach for it to be visible.
  template <class Drawable>
  struct Region {
    std::shared_ptr<Drawable> drawable;
    vector3 direction;
    float threshold = 0.0f;
    bool visible = true;
  };
  using StarRegion = Region<StarList>;
  using MeshRegion = Region<BasicMesh>;

  /// An empty background (light colour zero).
  static Background* create();
  /// Deletes the background; true.
  bool release() override;
  ~Background() override;

  /// Resets, sizes the stars for the field of view, reads the model file and the flare
  /// script of that name and binds the "background" state block; false (lastError says why)
  /// when the model file failed, with what was read before kept.
  bool load(const char* name);
  /// Reads "data:Background/<folder>/<name>.vod" (folder: the name when null) into this
  /// background; false with lastError set when it is missing or bad.
  bool loadVODFile(const char* name, const char* folder);
  /// Reads the lens-flare script of that name, when there is one.
  void loadLUAFile(const char* name);
  /// Back to empty: multiplier 1, field of view 55, no mesh, instance or regions, the cull
  /// direction zero and the cull angle for the window's aspect; the light colour stays.
  void reset();

  /// Marks each region visible whose direction lies within its threshold of the view
  /// direction (normal); nothing when normal equals the last one culled.
  void cull(const vector3& up, const vector3& right, const vector3& normal);
  /// Draws the model, the visible mesh regions and, with its own projection, the visible star
  /// regions, and puts back every state it changed. camera (may be null) gives the window
  /// rectangle of the own projection and draws the model.
  void render(const Camera* camera, const vector3& up, const vector3& right, const vector3& normal,
              bool ownProjection);

  /// The model's instance; null without a model.
  MeshInstance* getMeshInstance() const;
  ParentMesh* getMesh() const;
  float getColourMultiplier() const;
  void setColourMultiplier(float multiplier);
  const vector4& getLightColour() const;
  void setLightColour(const vector4& colour);
  float getFieldOfView() const;
  float getCullAngle() const;
  const std::vector<StarRegion>& getStarRegions() const;
  const std::vector<MeshRegion>& getMeshRegions() const;
  /// Why the last load failed ("" after one that succeeded).
  const std::string& lastError() const;

  /// The chunk handlers of the file (context1: the background).
  static int HandleVERS(IFF* iff, IFFChunk* chunk, void* background, void*);
  static int HandleDTRM(IFF* iff, IFFChunk* chunk, void* background, void*);
  static int HandleBGLT(IFF* iff, IFFChunk* chunk, void* background, void*);
  static int HandleBGMS(IFF* iff, IFFChunk* chunk, void* background, void*);
  static int HandleBMSH(IFF* iff, IFFChunk* chunk, void* background, void*);
  static int HandleBGSG(IFF* iff, IFFChunk* chunk, void* background, void*);
  static int HandleSTRF(IFF* iff, IFFChunk* chunk, void* background, void*);
  static int HandleHIER(IFF* iff, IFFChunk* chunk, void* background, void*);

 private:
  Background();
  template <class Drawable>
  Region<Drawable> makeRegion(std::shared_ptr<Drawable> drawable, bool hasSphere, const vector3& centre,
                              float radius) const;
  bool fail(const std::string& message);
  /// The visible mesh regions and (own projection) star regions, blend factors put back.
  void drawRegions(const vector3& up, const vector3& right, const vector3& normal, bool ownProjection);

  struct Data;
  std::unique_ptr<Data> m_data;
};

/// Registers the background's loader with the scene and installs the game rows "BgLightAnim"
/// ("BgLightAnim::Startup", "BgLightAnim::Shutdown") and "BackgroundFX".
void backgroundInstall();

struct SceneFrameUpCalls;
/// The scene frame's background: cull with the camera's vectors, update the light animation,
/// draw under the background's own projection.
void backgroundFillSceneUpCalls(SceneFrameUpCalls& scene);
