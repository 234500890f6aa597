#pragma once
// Animation events: the named string parameters a render model's events script ties to its
// effect animations (which effect to start, which sound, at which marker), stored per
// animation by normalised time and delivered to an object's event sink when the animation
// starts or passes them. Whatever a sink starts may bind to the running animation's context,
// which tells it when the animation stops. Main thread only; the parameter dictionaries are
// global.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/callback.h"

class AnimEventContext;
class AnimEventSink;
class Dictionary;

/// The interning dictionaries of parameter names and of parameter values (case-sensitive).
Dictionary& animEventParamNames();
Dictionary& animEventParamValues();

/// One event record: a name (empty for scripted events) and its parameters in the order
/// added; a name may repeat, and lookups find its first occurrence.
class AnimEventData {
 public:
  AnimEventData() = default;

  void addParam(const char* name, const char* value);
  void clearParams() { m_params.clear(); }
  /// The index of the first parameter of that name, or −1.
  int findParamIndex(const char* name) const;
  /// The value of the first parameter of that name, or null.
  const char* findParam(const char* name) const;
  /// The value of parameter i ("" for a key the value dictionary does not know).
  const char* getParamValue(unsigned long i) const;
  unsigned long getParamCount() const { return static_cast<unsigned long>(m_params.size()); }
  const std::string& getName() const { return m_name; }
  void setName(const std::string& name) { m_name = name; }

 private:
  std::string m_name;
  std::vector<std::pair<uint32_t, uint32_t>> m_params;  // name key, value key
};

/// An event as one delivery hands it to a sink: the record and which of its parameters the
/// sink has not consumed yet.
class AnimEvent {
 public:
  /// Every parameter readable.
  AnimEvent(const AnimEventSink* sink, const AnimEventData& data) : m_sink(sink), m_data(&data) {}

  const std::string& getName() const { return m_data->getName(); }
  const AnimEventData& getData() const { return *m_data; }
  /// The first parameter of that name unless consumed; a value "%name" reads the sink's
  /// variable of that name. Null when absent, consumed or an unknown variable.
  const char* findParam(const char* name) const;
  /// Consumes the first parameter of that name. Parameters from index 32 on cannot be
  /// consumed and stay readable.
  void invalidateParam(const char* name);

 private:
  const AnimEventSink* m_sink;
  const AnimEventData* m_data;
  uint32_t m_valid = 0xFFFFFFFFu;
};

/// The receiver of an object's events (the object's visuals implement it).
class AnimEventSink {
 public:
  virtual ~AnimEventSink() = default;
  virtual void onEvent(AnimEvent& event, AnimEventContext* context) = 0;
  virtual void detach() = 0;
  /// The value of the first variable of that name, or null when there is none or it is empty.
  const char* getVariable(const char* name) const;

 protected:
  std::vector<std::pair<std::string, std::string>> m_variables;
};

/// The context of one running effect animation: callbacks of what its events started, told
/// when the animation's mode changes.
class AnimEventContext {
 public:
  enum ModeChange : int32_t { Show = 0, Hide = 1, Stop = 2 };
  using Callback = ::Callback::Obj1wRet<bool, ModeChange>;

  void Bind(const Callback& callback) { m_callbacks.push_back(callback); }
  /// Calls every callback; one answering false is dropped, the last one taking its place
  /// (and still being called).
  void Post(ModeChange change);
  void Clear() { m_callbacks.clear(); }
  size_t size() const { return m_callbacks.size(); }

 private:
  std::vector<Callback> m_callbacks;
};

/// A render model's events, by animation name (lower case, sorted) and normalised time
/// (0 the start, 1 the end of one run; −0.00001 and below: ambient, delivered at the start).
class AnimEventContainer {
 public:
  struct Event {
    float time = -1.0f;
    AnimEventData data;
    bool operator<(const Event& other) const { return time < other.time; }
  };
  struct Animation {
    std::string name;
    std::vector<Event> events;  // ascending time
  };

  AnimEventContainer() = default;
  void reset() { m_animations.clear(); }
  /// Stores a copy under its "anim" parameter (lower-cased; "" without it) at its "animtime"
  /// (−1, ambient, without it).
  void addEvent(const AnimEventData& data);
  /// Delivers the named animation's ambient events in order.
  void triggerAmbientEvents(const char* name, AnimEventSink* sink, AnimEventContext* context) const;
  /// Delivers the events from t0 to t1, both included; t1 below t0 wraps through the end.
  void triggerEvents(const char* name, float t0, float t1, AnimEventSink* sink, AnimEventContext* context) const;
  /// The animation of that name, compared without case; null when there is none.
  const Animation* findAnimation(const char* name) const;
  const std::vector<Animation>& getAnimations() const { return m_animations; }

 private:
  std::vector<Animation> m_animations;
};
