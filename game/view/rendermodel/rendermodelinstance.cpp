/*
 * Plays effect animations on one object. RenderModelInstance looks a name up in its model and
 * hands the result to its EffectAnimationList, which keeps one entry per run and turns absolute
 * times into normalised spans. Each span goes to the registered state updates: one triggers the
 * model's events into the sink, the other writes the marker transforms that getMarkerTransform
 * reads back. External updates run after the animations, so they see the same frame's transforms.
 * State updates are held by plain pointer and must outlive the list, whose destructor still calls
 * them.
 */
#include "game/view/rendermodel/rendermodelinstance.h"

#include <algorithm>

#include "base/tkstring.h"
#include "game/view/rendermodel/rendermodel.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

// A variable drives at most this many children each way.
constexpr int kMaxVariableChildren = 8;

}  // namespace

bool EffectAnimationList::StateUpdate::start(const EffectAnimation&, AnimEventContext*) { return true; }
bool EffectAnimationList::StateUpdate::stop(const EffectAnimation&, AnimEventContext*) { return true; }
bool EffectAnimationList::StateUpdate::update(const EffectAnimation&, AnimEventContext*, float, float) { return true; }

EffectAnimationList::~EffectAnimationList() {
  for (AnimationInstance& instance : m_animations) onStopAnimation(instance);
}

// A run never holds a null animation, which is why the other methods dereference it unchecked.
// Setting last to t makes an update at the same t deliver nothing.
void EffectAnimationList::startEffectAnimation(const EffectAnimation* animation, float t) {
  if (animation == nullptr) return;
  AnimationInstance& instance = m_animations.emplace_back();
  instance.start = t;
  instance.last = t;
  instance.animation = animation;
  onStartAnimation(instance);
}

