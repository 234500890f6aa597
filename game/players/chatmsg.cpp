/*
 * Keeps the recipient and kind of the next outgoing message until its text is accepted, and queues
 * received messages in a ring for a reader that polls. Running counts mark the oldest, next
 * written and next read message; a count modulo the ring size gives the slot.
 */
#include "game/players/chatmsg.h"

#include "game/players/alliance.h"
#include "game/players/upcalls.h"

namespace {

ChatMsg* s_chatMsg = nullptr;

}  // namespace

ChatMsg::ChatMsg() : m_recipient(LocalPlayerIndex()) {}

ChatMsg* ChatMsg::instance() {
  if (s_chatMsg == nullptr) s_chatMsg = new ChatMsg();
  return s_chatMsg;
}

bool ChatMsg::shutdown() {
  delete s_chatMsg;
  s_chatMsg = nullptr;
  return true;
}

void ChatMsg::initMessage(int8_t recipient) {
  m_recipient = recipient;
  m_kind = CMT_Private;
}

void ChatMsg::initMessage(ChatMsgType kind) {
  m_recipient = LocalPlayerIndex();
  m_kind = kind;
}

void ChatMsg::onAccept(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return;
  playersUpCalls().sendChat(static_cast<int8_t>(LocalPlayerIndex()), static_cast<int8_t>(m_recipient), m_kind, text);
}

void ChatMsg::receiveMessage(int8_t sender, int8_t recipient, int32_t kind, const std::wstring& text) {
  Slot& slot = m_ring[static_cast<size_t>(m_written % kRingSize)];
  slot.text = text;
  slot.sender = sender;
  slot.recipient = recipient;
  slot.kind = kind;
  ++m_written;
  // The 100th message raises the oldest count from 0 to 1, leaving 99 readable.
  if (m_written - m_oldest == kRingSize) ++m_oldest;
}

bool ChatMsg::getReceivedMessage(std::wstring& text, int8_t& sender, int32_t& kind, int8_t& recipient) {
  // Lifts the initial -1 to a valid index and skips messages dropped since the last read.
  if (m_read < m_oldest) m_read = m_oldest;
  if (m_read == m_written) return false;
  const Slot& slot = m_ring[static_cast<size_t>(m_read % kRingSize)];
  text = slot.text;
  sender = slot.sender;
  kind = slot.kind;
  recipient = slot.recipient;
  ++m_read;
  return true;
}
