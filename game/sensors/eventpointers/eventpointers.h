#pragma once
// Event pointers: on-screen markers that mission scripts attach to space objects, one per
// object, drawn as a coloured frame around the object while it is in view; a pointer sound plays
// when one is added. The world owns the one manager (its member "m_eventPointerManager", made
// through the factory eventPointersFillWorldUpCalls registers) and saves it with the game; the
// command interface draws it in its 2-D pass. Pointers are local to the player's copy: the
// manager answers that it is not deterministic. Main thread only.

#include <cstdint>
#include <map>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"

class Camera;
class SelTarg;
class Sob;
struct WorldUpCalls;

class EventPointerManager : public Saveable {
 public:
  struct EventPointer {
    vector4 colour;
    float radius = 0.0f;  ///< 0: the object's own size
  };
  /// What draws one pointer: the menu support's frame around a selection target, with the
  /// direction vector (180, 0), the target, 1, the colour and 1.
  using DrawToTarget = void (*)(const vector2& direction, const SelTarg& target, float scale, const vector4& colour,
                                float alpha);
  /// Where a pointer is drawn: the camera to draw with (null: nothing is drawn), whether the
  /// sensors view is on, and the camera's current, minimum and maximum distance.
  struct View {
    const Camera* camera = nullptr;
    bool sensors = false;
    float distance = 0.0f, minDistance = 0.0f, maxDistance = 0.0f;
  };

  EventPointerManager();
  ~EventPointerManager() override = default;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "EventPointerManager"; }
  bool isDeterministic() override { return false; }

  /// The object's numeric id; a second pointer for the same object keeps the first one and
  /// plays no sound. 0 for no object.
  uint32_t AddEvent(Sob* object, const vector4& colour, float radius);
  void RemoveEvent(uint32_t id);
  /// Draws the pointers of the objects in view; a pointer whose object is gone is erased.
  void Render();
  void Render(const View& view);

  const std::map<uint32_t, EventPointer>& pointers() const { return m_eventmap; }

  /// The pointer frame's drawing (the front end's menu support fills it).
  static void setDrawToTarget(DrawToTarget draw);
  /// Where the pointers are drawn from (the command interface fills it).
  static void setViewSource(View (*source)());
  /// The on-screen size of a pointer: at least 0.04, and in the sensors view reduced by up to
  /// 0.031 as the camera goes from its minimum to its maximum distance.
  static float pointerSize(float targetSize, const View& view);

 private:
  static bool savePointers(void* field, SaveGameData* data, SaveType type);
  static bool restorePointers(void* field, SaveGameData* data);

  std::map<uint32_t, EventPointer> m_eventmap;
  int m_sound = -1;
};

/// The world's factory of its member "m_eventPointerManager".
void eventPointersFillWorldUpCalls(WorldUpCalls& world);
/// The world's manager, or null.
EventPointerManager* eventPointerManager();
