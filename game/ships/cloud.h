#pragma once
// The level's scenery: clouds (coloured camera-facing billboards without charge, groups or
// effects) and pebbles (small rocks drawn as a mesh near the camera and as a dot further away
// or in the sensors view).
//
// Neither is part of the simulation: both report non-deterministic, are left out of the save's
// object list and the checksum, and are rebuilt by the level's non-deterministic part on every
// load. Their spins and phases draw on the render stream. Main thread only. A type that does
// not load is skipped with its trace.

#include <cstdint>
#include <string>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/defs/defstatics.h"
#include "game/world/billboardrender.h"
#include "game/world/sob/sob.h"

class Camera;
class MeshRenderProxy;
class SobStatic;

class Cloud : public Sob {
 public:
  explicit Cloud(const char* type);

  /// A new cloud placed at position, turned by rotation degrees, of the radius (its bounding
  /// radius the same, unscaled) and colour, with a random spin and phase; always in the render
  /// list, added to the world's awake objects. Null, with the type's trace, when it does not load.
  static Cloud* Spawn(const char* type, const vector3& position, const vector4& colour, float rotation, float radius);

  bool isDeterministic() const override { return false; }
  using Sob::isDeterministic;
  const vector3& getPosition() const override { return m_position; }
  void setPosition(const vector3& position) override;
  /// The billboard; nothing outside the view, or beyond "meshRenderLimit" outside the sensors
  /// view.
  using Sob::render;
  void render(const Camera* camera, MeshRenderProxy& proxy);

  float radius() const { return m_radius; }
  const vector4& colour() const { return m_colour; }
  BillboardRender& billboard() { return m_billboardRender; }

 private:
  vector3 m_position = vector3::zero;
  float m_radius = 1000.0f;
  vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
  BillboardRender m_billboardRender;
};

class Pebble : public Sob {
 public:
  explicit Pebble(const char* type);

  bool isDeterministic() const override { return false; }
  using Sob::isDeterministic;
  const vector3& getPosition() const override { return m_position; }
  /// The position and the transform's translation row.
  void setPosition(const vector3& position) override;
  /// In the sensors view a dot fading with distance (not below "SMFadeMinAlpha"); else the mesh
  /// within "meshRenderLimit", a dot fading to nothing at "dotRenderLimit", then nothing.
  using Sob::render;
  void render(const Camera* camera, MeshRenderProxy& proxy);

  const PebbleStatic* getPebbleStatic() const { return static_cast<const PebbleStatic*>(getStatic()); }
  const matrix4& transform() const { return m_transform; }

 private:
  matrix4 m_transform = matrix4::ident;
  vector3 m_position = vector3::zero;
};

/// A new pebble of the type at position, always in the render list, added to the world's awake
/// objects; null, with the type's trace, when the type does not load.
Pebble* SpawnPebble(const char* type, const vector3& position);

/// The number the scripts pass to switch the pebble layout on.
inline constexpr int32_t kPebbleLayoutGuard = 0x5652;
/// Switches the layout on, for the program's life, when guard is kPebbleLayoutGuard.
void EnablePebbleDistribution(int32_t guard);
bool PebbleDistributionEnabled();
/// With the layout on and more awake pebbles than the layout has points, the first ones are
/// moved onto the layout's points (z negated).
void DistributePebbles();
/// The layout's points: distinct, on the 10-unit grid, y 0, x from 0 to 480, z from 0 to 40.
inline constexpr int kPebbleLayoutPoints = 97;
const vector3* PebbleLayout();

/// Draws a dust cloud, cloud or pebble; false for other objects.
bool RenderEnvironmentObject(Sob* sob, const Camera* camera, MeshRenderProxy& proxy);

/// The creators of cloud and pebble types (the type's trace when it does not load).
SobStatic* CloudStaticCreate(const std::string& name, SobStatic* existing);
SobStatic* PebbleStaticCreate(const std::string& name, SobStatic* existing);
