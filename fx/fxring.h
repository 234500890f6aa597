#pragma once
// The effects' sprite (STYLE_RING): one textured square (still or animated, optionally facing
// the camera) or one mesh at the object's place, sized by a radius curve, tinted by a colour
// curve and spun about its axes. A ring may start an effect attached to it when it is born
// ("BirthSpawn_Fx") and another where it ends ("Spawn_Fx"); far from the camera it may draw as
// a faded point instead.
//
// Each type owns one Renderer, made on its first precache and dropped by a flush with no ring
// alive: it holds the texture or meshes and gathers the rings of one display into a list that
// RenderEnd draws in batches of at most 64 squares per texture change, or mesh by mesh.
//
// Random numbers come from the effects' own generator, drawn at creation in this order: the
// five factors (radius, rate, spin x, y, z), the three signs when "SpinRandom", the start
// angles of the spinning axes, the fixed frame when "RandomBitmap", the mesh of a list.
//
// Main thread only. A texture, animation, mesh or mesh list that does not load leaves the
// renderer without it, traced once per type: squares then draw untextured, and mesh rings
// draw nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "fx/fxmanager.h"
#include "fx/fxprop.h"
#include "fx/fxrenderedtype.h"
#include "render/rgltypes.h"

class FXMeshList;
class FXShader;
class Mesh;
class MeshInstance;
class Texture;
class TextureAnim;

namespace FXRing {

class Renderer;

class Type final : public FXRenderedType<Type, Renderer> {
 public:
  /// Every property at its default, no renderer.
  explicit Type(const char* name);
  ~Type() override;

  FXManager::Style GetStyle() const override { return FXManager::STYLE_RING; }
  /// Drawn however small while points are on: far rings become points.
  bool NeverDistanceCulled() const override { return m_pointDistance >= 0.0f; }
  float GetMaximumDuration() const override;
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
  /// Makes the renderer (loading what it draws) and precaches the spawn types.
  void Precache() override { Prepare(); }
  /// What Precache does; objects call it as they are made.
  void Prepare() const;
  /// "Spawn_Fx" and "BirthSpawn_Fx", empty or not.
  void LinkedFx(std::vector<std::string>& names) const override;

  std::vector<FXTimeFloat> m_radius;
  std::vector<FXTimeVector3> m_offset;
  std::vector<FXTimeFloat> m_spinX;
  std::vector<FXTimeFloat> m_spinY;
  std::vector<FXTimeFloat> m_spinZ;
  std::vector<FXTimeColour> m_colour;
  float m_radiusEpsilon = 0.0f;
  float m_rateEpsilon = 0.0f;
  float m_spinEpsilonX = 0.0f;
  float m_spinEpsilonY = 0.0f;
  float m_spinEpsilonZ = 0.0f;
  bool m_spinRandom = false;
  float m_duration = 5.0f;
  bool m_useMesh = false;
  bool m_useDepthTest = false;
  bool m_useDepthSort = false;
  bool m_loop = false;
  bool m_alternateFOV = false;
  bool m_billboard = false;
  bool m_selfIlluminated = false;
  int32_t m_blending = BLEND_ALPHA;
  std::string m_texture;
  std::string m_mesh;
  std::string m_spawnFx;
  std::string m_birthSpawnFx;
  bool m_randomBitmap = false;
  float m_depthOffset = 0.0f;
  float m_pointDistance = -1.0f;

 private:
  void SetDefaults();
  void SetProperties();

  // A resource that failed is traced once for the type, however often it is reloaded.
  mutable bool m_failureTraced = false;
  friend class Renderer;
};

class Obj final : public FXManager::Object {
 public:
  Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument);
  ~Obj() override;

  bool Update(float dt) override;
  void Display(float fade) override;
  bool GetOffset(vector3& offset) const override;
  bool GetColour(vector4& colour) const override;
  /// Sets the culling and collision radii from the current radius and offset.
  void UpdateRadius();

  float GetAge() const { return m_age; }
  float GetRadius() const { return m_radius; }
  float GetRateFactor() const { return m_rateFactor; }
  uint8_t GetFrame() const { return m_frame; }
  const MeshInstance* GetMeshInstance() const { return m_meshInstance; }

 private:
  const Type& RingType() const { return *static_cast<const Type*>(m_type); }
  /// Creates name linked to this object with the dynamics and pending time, given this
  /// object's transform, length, scale and visibility.
  void Spawn(const std::string& name, const FXManager::Dynamics* dynamics, float pendingTime);

  MeshInstance* m_meshInstance = nullptr;
  float m_age = 0.0f;
  vector3 m_angles;
  vector4 m_colour;
  float m_radius = 1.0f;
  vector3 m_offset;
  float m_radiusFactor = 1.0f;
  float m_rateFactor = 1.0f;
  float m_spinFactorX = 1.0f;
  float m_spinFactorY = 1.0f;
  float m_spinFactorZ = 1.0f;
  uint8_t m_frame = kFrameByAge;

 public:
  /// The frame value of a ring whose texture frame follows its age.
  static constexpr uint8_t kFrameByAge = 255;
};

/// A type's drawing resources and the rings of the display under way.
class Renderer {
 public:
  /// One ring queued for drawing.
  struct Parms {
    matrix4 transform;
    vector4 colour;
    float age = 0.0f;
    uint8_t frame = Obj::kFrameByAge;
    const MeshInstance* meshInstance = nullptr;
  };

  /// Squares per batch, and the vertices they take.
  static constexpr int kBatchSquares = 64;
  static constexpr int kBatchVertices = kBatchSquares * 6;

  /// Loads the type's texture or animation, or its mesh or mesh list.
  explicit Renderer(const Type& type);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Takes the billboard basis from the current model-view matrix and empties the list.
  void RenderBegin();
  /// Queues one ring of object.
  void DisplayRing(const FXManager::Object& object, float age, const vector4& colour, float radius,
                   const vector3& angles, const vector3& offset, uint8_t frame, const MeshInstance* meshInstance);
  /// Draws the list and empties it.
  void RenderEnd();

  FXShader* GetShader() const { return m_shader.get(); }
  Mesh* GetMesh() const { return m_mesh; }
  FXMeshList* GetMeshList() const { return m_meshList.get(); }
  float GetMeshRadius() const { return m_meshRadius; }
  const matrix4& GetBillboardBasis() const { return m_basis; }
  const std::vector<Parms>& GetList() const { return m_list; }

 private:
  void RenderBillboards();
  void RenderMeshesStatic();
  void FlushBatch(Texture* texture, int squares);

  const Type& m_type;
  Mesh* m_mesh = nullptr;
  std::unique_ptr<FXMeshList> m_meshList;
  Texture* m_texture = nullptr;
  std::unique_ptr<TextureAnim> m_textureAnim;
  std::unique_ptr<FXShader> m_shader;
  float m_meshRadius = 1.0f;
  matrix4 m_basis;
  std::vector<Parms> m_list;
  // Scratch of each frame, kept for the next: they grow with the ring count.
  std::vector<std::pair<uint32_t, float>> m_order;
  std::vector<FatVertex> m_points;
  std::unique_ptr<FatVertex[]> m_batch;
};

/// The style's maker.
std::unique_ptr<FXManager::Type> Make(const char* name);

}  // namespace FXRing
