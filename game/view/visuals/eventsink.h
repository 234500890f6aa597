#pragma once
// The event sink of a render-model visual: what an effect animation's events start on the
// object (an effect at a marker, a one-shot, speech or ambient sound, a game event), the
// per-frame updates that keep effects and ambient sounds on their markers, and the callbacks
// that stop them when their animation stops. Effects and sounds go through the view's up-calls
// (upcalls.h): without an effect manager an event's effect ends its handling, as it would
// were the effect dropped. Cosmetic choices (which of several names) use the C library's rand.
//
// Event parameters are data: keyword values ignore letter case and unknown ones leave the
// defaults; a number that does not parse or overflows gives 1; comma lists are cut to their
// buffer (with a trace) and to 8 names. Main thread only, in the visuals' render-time update.

#include <cstddef>

#include "core/containers/callback.h"
#include "core/math/matrix.h"
#include "game/view/rendermodel/animevent.h"
#include "game/view/rendermodel/rendermodelinstance.h"
#include "game/view/upcalls.h"

class Sob;

class RenderModelEventSink : public AnimEventSink {
 public:
  RenderModelEventSink(const Sob* sob, RenderModelInstance* instance) : m_instance(instance), m_sob(sob) {}
  /// Acts on one event; a detached sink ignores every event.
  void onEvent(AnimEvent& event, AnimEventContext* context) override;
  void detach() override { m_instance = nullptr; }

 private:
  RenderModelInstance* m_instance;
  const Sob* m_sob;
};

/// One name drawn with rand from a comma list (copied into buffer of size bytes, at most 8
/// names kept); null for a null or empty list or one without names.
const char* FindRandomMarker(const char* list, char* buffer, unsigned long size);
/// Splits text in place at commas (empty pieces skipped) into at most size names; their number.
unsigned long GetRandomMarkerList(char* text, char** names, unsigned long size);
namespace eventsink {
/// A rotation whose Z row is z ((0, 0, 1) for the zero vector); the side rows are the plain
/// cross products, not normalised; zero translation. Its own namespace keeps it apart from the
/// effects' three-argument function of that name, which has another rule.
void MakeAlignZAxis(matrix4& m, const vector3& z);
}  // namespace eventsink

/// The callbacks' functions: false asks the context to drop the callback.
bool FXAnimUpdate(AnimEventContext::ModeChange change, EffectHandle effect);
bool SoundKillKillKill(AnimEventContext::ModeChange change, long channel);
bool SoundAmbientKillKillKill(AnimEventContext::ModeChange change, const int& emitter);

/// Keeps an effect on its marker (or aligned between two points of the model) and shows it
/// with the object.
class RenderModelFXUpdate : public RenderModelInstance::ExtUpdate {
 public:
  explicit RenderModelFXUpdate(const Sob* sob) : m_sob(sob) {}
  void setup(RenderModelInstance* instance, const AnimEvent& event, EffectHandle effect, int marker);
  /// False once the effect is gone (or no effect manager runs).
  bool update() override;
  /// null: 1; "entity": the model mesh's bounding radius (1 without one); "radius": 1; else
  /// the number, 1 when it does not parse or overflows.
  static float calculateFXScale(const char* value, const RenderModelInstance* instance);

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  enum class Other : signed char { None, Self, Target };
  enum class Transform : signed char { Follow, SelfToOther, OtherMarker, OtherToSelf, None, Between };

 private:
  RenderModelInstance* m_instance = nullptr;
  EffectHandle m_effect = kInvalidEffect;
  const Sob* m_sob;
  int m_selfMarker = -1;
  int m_otherMarker = -1;
  float m_scale = 1.0f;
  Other m_other = Other::None;
  Transform m_transform = Transform::Follow;
  bool m_nlips = false;
  bool m_lengthByDistance = false;
};

/// Moves an ambient sound emitter with its marker.
class RenderModelSoundUpdate : public RenderModelInstance::ExtUpdate {
 public:
  explicit RenderModelSoundUpdate(const Sob* sob) : m_sob(sob) {}
  virtual ~RenderModelSoundUpdate() = default;
  void setup(RenderModelInstance* instance, int emitter, int marker);
  /// False once the emitter is gone.
  bool update() override;
  virtual void getSelfTransform(matrix4& out) const;
  virtual bool isAudible() const { return true; }

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

 private:
  RenderModelInstance* m_instance = nullptr;
  const Sob* m_sob;
  int m_marker = -1;
  int m_emitter = -1;
};
