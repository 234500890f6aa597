#pragma once
// UIProxy: the local player's order feedback between sending an order and its execution. When
// the match sends one of the local player's orders, the proxy queues on each ordered squadron
// what the squadron is about to do (its destination or its target, Squadron::
// pushPendingFeedback); when that order comes back to run, it removes the entries that order
// queued, and only those. The order-feedback drawing reads the queues.
//
// The match owns one proxy while it runs, except while a recording plays back; the session's
// up-calls orderSent and orderReceived reach it. Render clock only: nothing it reads or writes
// belongs to the simulation. Main thread only.

#include <cstdint>
#include <deque>
#include <vector>

class Order;
struct SessionUpCalls;
class SquadronList2SobBase;
class SquadronList2SelectionBase;

class UIProxy {
 public:
  /// The feedback kind (the primary command shown) of each order type; 0 for none.
  static const uint32_t orderMapToPrimaryCommand[52];

  /// Queues the feedback of a local order being sent.
  void OnOrderSend(const Order& order);
  /// Retires the feedback the same order queued when it was sent.
  void OnOrderReceived(const Order& order);
  /// The two cases of OnOrderSend for orders with one target object and with a set of them.
  void OnSendSquadronList2SobOrder(const SquadronList2SobBase& order);
  void OnSendSquadronList2SelectionOrder(const SquadronList2SelectionBase& order);

  /// Fills the session's orderSent and orderReceived with the running match's proxy.
  static void fillSessionUpCalls(SessionUpCalls& session);

 private:
  // An order sent and not yet run: its wire bytes and the sequence its entries carry.
  struct Sent {
    std::vector<uint8_t> bytes;
    uint32_t sequence;
  };
  uint32_t m_sequence = 0;
  std::deque<Sent> m_sent;
};
