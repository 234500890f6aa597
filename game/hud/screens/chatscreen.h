#pragma once
// UI::ChatScreen: the in-game screen on which the player of a networked game types chat
// messages, picks their addressees (one player, the team or everybody) with radio buttons, Tab
// or a "/name" prefix, and reads the messages received. While it is closed, the passive screen
// "ChatFloating" shows each new line for 100 simulation steps and the taskbar's chat button
// flashes. Messages leave and arrive through ChatService. Main thread, render clock; it is
// updated every frame, open or closed.

#include <cstdint>
#include <string>

#include "ui/screens/screen.h"

namespace UI {

class DestinationTextInput;
class ListBoxItem;
class NewListBox;

/// Message kinds of the chat service.
enum ChatMsgType : int32_t {
  CMT_Player = 1,    ///< to one player
  CMT_Team = 2,      ///< to the sender's team
  CMT_Everyone = 3,  ///< to everybody
  CMT_Echo = 4,      ///< a copy of the local player's own message; its target: -1, -2 or a player
};

/// The chat messages of a game: the program's service, or a fake a test puts in.
class ChatService {
 public:
  virtual ~ChatService() = default;
  /// The service in use: the one set for a test, else the program's.
  static ChatService& i();
  /// Puts service in place of the program's (null: the program's again); not owned.
  static void setForTests(ChatService* service);

  /// Addresses the local player's next message to a kind (team or everybody).
  virtual void initMessage(ChatMsgType kind);
  /// Addresses the local player's next message to one player.
  virtual void initMessageToPlayer(int32_t player);
  /// Sends a non-empty text to the addressee set last.
  virtual void onAccept(const wchar_t* text);
  /// The next unread received message; false when there is none.
  virtual bool getReceivedMessage(std::wstring& text, int32_t& sender, int32_t& kind, int32_t& target);
};

/// The destination radio buttons, in Tab order.
extern const char* const g_destButtons[7];

class ChatScreen : public NewUIScreen {
 public:
  /// An addressed index for a name no current player bears: the message goes to everybody.
  static constexpr int32_t kAddressedNobody = -2;

  explicit ChatScreen(const char* name);
  ~ChatScreen() override = default;

  static NewUIScreen* Make(const char* name) { return new ChatScreen(name); }
  /// Registers the type "ChatScreen" with the screen factory.
  static void Register();

  void Update(unsigned long milliseconds) override;
  void OnActivate(bool active) override;
  void OnLoad(LuaConfig& file) override;
  void OnPostLoad() override;
  void OnKeyPressed(unsigned char key, const KeyModifier& modifier) override;
  virtual void UpdateChatDestinations();

  /// Moves the destination to the next enabled button.
  void NextDest();
  /// Sends text: addressed 0 to the team, above 0 to player addressed - 1, kAddressedNobody
  /// to everybody, -1 by the chosen destination.
  void SendChatMsg(const wchar_t* text, int32_t addressed);

  /// The chat key: opens the screen (focused on its input) or focuses it; closes it once the
  /// local player is out; nothing in a campaign.
  static void Toggle();

  static void OnChooseDest(InterfaceElement* button);
  static void OnChatAccept(InterfaceElement* input);
  static void OnChatCancel(InterfaceElement* input);

  NewListBox* m_chatList = nullptr;
  ListBoxItem* m_chatItemTemplate = nullptr;
  int32_t m_chatDestination = -1;
  bool m_openedByKey = false;
  bool m_playerAlive = true;
  int32_t m_sayFormatID = 0;
  int32_t m_whisperFormatID = 0;
  int32_t m_whisperEchoFormatID = 0;
  int32_t m_whisperTeamEchoFormatID = 0;

 private:
  DestinationTextInput* input();
  /// The line of a received message; empty when it is not shown.
  std::wstring formatLine(const std::wstring& text, int32_t sender, int32_t kind, int32_t target) const;
  void showLine(const std::wstring& line, int32_t sender);
  void selectAll();
};

}  // namespace UI
