#pragma once
// What one squadron is doing as far as the player's order feedback is concerned: the kind of
// command, the squadron and where it is headed (a point that follows an object or a fixed
// position). The order senders queue one on each ordered squadron when the local player's
// orders go out (Squadron::pushPendingFeedback), and the squadron drops it when the order is
// carried out; the feedback drawing reads them on the render clock. Not saved; main thread.

#include <cstdint>

#include "core/math/vector.h"
#include "game/world/dynamicpoint.h"

class Command;
class SobID;
class Squadron;

class OrderFeedbackInfo {
 public:
  /// Kind 0, no squadron, an empty point.
  OrderFeedbackInfo() = default;
  /// The target follows the object that id names (nothing when it is gone).
  OrderFeedbackInfo(uint32_t kind, Squadron* squadron, const SobID& id);
  /// The target is a fixed position.
  OrderFeedbackInfo(uint32_t kind, Squadron* squadron, const vector3& position);
  /// The command's kind and squadron, and its visual destination as it is now.
  explicit OrderFeedbackInfo(const Command& command);

  uint32_t m_kind = 0;
  /// Not owned.
  Squadron* m_squadron = nullptr;
  DynamicPoint m_target;
  /// The send sequence of the order that queued it (0: none), so that the order's execution
  /// removes its own entries only.
  uint32_t m_sequence = 0;
};
