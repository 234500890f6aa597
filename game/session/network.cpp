/*
 * Collects orders in a pending frame and runs them at the next step, after raising the world's
 * frame count; playback lets the registered recorder act first and stops at the recording's end.
 */
#include "game/session/network.h"

#include <utility>

#include "game/session/recorder.h"
#include "game/world/universe.h"

namespace {
Recorder* g_recorder = nullptr;
}  // namespace

Recorder* Recorder::i() { return g_recorder; }
void Recorder::set(Recorder* recorder) { g_recorder = recorder; }

DummyNetwork::DummyNetwork() : m_frame(std::make_unique<FrameOrders>(0)) {}

void DummyNetwork::SendOrder(std::unique_ptr<Order> order) {
  if (!order) return;
  // Must come before the move below, which leaves order empty.
  if (RecorderRecording()) Recorder::i()->savePacket(*order);
  m_frame->AddOrder(std::move(order));
}

bool DummyNetwork::Execute() {
  if (universe != nullptr) universe->incrementFrameCount();
  // A fresh frame first: orders the executed ones send belong to the next frame.
  std::unique_ptr<FrameOrders> frame = std::exchange(m_frame, std::make_unique<FrameOrders>(0));
  frame->Execute();
  return true;
}

bool PlaybackNetwork::Execute() {
  Recorder* recorder = Recorder::i();
  // Asked before DummyNetwork::Execute raises the counter, so the recorder sees the number of
  // frames already run.
  if (recorder != nullptr && recorder->playRecordedGame(universe != nullptr ? universe->getFrameCount() : 0) ==
                                 Recorder::EndOfRecording)
    return false;
  return DummyNetwork::Execute();
}
