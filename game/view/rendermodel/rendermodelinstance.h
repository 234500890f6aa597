#pragma once
// Per-object playing of a render model: the effect animations running on one object with
// their times and event contexts (EffectAnimationList), the delivery of their events to the
// object's event sink, the markers they move and the per-frame updates the sink attaches
// (RenderModelInstance). Runs on the main thread in the visuals' render-time update; an
// update allocates nothing.

#include <list>
#include <memory>
#include <vector>

#include "core/math/matrix.h"
#include "game/view/rendermodel/animevent.h"

class EffectAnimation;
class HierarchyDynamic;
class RenderModel;
class Sob;

class EffectAnimationList {
 public:
  /// How the list reports the life of its animations; the base answers true and does nothing.
  /// One whose start or stop answers false is taken out of the list.
  class StateUpdate {
   public:
    virtual ~StateUpdate() = default;
    virtual bool start(const EffectAnimation& animation, AnimEventContext* context);
    virtual bool stop(const EffectAnimation& animation, AnimEventContext* context);
    /// From the previous to the current normalised time.
    virtual bool update(const EffectAnimation& animation, AnimEventContext* context, float t0, float t1);
  };

  struct AnimationInstance {
    float start = 0.0f;
    float last = 0.0f;
    const EffectAnimation* animation = nullptr;
    AnimEventContext context;
  };

  EffectAnimationList() = default;
  /// Stops every running animation.
  ~EffectAnimationList();
  EffectAnimationList(const EffectAnimationList&) = delete;
  EffectAnimationList& operator=(const EffectAnimationList&) = delete;

  /// Appends (not owned).
  void addStateUpdate(StateUpdate* update) { m_updates.push_back(update); }
  /// Starts a run at absolute time t; nothing for null.
  void startEffectAnimation(const EffectAnimation* animation, float t);
  /// Stops the earliest started run of the animation; nothing when none runs.
  void stopEffectAnimation(const EffectAnimation* animation);
  /// Makes exactly the variable's children whose range holds value run (at most 8 each way).
  void setEffectVariable(const EffectAnimation* variable, float value, float t);
  /// Advances every run to absolute time t; finished runs are stopped and removed.
  void update(float t, float dt);

  /// The earliest started run of the animation, or null.
  AnimationInstance* findAnimation(const EffectAnimation* animation);
  void onStartAnimation(AnimationInstance& instance);
  void onStopAnimation(AnimationInstance& instance);
  /// False when the run has finished.
  bool updateAnimation(AnimationInstance& instance, float t, float dt);

  const std::list<AnimationInstance>& getAnimations() const { return m_animations; }
  size_t getStateUpdateCount() const { return m_updates.size(); }

 private:
  // Offers a start or stop to every state update in order, taking out those answering false.
  void offer(bool (StateUpdate::*call)(const EffectAnimation&, AnimEventContext*), AnimationInstance& instance);

  std::list<AnimationInstance> m_animations;  // start order; runs keep their address
  std::vector<StateUpdate*> m_updates;
};

class RenderModelInstance {
 public:
  /// A per-frame update attached by the event sink (an effect or sound following a marker);
  /// false when it has finished.
  class ExtUpdate {
   public:
    virtual ~ExtUpdate() = default;
    virtual bool update() = 0;
  };

  /// Delivers the ambient events at a start and the passed events at each update.
  class TriggerAnimEvent : public EffectAnimationList::StateUpdate {
   public:
    explicit TriggerAnimEvent(RenderModelInstance& owner) : m_owner(owner) {}
    bool start(const EffectAnimation& animation, AnimEventContext* context) override;
    bool update(const EffectAnimation& animation, AnimEventContext* context, float t0, float t1) override;

   private:
    RenderModelInstance& m_owner;
  };

  /// Moves the animation's markers to their keyframed transforms at each update.
  class MarkerAnimUpdate : public EffectAnimationList::StateUpdate {
   public:
    explicit MarkerAnimUpdate(RenderModelInstance& owner) : m_owner(owner) {}
    bool update(const EffectAnimation& animation, AnimEventContext* context, float t0, float t1) override;

   private:
    RenderModelInstance& m_owner;
  };

  struct MarkerInstance {
    matrix4 transform;
  };

  /// No model or hierarchy; takes the sink (may be null).
  explicit RenderModelInstance(AnimEventSink* sink);
  /// Deletes the external updates and the sink, then stops the running animations.
  ~RenderModelInstance();
  RenderModelInstance(const RenderModelInstance&) = delete;
  RenderModelInstance& operator=(const RenderModelInstance&) = delete;

  /// Records the model; one with markers sets every marker instance to its rest transform.
  void setRenderModel(const RenderModel* model);
  void setHierarchy(const HierarchyDynamic* hierarchy) { m_hierarchy = hierarchy; }
  const RenderModel* getRenderModel() const { return m_model; }

  void startEffectAnimation(const char* name, float t);
  void stopEffectAnimation(const char* name);
  void setEffectVariable(const char* name, float value, float t);
  bool hasEffectAnimation(const char* name) const;
  /// Advances the animations to t, then runs the external updates (finished ones deleted).
  void update(const Sob* sob, float t, float dt);
  /// Takes ownership.
  void addExtUpdate(ExtUpdate* update) { m_extUpdates.emplace_back(update); }
  /// The current transform of a marker, or of a joint by its id after the markers; the
  /// identity for −1 and ids beyond both.
  void getMarkerTransform(int id, matrix4& out) const;

  AnimEventSink* getSink() const { return m_sink.get(); }
  EffectAnimationList& getAnimationList() { return m_list; }
  size_t getExtUpdateCount() const { return m_extUpdates.size(); }

 private:
  const EffectAnimation* find(const char* name) const;

  const RenderModel* m_model = nullptr;
  const HierarchyDynamic* m_hierarchy = nullptr;
  std::unique_ptr<AnimEventSink> m_sink;
  TriggerAnimEvent m_trigger{*this};
  MarkerAnimUpdate m_markerMover{*this};
  EffectAnimationList m_list;  // after the state updates: its destructor still calls them
  std::vector<std::unique_ptr<ExtUpdate>> m_extUpdates;
  std::vector<MarkerInstance> m_markers;
};
