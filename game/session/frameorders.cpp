/*
 * Keeps one frame's orders under a 16-bit tag, converts them to and from bytes, and executes them
 * in the order they were added. The byte form is two tag bytes followed by the serialized orders,
 * with no count, so reading runs until the data ends.
 */
#include "game/session/frameorders.h"

#include <cstdio>

#include "core/debug.h"
#include "core/logfile.h"
#include "game/world/universe.h"

FrameOrders::FrameOrders(uint32_t x) : m_tag(TagOf(x)) {}

FrameOrders::~FrameOrders() = default;

void FrameOrders::AddOrder(std::unique_ptr<Order> order) {
  // Dropping null here lets the loops over m_orders dereference without a check.
  if (order) m_orders.push_back(std::move(order));
}

void FrameOrders::swap(FrameOrders& other) {
  std::swap(m_tag, other.m_tag);
  m_orders.swap(other.m_orders);
}

void FrameOrders::Serialize(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(m_tag));
  out.U8(static_cast<uint8_t>(m_tag >> 8));
  for (const auto& order : m_orders) order->Serialize(out);
}

std::unique_ptr<FrameOrders> FrameOrders::Extract(ByteReader& in) {
  const uint8_t first = in.U8();
  const uint8_t second = in.U8();
  if (!in.Ok()) return nullptr;
  std::vector<std::unique_ptr<Order>> orders;
  while (in.Ok() && in.Remaining() > 0) {
    std::unique_ptr<Order> order = ExtractOrder(in);
    // An unreadable order ends the loop, but those read before it are still returned; null comes
    // back only when the tag can't be read.
    if (!order) break;
    orders.push_back(std::move(order));
  }
  return std::unique_ptr<FrameOrders>(new FrameOrders(static_cast<uint16_t>(first * 256 + second), std::move(orders)));
}

std::vector<std::string> FrameOrders::LogLines(uint32_t frame) const {
  std::vector<std::string> lines;
  if (m_orders.empty()) return lines;
  char text[64];
  std::snprintf(text, sizeof(text), "Frame number %d:", static_cast<int>(frame));
  lines.emplace_back(text);
  for (const auto& order : m_orders) {
    std::snprintf(text, sizeof(text), "   Player %d, Order %02X: (", order->getPlayer(), order->getType());
    std::string line = text;
    ByteWriter bytes;
    order->Serialize(bytes);
    const std::vector<uint8_t>& b = bytes.Buffer();
    for (std::size_t i = 0; i < b.size(); ++i) {
      // Sets the first two bytes apart: 01 02 03 is logged as "0102-03".
      if (i == 2) line += '-';
      std::snprintf(text, sizeof(text), "%02X", b[i]);
      line += text;
    }
    line += ')';
    lines.push_back(std::move(line));
  }
  return lines;
}

void FrameOrders::Execute() const {
  static LogFile s_log;
  static bool s_created = false;
  if (!s_created) {
    // Set before the attempt, so a log that fails to open isn't retried each frame.
    s_created = true;
    s_log.Create("FrameOrders", "log");
  }
  const uint32_t frame = universe != nullptr ? universe->getFrameCount() : 0;
  // Logging comes before the player check below, so ignored orders are logged too.
  if (s_log.IsOpened())
    for (const std::string& line : LogLines(frame)) s_log.puts(line.c_str());
  // Without a universe the count is 0 and every order is skipped; with two players, only orders of
  // players 0 and 1 run.
  const uint32_t players = universe != nullptr ? universe->playerCount() : 0;
  for (const auto& order : m_orders) {
    // The wire allows players 0 to 7; a match has fewer.
    if (order->getPlayer() >= players) {
      dbTracef("FrameOrders: order %s of player %d ignored: no such player in this match", orderNameGet(order->getType()),
               order->getPlayer());
      continue;
    }
    order->Execute();
  }
}
