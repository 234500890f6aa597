#pragma once
// EffectContainer: the effects manager's container of the effects attached to one space object
// (the view's EffectContainerBase). Each attached effect is up to four instances of one effect
// type, placed each drawn frame at the object's origin, at an offset in its frame, or at a
// marker of its render model, and shown only while the object may show its effects (its render
// transform exists, it is not hidden, the local player sees it, every filter agrees).
//
// Containers come from a pool of 1000 that grows by blocks. Nothing here is saved or writes
// simulation state; "random" marker choices draw from the container's own C-library-style
// sequence, so no other caller of rand sees them. Main thread only; nothing here fails.

#include <cstdint>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "fx/fxmanager.h"
#include "game/view/visuals/effectcontainer.h"

class RenderModelInstance;
class SobVis;

class EffectContainer final : public EffectContainerBase {
 public:
  /// Where an effect sits, chosen by the attach-point name.
  enum AttachType : int32_t {
    AttachNone = 0,      ///< null or empty: stays where it was made
    AttachRoot = 1,      ///< "root"
    AttachCenter = 2,    ///< "center" or "centre", placed as "root"
    AttachRandom = 3,    ///< "random": a random marker of the model
    AttachMarker = 4,    ///< any other name: the model's marker of that name
    AttachRelative = 5,  ///< "relative": the offset and orientation in the object's frame
  };
  static constexpr unsigned kCopies = 4;

  struct Effect {
    FXManager::Handle handles[kCopies]{};
    int markers[kCopies]{};
    int32_t attachType = AttachNone;
    bool inUse = false;
    uint32_t flags = 0;
    float nlips = 0.0f;
    vector3 offset;
    matrix3 orientation;
  };

  /// A container for sob's effects (instance: the render model's, null for weapon fire).
  EffectContainer(SobVis* visual, const Sob* sob, RenderModelInstance* instance);
  /// Stops every instance of every record, so that running effects end by themselves.
  ~EffectContainer() override;

  /// The attach type of an attach-point name (case-insensitive).
  static int32_t AttachTypeOf(const char* attach);

  unsigned attachEffect(const char* type, const char* attach, unsigned long count, float scale,
                        const vector3& offset, const matrix3& orientation) override;
  void update(const Camera& camera, float renderTime, float dt, bool visible) override;
  void place(const Camera& camera, bool visible) override;
  /// Places one effect's live instances (camera null: no depth sizing); a record whose
  /// instances are all dead ends not in use.
  void updateEffect(const Camera* camera, Effect& effect, bool visible);
  /// Whether sob's effects may show.
  bool effectVisible(const Sob* sob) const;
  void deleteEffect(unsigned index) override;
  void setEffectFarMode(unsigned index, bool on) override;
  void setEffectScale(unsigned index, float scale) override;
  void setEffectFadeT(unsigned index, float fade) override;
  void setEffectLength(unsigned index, float length) override;
  void setEffectNlips(unsigned index, float nlips) override;
  void addEffectFlag(unsigned index, unsigned bit) override;
  void addVisUpdate(EffectContainerVisUpdate* filter) override;

  /// The record of an index; null for 0 and indices never handed out.
  const Effect* getEffect(unsigned index) const;

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

 private:
  Effect* record(unsigned index);
  /// Applies op to each handle of the effect in use at index.
  template <class Op>
  void forEachHandle(unsigned index, Op op);

  SobVis* m_visual;
  const Sob* m_sob;
  RenderModelInstance* m_instance;
  std::vector<Effect> m_effects;
  std::vector<EffectContainerVisUpdate*> m_filters;
};

/// The factory the view's EffectsUpCalls::makeContainer answers with.
EffectContainerBase* effectContainerMake(SobVis* visual, const Sob* sob, RenderModelInstance* instance);
