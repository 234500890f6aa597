#pragma once
// FrameOrders: the orders one player (or, on one machine, every player) gives for one
// simulation frame, with a 16-bit synchronisation tag summarising the sender's world. The
// transports queue, send, receive and execute these lists; the wire form is the body of every
// frame packet and the unit of recordings.
//
// Wire form: the tag's low byte, its high byte, then the orders' wire forms back to back. Bit 7
// of the tag is always set, so a list's first byte is 0x80 or above while an order's (and other
// game messages') is below. Extract reads the two tag bytes high byte first, so an extracted
// tag is the sender's with its bytes exchanged; every compared tag is an extracted one.
//
// Bytes are outside input: Extract keeps the orders before the first one that does not decode
// and ignores the rest. Execute skips an order whose player is no player of the match (the wire
// allows 0 to 7). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/byteio.h"
#include "game/session/order.h"

class FrameOrders {
 public:
  /// The tag of a list that carries no checksum; synchronisation checks ignore such lists.
  static constexpr uint16_t NoChecksumTag = 27113;

  /// The tag of a 32-bit value: ((x >> 16) ^ x) & 0xFFFF with bit 7 set.
  static uint16_t TagOf(uint32_t x) { return static_cast<uint16_t>((((x >> 16) ^ x) & 0xFFFF) | 0x80); }

  /// An empty list tagged from x.
  explicit FrameOrders(uint32_t x);
  /// Deletes the orders.
  ~FrameOrders();
  FrameOrders(const FrameOrders&) = delete;
  FrameOrders& operator=(const FrameOrders&) = delete;

  /// Appends order (null is ignored) and takes it over.
  void AddOrder(std::unique_ptr<Order> order);
  /// Exchanges tags and orders.
  void swap(FrameOrders& other);
  /// Appends the wire form.
  void Serialize(ByteWriter& out) const;
  /// A list read from its wire form; null when the two tag bytes are not there.
  static std::unique_ptr<FrameOrders> Extract(ByteReader& in);
  /// Writes the list into the frame-orders log (opened on the first call of the run, "FrameOrders"
  /// with the extension "log"), then executes every order of a player of the match in list order.
  void Execute() const;
  /// The log lines of a non-empty list for frame: "Frame number %d:" and one line per order.
  std::vector<std::string> LogLines(uint32_t frame) const;

  uint16_t getTag() const { return m_tag; }
  const std::vector<std::unique_ptr<Order>>& getOrders() const { return m_orders; }
  bool empty() const { return m_orders.empty(); }

 private:
  FrameOrders(uint16_t tag, std::vector<std::unique_ptr<Order>> orders) : m_tag(tag), m_orders(std::move(orders)) {}

  uint16_t m_tag;
  std::vector<std::unique_ptr<Order>> m_orders;
};