void EffectAnimationList::offer(bool (StateUpdate::*call)(const EffectAnimation&, AnimEventContext*),
                                AnimationInstance& instance) {
  // An erased state update is gone for later runs too, not just this one. The index stays put
  // after an erase because the next entry has moved into its place.
  for (size_t i = 0; i < m_updates.size();) {
    if ((m_updates[i]->*call)(*instance.animation, &instance.context))
      ++i;
    else
      m_updates.erase(m_updates.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void EffectAnimationList::onStartAnimation(AnimationInstance& instance) { offer(&StateUpdate::start, instance); }

void EffectAnimationList::onStopAnimation(AnimationInstance& instance) {
  // The state updates are called while the context is still intact; the stop is posted and the
  // context cleared only afterwards.
  offer(&StateUpdate::stop, instance);
  instance.context.Post(AnimEventContext::Stop);
  instance.context.Clear();
}

EffectAnimationList::AnimationInstance* EffectAnimationList::findAnimation(const EffectAnimation* animation) {
  for (AnimationInstance& instance : m_animations) {
    if (instance.animation == animation) return &instance;
  }
  return nullptr;
}

void EffectAnimationList::stopEffectAnimation(const EffectAnimation* animation) {
  for (auto it = m_animations.begin(); it != m_animations.end(); ++it) {
    if (it->animation != animation) continue;
    onStopAnimation(*it);
    m_animations.erase(it);
    return;
  }
}

bool EffectAnimationList::updateAnimation(AnimationInstance& instance, float t, float) {
  // A repeated or earlier time keeps the run and delivers nothing, so the spans only move forward.
  if (!(t > instance.last)) return true;
  const EffectAnimation& animation = *instance.animation;
  // A run of no length has no normalised time: it delivered its ambient events at its start
  // and ends here.
  if (!(animation.length > 0.0f)) return false;
  // With start 10, last 10.5, length 2 and inverseLength 0.5, t = 11 gives the span 0.25 to 0.5.
  // Had t been 12.5, a run that does not loop would end with 0.25 to 1, and a looping one would
  // get 0.25 to 1.25, as nothing is wrapped here. An elapsed time equal to the length does not
  // finish the run yet.
  const float elapsed = t - instance.start;
  const float from = (instance.last - instance.start) * animation.inverseLength;
  const bool finished = elapsed > animation.length && !animation.loop;
  const float to = finished ? 1.0f : elapsed * animation.inverseLength;
  for (StateUpdate* update : m_updates) {
    // The answer is ignored: unlike start and stop, update cannot take a state update out of the
    // list.
    update->update(animation, &instance.context, from, to);
    // The step ends at the first state update that learns the run has finished.
    if (finished) return false;
  }
  instance.last = t;
  return !finished;
}

void EffectAnimationList::update(float t, float dt) {
  for (auto it = m_animations.begin(); it != m_animations.end();) {
    if (updateAnimation(*it, t, dt)) {
      ++it;
      continue;
    }
    onStopAnimation(*it);
    it = m_animations.erase(it);
  }
}

void EffectAnimationList::setEffectVariable(const EffectAnimation* variable, float value, float t) {
  if (variable == nullptr) return;
  // Both sets are collected before anything changes, since stopping and starting edit
  // m_animations. A child in both sets is left alone and keeps its start time. The bounds are
  // inclusive: with ranges 0 to 0.5 and 0.5 to 1, the value 0.5 wants both children.
  const EffectAnimation* running[kMaxVariableChildren];
  const EffectAnimation* wanted[kMaxVariableChildren];
  int runningCount = 0, wantedCount = 0;
  for (const AnimationInstance& instance : m_animations) {
    if (runningCount == kMaxVariableChildren) break;
    if (lstrcmpi(instance.animation->parentName.c_str(), variable->name.c_str()) == 0)
      running[runningCount++] = instance.animation;
  }
  for (const EffectAnimation* child : variable->children) {
    if (wantedCount == kMaxVariableChildren) break;
    if (child->minimum <= value && value <= child->maximum) wanted[wantedCount++] = child;
  }
  for (int i = 0; i < runningCount; ++i) {
    if (std::find(wanted, wanted + wantedCount, running[i]) == wanted + wantedCount) stopEffectAnimation(running[i]);
  }
  for (int i = 0; i < wantedCount; ++i) {
    if (std::find(running, running + runningCount, wanted[i]) == running + runningCount)
      startEffectAnimation(wanted[i], t);
  }
}

bool RenderModelInstance::TriggerAnimEvent::start(const EffectAnimation& animation, AnimEventContext* context) {
  if (m_owner.m_model != nullptr)
    m_owner.m_model->getEvents().triggerAmbientEvents(animation.name.c_str(), m_owner.m_sink.get(), context);
  return true;
}

bool RenderModelInstance::TriggerAnimEvent::update(const EffectAnimation& animation, AnimEventContext* context,
                                                   float t0, float t1) {
  if (m_owner.m_model != nullptr)
    m_owner.m_model->getEvents().triggerEvents(animation.name.c_str(), t0, t1, m_owner.m_sink.get(), context);
  return true;
}

bool RenderModelInstance::MarkerAnimUpdate::update(const EffectAnimation& animation, AnimEventContext*, float,
                                                   float t1) {
  if (m_owner.m_model == nullptr) return true;
  for (int id : animation.markers) {
    // setRenderModel sizes m_markers; an id outside it is skipped.
    if (id >= 0 && static_cast<size_t>(id) < m_owner.m_markers.size())
      m_owner.m_model->getMarkerTransform(id, t1, m_owner.m_markers[static_cast<size_t>(id)].transform);
  }
  return true;
}

// The order matters: the final step of a finished run reaches the first state update alone, so the
// trigger delivers the events up to 1 and the markers get no move for that step.
RenderModelInstance::RenderModelInstance(AnimEventSink* sink) : m_sink(sink) {
  m_list.addStateUpdate(&m_trigger);
  m_list.addStateUpdate(&m_markerMover);
}

// Done by hand because members are destroyed in reverse order of declaration, which would stop the
// runs in m_list before m_sink was released.
RenderModelInstance::~RenderModelInstance() {
  m_extUpdates.clear();
  m_sink.reset();
}

void RenderModelInstance::setRenderModel(const RenderModel* model) {
  m_model = model;
  if (model == nullptr || model->getMarkerCount() == 0) return;
  m_markers.assign(static_cast<size_t>(model->getMarkerCount()), MarkerInstance{});
  for (size_t i = 0; i < m_markers.size(); ++i) model->getMarkerTransform(static_cast<int>(i), m_markers[i].transform);
}

const EffectAnimation* RenderModelInstance::find(const char* name) const {
  // Null without a model. The list ignores a null on start and finds no run for it on stop.
  return m_model != nullptr ? m_model->getEffectAnimation(m_model->findEffectAnimation(name)) : nullptr;
}

void RenderModelInstance::startEffectAnimation(const char* name, float t) {
  if (m_model != nullptr) m_list.startEffectAnimation(find(name), t);
}

void RenderModelInstance::stopEffectAnimation(const char* name) {
  if (m_model != nullptr) m_list.stopEffectAnimation(find(name));
}

void RenderModelInstance::setEffectVariable(const char* name, float value, float t) {
  if (m_model != nullptr) m_list.setEffectVariable(find(name), value, t);
}

bool RenderModelInstance::hasEffectAnimation(const char* name) const { return find(name) != nullptr; }

void RenderModelInstance::update(const Sob*, float t, float dt) {
  m_list.update(t, dt);
  size_t i = 0;
  while (i < m_extUpdates.size()) {
    if (m_extUpdates[i]->update()) {
      ++i;
      continue;
    }
    // The last update takes the finished one's place and runs next.
    if (i + 1 != m_extUpdates.size()) m_extUpdates[i] = std::move(m_extUpdates.back());
    m_extUpdates.pop_back();
  }
}

void RenderModelInstance::getMarkerTransform(int id, matrix4& out) const {
  // Each early return below leaves this identity in place. With 4 markers, ids 0 to 3 are markers
  // and id 6 is joint 2 of the static hierarchy's list; a joint without a stack also gives the
  // identity.
  out = matrix4::ident;
  if (id < 0) return;
  const size_t markers = m_model != nullptr ? static_cast<size_t>(m_model->getMarkerCount()) : 0;
  const size_t index = static_cast<size_t>(id);
  if (index < markers) {
    if (index < m_markers.size()) out = m_markers[index].transform;
    return;
  }
  if (m_hierarchy == nullptr || m_hierarchy->getStatic() == nullptr) return;
  const std::vector<HierarchyJoint*>& joints = m_hierarchy->getStatic()->getJointList();
  if (index - markers >= joints.size()) return;
  const JointAnimStack* stack = m_hierarchy->findStackByStatic(joints[index - markers]);
  if (stack != nullptr) out = stack->transform;
}
