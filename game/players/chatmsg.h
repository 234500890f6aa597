#pragma once
// Chat between players: the outgoing message's recipient and kind, prepared by the chat screen
// and sent as a chat order when the text is accepted, and the ring of received messages the
// chat screen takes one by one. Received messages live from one game to the next and are never
// saved; nothing here is read by the simulation. Main thread only.

#include <array>
#include <cstdint>
#include <string>

/// The kind of a chat message.
enum ChatMsgType : int32_t {
  CMT_Private = 1,  ///< to one player
  CMT_Team = 2,     ///< to the sender's team
  CMT_All = 3,      ///< to everybody
};

class ChatMsg {
 public:
  /// The number of slots of the ring; at most one less are readable.
  static constexpr int32_t kRingSize = 100;

  /// The service, made on first use with the local player as recipient and a private kind.
  static ChatMsg* instance();
  /// Deletes the service (the application's shut-down); true.
  static bool shutdown();

  /// Prepares a private message to recipient.
  void initMessage(int8_t recipient);
  /// Prepares a message of kind, with the local player as recipient.
  void initMessage(ChatMsgType kind);
  /// Sends text as a chat order of the local player; nothing for a null or empty text.
  void onAccept(const wchar_t* text);
  /// A chat order executed: the message takes the next slot; when a 100th message is waiting
  /// the oldest unread one is dropped.
  void receiveMessage(int8_t sender, int8_t recipient, int32_t kind, const std::wstring& text);
  /// Copies out the next unread message; false when there is none.
  bool getReceivedMessage(std::wstring& text, int8_t& sender, int32_t& kind, int8_t& recipient);

  int32_t getRecipient() const { return m_recipient; }
  ChatMsgType getKind() const { return m_kind; }

 private:
  ChatMsg();

  struct Slot {
    std::wstring text;
    int8_t sender = 0;
    int8_t recipient = 0;
    int32_t kind = 0;
  };

  int32_t m_recipient = 0;
  ChatMsgType m_kind = CMT_Private;
  std::array<Slot, kRingSize> m_ring;
  int32_t m_oldest = 0;
  int32_t m_written = 0;
  int32_t m_read = -1;
};
