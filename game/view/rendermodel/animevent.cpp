/*
 * Files event records under their animation's name and hands the ones that are due to a sink.
 * Parameter names and values are interned in two global dictionaries, so a record holds pairs of
 * integer keys instead of text. Adding an event keeps the animations sorted by lower-case name and
 * each animation's events by time; the binary search and the early stop in timed delivery both
 * rest on that order. Delivery wraps the stored record in a short-lived view with its own
 * consumption mask, so what a sink consumes never changes the record.
 */
#include "game/view/rendermodel/animevent.h"

#include <algorithm>
#include <cstring>

#include "core/dictionary.h"
#include "core/strings.h"

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Byte-wise order of a stored (lower-case) name against a requested name read in lower case,
// without copying the request: delivery runs every frame and must not allocate.
int compareLowered(const std::string& stored, const char* name) {
  size_t i = 0;
  for (; i < stored.size() && name[i] != '\0'; ++i) {
    // Compared as unsigned bytes, as std::string's own < does. addEvent sorts by that <, so a
    // signed comparison here would misdirect the search for names with bytes above 127.
    const unsigned char a = static_cast<unsigned char>(stored[i]);
    const unsigned char b = static_cast<unsigned char>(lower(name[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (i < stored.size()) return 1;
  // Stored "run" against "Runner" ends here with -1: the shorter name sorts first.
  return name[i] != '\0' ? -1 : 0;
}

void deliver(const AnimEventContainer::Event& event, AnimEventSink* sink, AnimEventContext* context) {
  AnimEvent delivered(sink, event.data);
  sink->onEvent(delivered, context);
}

}  // namespace

Dictionary& animEventParamNames() {
  static Dictionary names(true);
  return names;
}

Dictionary& animEventParamValues() {
  static Dictionary values(true);
  return values;
}

void AnimEventData::addParam(const char* name, const char* value) {
  m_params.emplace_back(static_cast<uint32_t>(animEventParamNames().GetKey(name)),
                        static_cast<uint32_t>(animEventParamValues().GetKey(value)));
}

int AnimEventData::findParamIndex(const char* name) const {
  if (name == nullptr) return -1;
  const uint32_t key = static_cast<uint32_t>(animEventParamNames().GetKey(name));
  for (size_t i = 0; i < m_params.size(); ++i) {
    if (m_params[i].first == key) return static_cast<int>(i);
  }
  return -1;
}

const char* AnimEventData::findParam(const char* name) const {
  const int index = findParamIndex(name);
  // Without the test, -1 would become a huge index and give "" where callers expect null for an
  // absent parameter.
  return index < 0 ? nullptr : getParamValue(static_cast<unsigned long>(index));
}

const char* AnimEventData::getParamValue(unsigned long i) const {
  if (i >= m_params.size()) return "";
  return animEventParamValues().GetString(m_params[i].second);
}

const char* AnimEvent::findParam(const char* name) const {
  // This is the first occurrence, so once it is consumed a repeated name reads as absent, even
  // though a later occurrence is untouched.
  const int index = m_data->findParamIndex(name);
  if (index < 0) return nullptr;
  // The mask addresses the first 32 parameters; later ones cannot be consumed.
  if (index < 32 && (m_valid & (1u << index)) == 0) return nullptr;
  const char* value = m_data->getParamValue(static_cast<unsigned long>(index));
  if (value[0] == '%') return m_sink != nullptr ? m_sink->getVariable(value + 1) : nullptr;
  return value;
}

void AnimEvent::invalidateParam(const char* name) {
  const int index = m_data->findParamIndex(name);
  // Shifting a 32-bit value by 32 or more is undefined, hence the limit. Index 3 clears bit 3
  // (0x8).
  if (index >= 0 && index < 32) m_valid &= ~(1u << index);
}

const char* AnimEventSink::getVariable(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const auto& variable : m_variables) {
    if (variable.first == name) return variable.second.empty() ? nullptr : variable.second.c_str();
  }
  return nullptr;
}

void AnimEventContext::Post(ModeChange change) {
  size_t i = 0;
  // With A, B and C bound and A answering false, C moves to slot 0 while i stays, so the calls run
  // A, C, B. Binding order is not kept after a drop.
  while (i < m_callbacks.size()) {
    if (m_callbacks[i](change)) {
      ++i;
      continue;
    }
    // The last callback takes the dropped one's place and is called next.
    if (i + 1 != m_callbacks.size()) m_callbacks[i] = m_callbacks.back();
    m_callbacks.pop_back();
  }
}

void AnimEventContainer::addEvent(const AnimEventData& data) {
  std::string name;
  if (const char* anim = data.findParam("anim")) {
    name = anim;
    for (char& c : name) c = lower(c);
  }
  const char* animTime = data.findParam("animtime");
  Event event;
  event.time = animTime != nullptr ? static_cast<float>(ascii_atod(animTime)) : -1.0f;
  event.data = data;
  auto at = std::lower_bound(m_animations.begin(), m_animations.end(), name,
                             [](const Animation& a, const std::string& n) { return a.name < n; });
  // Inserting at the lower bound keeps the names sorted and unique; insert may move the storage,
  // so the iterator is taken anew.
  if (at == m_animations.end() || at->name != name) at = m_animations.insert(at, Animation{name, {}});
  at->events.push_back(std::move(event));
  // The stable sort leaves events of equal time in the order they were added, which is also their
  // delivery order.
  std::stable_sort(at->events.begin(), at->events.end());
}

const AnimEventContainer::Animation* AnimEventContainer::findAnimation(const char* name) const {
  if (name == nullptr) return nullptr;
  size_t low = 0, high = m_animations.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const int order = compareLowered(m_animations[middle].name, name);
    if (order == 0) return &m_animations[middle];
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return nullptr;
}

void AnimEventContainer::triggerAmbientEvents(const char* name, AnimEventSink* sink, AnimEventContext* context) const {
  if (sink == nullptr) return;
  const Animation* animation = findAnimation(name);
  if (animation == nullptr) return;
  for (const Event& event : animation->events) {
    if (event.time >= -100000.0f && event.time <= -0.00001f) deliver(event, sink, context);
  }
}

void AnimEventContainer::triggerEvents(const char* name, float t0, float t1, AnimEventSink* sink,
                                       AnimEventContext* context) const {
  // An empty step delivers nothing, not even an event lying exactly at t0.
  if (sink == nullptr || t0 == t1) return;
  const Animation* animation = findAnimation(name);
  if (animation == nullptr) return;
  auto range = [&](float from, float to) {
    for (const Event& event : animation->events) {
      if (event.time > to) break;
      if (event.time >= from) deliver(event, sink, context);
    }
  };
  // A looping run from 0.9 to 0.2 delivers 0.9 to 1 first, then 0 to 0.2.
  if (t1 < t0) {
    range(t0, 1.0f);
    range(0.0f, t1);
  } else {
    range(t0, t1);
  }
}
