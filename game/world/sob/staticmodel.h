#pragma once
// The loaded model of a space-object type: the mesh it is drawn with, its joint tree (whose
// root box is the model's local box), its bounding sphere and its render model. Loaded once
// per model file by SobStatic::LoadModel and shared between types through the
// StaticModelRegistry. Main thread only.

#include <memory>
#include <string>

#include "core/math/collision.h"
#include "game/world/sob/sobstatic.h"

class HierarchyStatic;
class IFF;
class ParentMesh;

/// The scene's per-model drawing data (effect events, markers), made by the game view through
/// the world's up-call createRenderModel for the mesh-carrying types.
class StaticRenderModel {
 public:
  virtual ~StaticRenderModel() = default;
  /// Registers the handlers of the render model's own chunks inside the DTRM form.
  virtual void addParseHandlers(IFF& iff) = 0;
  /// The model's mesh, once loaded.
  virtual void setMesh(const ParentMesh* mesh) = 0;
  /// Reads the events file at path; false when it could not be read whole.
  virtual bool loadEvents(const char* path) = 0;
  /// Why the render model's chunks failed the model's load ("" when they did not).
  virtual const std::string& loadError() const = 0;
  /// Whether the model has an effect animation of that name (any letter case).
  virtual bool hasEffectAnimation(const char* name) const = 0;
  /// The id of the marker (or, after the markers, the joint) of that name; −1 for none.
  virtual int findMarker(const char* name) const = 0;
};

/// The engine-trail data of a model (nozzle shapes and tweaks), made by the ship effects when
/// the model loads through the world's up-calls engineTrailShape and engineTrailShapePrep.
class ModelEngineTrails {
 public:
  virtual ~ModelEngineTrails() = default;
};

/// The navigation lights of a model (its NAVL chunks), made by the view through the world's
/// up-call navLightChunk while the model loads.
class ModelNavLights {
 public:
  virtual ~ModelNavLights() = default;
};

class SobStatic::Model {
 public:
  /// Bounds at the origin with radius 0, an empty joint tree, no mesh, no render model.
  Model();
  /// Destroys the joint tree, releases the mesh and destroys the render model.
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  /// The root joint's box (a zero box without a root).
  const Collision::OBB& GetLocalOBB() const;

  Collision::Sphere bounds;
  std::unique_ptr<HierarchyStatic> hierarchy;
  ParentMesh* mesh = nullptr;  ///< one reference held
  std::unique_ptr<StaticRenderModel> renderModel;
  std::unique_ptr<ModelEngineTrails> engineTrails;
  std::unique_ptr<ModelNavLights> navLights;
};
