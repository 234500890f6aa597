#pragma once
// Render models: what a model type shows beyond its meshes, shared by every object of the
// type. Named markers (attachment points with a rest transform and an optional keyframed
// motion) come from the model file's MRKR forms; effect animations and their events come from
// the events script beside the model file; the joints of the type's hierarchy serve as
// markers too (ids after the markers). The space-object statics make one while they read a
// mesh-carrying model (renderModelFillUpCalls fills the world's up-call).
//
// Model files and events scripts are outside input: a marker form cut short or longer than
// its fields fails the model's load with loadError naming the file and marker; an events
// script that cannot be read whole answers false with a trace naming the file, keeping what
// was read before. Main thread only; read-only once loaded.

#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/upcall.h"
#include "game/view/rendermodel/animevent.h"
#include "game/world/sob/staticmodel.h"
#include "model/anim/animcurve.h"

class HierarchyStatic;
class IFF;
class IFFChunk;
class LuaConfig;
class ParentMesh;
struct WorldUpCalls;

/// Calls of the render models into the effects and sound systems, which sit above the game
/// view: loading ahead of time what an event will start. Unfilled, they do nothing.
struct RenderModelUpCalls {
  /// Loads the effect type of that name.
  UpCall<void(const char* effect)> precacheEffectType{"RenderModelUpCalls.precacheEffectType"};
  /// Loads the level-of-detail variants of that effect, when it has any.
  UpCall<void(const char* effect)> precacheEffectLOD{"RenderModelUpCalls.precacheEffectLOD"};
  /// Loads and releases the sound patch at that path.
  UpCall<void(const char* path)> precacheSoundPatch{"RenderModelUpCalls.precacheSoundPatch"};
};
void setRenderModelUpCalls(const RenderModelUpCalls& calls);
const RenderModelUpCalls& renderModelUpCalls();

/// The keyframed transform of a marker: its curves at t (a channel without a curve is 0, not
/// its rest value), rotation from the negated angles, position in row 3.
struct MarkerAnimation {
  static void update(float t, const AnimVector3& translation, const AnimVector3& rotation, matrix4& out);
};

namespace MarkerNamespace {

class Marker {
 public:
  Marker() = default;
  Marker(const Marker&) = delete;
  Marker& operator=(const Marker&) = delete;

  /// Reads the MRKR form the reader stands in; false (error set) when it is cut short or
  /// longer than its fields.
  bool load(IFF& iff, std::string& error);
  /// The keyframed transform at t.
  matrix4 getTransform(float t) const;

  static int HandleHEAD(IFF* iff, IFFChunk* chunk, void* marker, void* error);
  static int HandleKEYF(IFF* iff, IFFChunk* chunk, void* marker, void* error);
  static int HandleANIM(IFF* iff, IFFChunk* chunk, void* marker, void* error);

  std::string name;
  std::string parentName;  ///< kept, not resolved
  int parentId = -1;
  matrix4 restTransform;
  vector3 restPosition;
  vector3 restRotation;
  AnimVector3 translation;
  AnimVector3 rotation;
};

}  // namespace MarkerNamespace

/// A named effect animation of the events script: how long one run lasts, whether it loops,
/// the range of its parent's effect variable it runs in and the markers it moves.
class EffectAnimation {
 public:
  void addChild(const EffectAnimation* child) { children.push_back(child); }
  void addMarker(int id) { markers.push_back(id); }

  std::string name;
  std::string parentName;
  float length = 1.0f;
  float inverseLength = 1.0f;  ///< turns elapsed seconds into normalised time
  bool loop = false;
  float minimum = 0.0f;
  float maximum = 0.0f;
  std::vector<int> markers;
  std::vector<const EffectAnimation*> children;  ///< not owned
};

class RenderModel : public StaticRenderModel {
 public:
  /// No mesh, markers or effect animations; hierarchy is not owned (may be null).
  explicit RenderModel(const HierarchyStatic* hierarchy);
  ~RenderModel() override;
  RenderModel(const RenderModel&) = delete;
  RenderModel& operator=(const RenderModel&) = delete;

  // ---- StaticRenderModel ----------------------------------------------------------------
  void addParseHandlers(IFF& iff) override { addParseHandlers(iff, this); }
  void setMesh(const ParentMesh* mesh) override { m_mesh = mesh; }
  /// Reads the events script at path (the event container is emptied first); true when the
  /// whole script was read.
  bool loadEvents(const char* path) override;
  const std::string& loadError() const override { return m_error; }
  bool hasEffectAnimation(const char* name) const override { return findEffectAnimation(name) >= 0; }
  int findMarker(const char* name) const override;

  /// Registers the MRKR form handler on the model file's reader.
  static void addParseHandlers(IFF& iff, RenderModel* model);
  static int HandleMRKR(IFF* iff, IFFChunk* chunk, void* model, void* unused);

  int getMarkerCount() const { return static_cast<int>(m_markers.size()); }
  const MarkerNamespace::Marker* getMarker(int id) const;
  /// −1 for −1 and for ids from the marker count on (parents are never resolved).
  int getMarkerParentID(int id) const;
  /// The rest transform; the identity for −1 and ids from the marker count on.
  void getMarkerTransform(int id, matrix4& out) const;
  /// The keyframed transform at t; the identity for −1 and ids from the marker count on.
  void getMarkerTransform(int id, float t, matrix4& out) const;
  /// The first effect animation of that name without regard to case; −1 for none, a null
  /// name or one beginning with "0".
  int findEffectAnimation(const char* name) const;
  const EffectAnimation* getEffectAnimation(int index) const;
  int getEffectAnimationCount() const { return static_cast<int>(m_animations.size()); }
  /// Reads the current table's "animations" list; false when it is no table or an entry is none.
  bool loadEffectAnimations(LuaConfig& lua);
  /// Reads one animation table (the current table) into animation.
  bool readAnimation(LuaConfig& lua, EffectAnimation* animation);

  const AnimEventContainer& getEvents() const { return m_events; }
  const HierarchyStatic* getHierarchy() const { return m_hierarchy; }
  const ParentMesh* getMesh() const { return m_mesh; }

 private:
  bool readEvents(LuaConfig& lua, std::string& why);

  const ParentMesh* m_mesh = nullptr;
  const HierarchyStatic* m_hierarchy;
  std::vector<std::unique_ptr<MarkerNamespace::Marker>> m_markers;
  std::vector<std::unique_ptr<EffectAnimation>> m_animations;
  AnimEventContainer m_events;
  std::string m_error;
};

/// Reads the current table (a list of two-string lists) into data's parameters; false when
/// an entry is not a pair of strings.
bool ReadEvent(LuaConfig& lua, AnimEventData& data);
/// Loads ahead of time what the event will start: the effects of its "fx" list (at most 8)
/// and the sound patch of its "sound".
void PrecacheFX(const AnimEventData& data);
/// The names of a comma-separated list (the event sink reads marker and effect lists the same
/// way): at most max non-empty names, from the first 1023 characters.
int GetRandomMarkerList(const char* list, std::vector<std::string>& names, int max);

/// Fills the world's up-call that makes the render model of each mesh-carrying model.
void renderModelFillUpCalls(WorldUpCalls& world);
