/*
 * Sends what the player types to a chosen destination and shows what the chat service delivers.
 * The destination comes either from a name addressed in the input line or from the selected
 * button, kept in m_chatDestination as a player index, -1 for everyone or -2 for the team. Update
 * takes a received message, formats it and adds it to this screen's list and to that of the
 * ChatFloating screen, where lines expire by game frame. The two screens take turns: activating
 * one deactivates the other. Input and button handlers are static and find the screen again by
 * name.
 */
#include "game/hud/screens/chatscreen.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/appcalls.h"
#include "core/localizer.h"
#include "game/hud/upcalls.h"
#include "game/players/chatmsg.h"
#include "game/players/player.h"
#include "game/sensors/selpredicates.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "ui/screens/menufactory.h"
#include "ui/screens/screenmanager.h"
#include "ui/widgets/button.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/text.h"
#include "ui/widgets/textbutton.h"
#include "ui/widgets/textinput.h"

namespace UI {

// The order counts: NextDest steps through the buttons in this sequence, and OnPostLoad takes the
// first kPlayerButtons entries to be the player buttons.
const char* const g_destButtons[7] = {"player1", "player2", "player3", "player4", "player5", "teambutton", "allbutton"};

namespace {

constexpr int kPlayerButtons = 5;
constexpr unsigned long kLineCapacity = 4096;
constexpr unsigned long kNameCapacity = 256;
/// Ten seconds of game time at ten steps a second.
constexpr uint32_t kFloatingSteps = 100;

ChatService s_programChat;
ChatService* s_chatForTests = nullptr;

std::wstring localised(const char* reference) {
  wchar_t text[kNameCapacity];
  Localizer::ConvertLocIDToLocalized(reference, text, kNameCapacity);
  return text;
}

/// The player of index, or null when there is none such (the neutral player is none).
Player* playerAt(int32_t index) {
  // The sign is tested before the cast, so the markers -1 and -2 give null instead of a huge
  // unsigned index.
  if (universe == nullptr || index < 0 || static_cast<uint32_t>(index) >= universe->playerCount()) return nullptr;
  return universe->getPlayer(index);
}

bool localAlive() {
  const Player* local = selLocalPlayer();
  return local != nullptr && local->isAlive();
}

uint32_t frameCount() { return universe != nullptr ? universe->getFrameCount() : 0u; }

// Null while there is no manager or no such screen, so each static handler tests the result before
// use.
ChatScreen* chatScreen() {
  NewUIScreenManager* manager = NewUIScreenManager::i();
  return manager != nullptr ? dynamic_cast<ChatScreen*>(manager->FindScreen("ChatScreen", false)) : nullptr;
}

void setItemText(InterfaceElement* item, const std::wstring& line) {
  if (auto* label = dynamic_cast<NewTextLabel*>(item->FindNamedElement("text"))) label->SetText(line.c_str(), false);
  // A clone takes over the visibility of its template, so it is switched on explicitly.
  item->m_visible = true;
}

}  // namespace

ChatService& ChatService::i() { return s_chatForTests != nullptr ? *s_chatForTests : s_programChat; }
void ChatService::setForTests(ChatService* service) { s_chatForTests = service; }
// The program's chat messages: the players' chat service, which sends chat orders and keeps
// what the executed ones bring.
void ChatService::initMessage(ChatMsgType kind) { ::ChatMsg::instance()->initMessage(static_cast<::ChatMsgType>(kind)); }
void ChatService::initMessageToPlayer(int32_t player) {
  ::ChatMsg::instance()->initMessage(static_cast<int8_t>(player));
}
void ChatService::onAccept(const wchar_t* text) { ::ChatMsg::instance()->onAccept(text); }
// The service fills 8-bit indexes, which are widened here with their sign, so a target of -1 or -2
// arrives unchanged. On false the caller's variables are left as they were.
bool ChatService::getReceivedMessage(std::wstring& text, int32_t& sender, int32_t& kind, int32_t& target) {
  int8_t from = 0;
  int8_t to = 0;
  int32_t type = 0;
  if (!::ChatMsg::instance()->getReceivedMessage(text, from, type, to)) return false;
  sender = from;
  kind = type;
  target = to;
  return true;
}

ChatScreen::ChatScreen(const char* name) : NewUIScreen(name) {}

void ChatScreen::Register() { MenuFactory::RegisterType("ChatScreen", &ChatScreen::Make); }

DestinationTextInput* ChatScreen::input() { return dynamic_cast<DestinationTextInput*>(FindNamedElement("chatInput")); }

void ChatScreen::OnLoad(LuaConfig& file) {
  file.GetInt("sayFormatID", m_sayFormatID);
  file.GetInt("whisperFormatID", m_whisperFormatID);
  file.GetInt("whisperEchoFormatID", m_whisperEchoFormatID);
  file.GetInt("whisperTeamEchoFormatID", m_whisperTeamEchoFormatID);
}

void ChatScreen::OnPostLoad() {
  for (int n = 0; n < kPlayerButtons; ++n) {
    // Player buttons start disabled; UpdateChatDestinations below enables one for each other
    // living player.
    if (InterfaceElement* button = FindNamedElement(g_destButtons[n])) button->SetEnabled(false);
  }
  if (DestinationTextInput* in = input()) {
    in->ConnectOnAccept(&OnChatAccept);
    in->ConnectOnCancel(&OnChatCancel);
    in->m_prefix = L"/";
    in->m_destinationFormat = localised("$2849");
    in->m_suffix = L">";
  }
  UpdateChatDestinations();
  m_chatList = dynamic_cast<NewListBox*>(FindNamedElement("listChat"));
  m_chatItemTemplate = dynamic_cast<ListBoxItem*>(FindNamedElement("listItem"));
  for (const auto& [name, data] : {std::pair{"teambutton", -2}, std::pair{"allbutton", -1}}) {
    if (InterfaceElement* button = FindNamedElement(name)) {
      // These values end up in m_chatDestination, where SendChatMsg reads -2 as the team and -1 as
      // everyone. Player buttons carry an index from 0 up, so they cannot clash.
      button->m_customData = data;
      button->m_mouseReleasedSignal.push_back([](InterfaceElement* b, int, int, unsigned long) { OnChooseDest(b); });
    }
  }
  selectAll();
  // Update has to run while the screen is closed too, since it fetches the messages and removes
  // expired lines from the floating list.
  m_callUpdateWhenInactive = true;
}

void ChatScreen::selectAll() {
  if (auto* all = dynamic_cast<RadioButton*>(FindNamedElement("allbutton"))) all->SetSelected(true);
}

// Runs on every Update, so names and buttons follow players who leave. With players 0 to 3, the
// local one being 1 and player 2 dead, button player1 gets index 0 and player2 gets index 3.
void ChatScreen::UpdateChatDestinations() {
  DestinationTextInput* in = input();
  if (in != nullptr) {
    in->ClearNames();
    // This becomes entry 0 of the names, the one SendChatMsg treats as the team; player names
    // follow from entry 1.
    in->PushName(localised("$2845"));
  }
  int n = 1;
  const Player* local = selLocalPlayer();
  for (int32_t j = 0; universe != nullptr && static_cast<uint32_t>(j) < universe->playerCount(); ++j) {
    const Player* player = playerAt(j);
    if (player == nullptr || player == local || !player->isAlive()) continue;
    if (in != nullptr && !player->getName().empty()) in->PushName(player->getName());
    // Goes on instead of stopping: a player beyond the fifth button can still be addressed by name
    // in the input.
    if (n > kPlayerButtons) continue;
    char name[16];
    std::snprintf(name, sizeof name, "player%d", n);
    ++n;
    auto* button = dynamic_cast<TextButton*>(FindNamedElement(name));
    if (button == nullptr) continue;
    button->SetEnabled(true);
    button->m_text.SetText(player->getName().c_str(), false);
    // Holds the player's index, not the button's number, as the two drift apart once somebody is
    // skipped.
    button->m_customData = j;
    // Connected once, however often the destinations are refreshed.
    if (button->m_mouseReleasedSignal.empty())
      button->m_mouseReleasedSignal.push_back([](InterfaceElement* b, int, int, unsigned long) { OnChooseDest(b); });
  }
  for (; n <= kPlayerButtons; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "player%d", n);
    auto* button = dynamic_cast<RadioButton*>(FindNamedElement(name));
    // Buttons that are already disabled were cleared earlier and need no more work.
    if (button == nullptr || !button->m_enabled) continue;
    // The chosen player has no button any more, so the choice falls back to everyone; otherwise
    // messages would still go to the old index.
    if (button->m_selected && button->m_customData == m_chatDestination) {
      button->SetSelected(false);
      selectAll();
      m_chatDestination = -1;
    }
    button->SetEnabled(false);
    button->m_text.SetText(L"", false);
  }
}

// Selects the next enabled button after the selected one, wrapping at the end. With player5
// selected, at position 4, the search starts at 5, the team button; from the last button it starts
// again at 0.
void ChatScreen::NextDest() {
  std::vector<RadioButton*> buttons;
  for (const char* name : g_destButtons) buttons.push_back(dynamic_cast<RadioButton*>(FindNamedElement(name)));
  if (!m_playerAlive) {
    // A player out of the game talks to everybody only.
    for (RadioButton* button : buttons) {
      if (button == nullptr) continue;
      if (button->m_customData == -1) {
        button->SetSelected(true);
        m_chatDestination = -1;
      } else {
        button->SetEnabled(false);
      }
    }
    return;
  }
  const size_t count = buttons.size();
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    if (buttons[i] != nullptr && buttons[i]->m_selected) {
      start = (i + 1) % count;
      break;
    }
  }
  // The last step comes back to the button that was selected, so it stays chosen if no other is
  // enabled. With none enabled the destination is unchanged.
  for (size_t k = 0; k < count; ++k) {
    RadioButton* button = buttons[(start + k) % count];
    if (button == nullptr || !button->m_enabled) continue;
    button->SetSelected(true);
    m_chatDestination = button->m_customData;
    return;
  }
}

void ChatScreen::OnKeyPressed(unsigned char key, const KeyModifier&) {
  if (key == 9) NextDest();
}

// An addressee in the text wins over the selected button, and a player out of the game reaches
// everyone only, whatever was chosen. The message must be initialised with its destination before
// onAccept passes the text.
void ChatScreen::SendChatMsg(const wchar_t* text, int32_t addressed) {
  ChatService& chat = ChatService::i();
  const bool alive = localAlive();
  if (addressed == 0 && alive) {
    chat.initMessage(CMT_Team);
  } else if (addressed > 0 && alive) {
    // Addressed players are counted from 1 because 0 means the team: 3 stands for player index 2.
    chat.initMessageToPlayer(addressed - 1);
  } else if (!alive || addressed == kAddressedNobody || m_chatDestination == -1) {
    chat.initMessage(CMT_Everyone);
  } else if (m_chatDestination == -2) {
    chat.initMessage(CMT_Team);
  } else {
    chat.initMessageToPlayer(m_chatDestination);
  }
  if (text != nullptr && text[0] != L'\0') chat.onAccept(text);
}

// Builds the line to show; an empty result tells Update to show nothing. An echo is the local
// player's own message coming back, so its wording depends on the target, while other kinds are
// worded by their sender.
std::wstring ChatScreen::formatLine(const std::wstring& text, int32_t sender, int32_t kind, int32_t target) const {
  const Player* from = playerAt(sender);
  // A message from somebody who is not a player of the game is dropped.
  if (from == nullptr) return L"";
  const Player* local = selLocalPlayer();
  const std::wstring own = local != nullptr ? local->getName() : L"";
  wchar_t line[kLineCapacity];
  // An echo whose target is not a player passes through no FormatText call, so the buffer must
  // already hold an empty string.
  line[0] = L'\0';
  if (kind == CMT_Echo) {
    if (target == -1) {
      Localizer::FormatText(line, kLineCapacity, m_sayFormatID, {own.c_str(), text.c_str()});
    } else if (target == -2) {
      Localizer::FormatText(line, kLineCapacity, m_whisperTeamEchoFormatID, {own.c_str(), text.c_str()});
    } else if (const Player* to = playerAt(target)) {
      Localizer::FormatText(line, kLineCapacity, m_whisperEchoFormatID,
                            {own.c_str(), to->getName().c_str(), text.c_str()});
    }
  } else if (kind == CMT_Everyone) {
    Localizer::FormatText(line, kLineCapacity, m_sayFormatID, {from->getName().c_str(), text.c_str()});
  } else {
    // Each kind other than an echo or a message to everyone shares this format.
    Localizer::FormatText(line, kLineCapacity, m_whisperFormatID, {from->getName().c_str(), text.c_str()});
  }
  return line;
}

void ChatScreen::showLine(const std::wstring& line, int32_t sender) {
  if (m_chatList != nullptr && m_chatItemTemplate != nullptr) {
    auto* item = static_cast<ListBoxItem*>(m_chatItemTemplate->clone());
    setItemText(item, line);
    m_chatList->InsertListBoxItem(item, false);
  }
  NewUIScreenManager* manager = NewUIScreenManager::i();
  NewUIScreen* floating = manager != nullptr ? manager->FindScreen("ChatFloating", false) : nullptr;
  if (floating != nullptr) {
    auto* list = dynamic_cast<NewListBox*>(floating->FindNamedElement("listChat"));
    auto* templ = dynamic_cast<ListBoxItem*>(floating->FindNamedElement("listItem"));
    if (list != nullptr && templ != nullptr) {
      auto* item = static_cast<ListBoxItem*>(templ->clone());
      // m_customData holds the frame at which the line expires: added at frame 1200, it is removed
      // once the count reaches 1300.
      item->m_customData = static_cast<int32_t>(frameCount() + kFloatingSteps);
      setItemText(item, line);
      list->InsertListBoxItem(item, false);
    }
  }
  const Player* local = selLocalPlayer();
  // The player's own lines come back as echoes and do not flash the button.
  if (local != nullptr && sender != local->getPlayerIndex()) {
    if (NewButton* chat = hudUpCalls().taskbarChatButton()) {
      if (chat->m_flashCount == 0) chat->m_flashTimer = chat->m_flashSpeed;
      chat->m_flashCount = 2;
    }
  }
}

void ChatScreen::Update(unsigned long milliseconds) {
  // When the local player drops out, the flag is brought in line with localAlive(), so this runs
  // once and not on every frame. NextDest then sees the cleared flag and selects everyone.
  if (localAlive() != m_playerAlive) {
    m_playerAlive = false;
    NextDest();
  }
  std::wstring text;
  int32_t sender = -1, kind = 0, target = 0;
  // At most one message is taken per Update.
  if (ChatService::i().getReceivedMessage(text, sender, kind, target)) {
    const std::wstring line = formatLine(text, sender, kind, target);
    if (!line.empty()) showLine(line, sender);
  }
  NewUIScreenManager* manager = NewUIScreenManager::i();
  NewUIScreen* floating = manager != nullptr ? manager->FindScreen("ChatFloating", false) : nullptr;
  if (auto* list = floating != nullptr ? dynamic_cast<NewListBox*>(floating->FindNamedElement("listChat")) : nullptr) {
    const uint32_t now = frameCount();
    // Walks from the end, because a removal moves the later items down and a forward walk would
    // skip one.
    for (int i = list->GetItemCount() - 1; i >= 0; --i) {
      ListBoxItem* item = list->GetListBoxItem(i);
      if (item != nullptr && static_cast<uint32_t>(item->m_customData) <= now) {
        list->RemoveListBoxItem(item);
        // Taking the item out of the list and destroying it are separate steps, in this order, so
        // the list does not keep a destroyed item.
        InterfaceElement::Destroy(item);
      }
    }
  }
  UpdateChatDestinations();
  NewUIScreen::Update(milliseconds);
}

void ChatScreen::OnActivate(bool active) {
  if (NewButton* chat = hudUpCalls().taskbarChatButton()) chat->SetPressed(active);
  NewUIScreenManager* manager = NewUIScreenManager::i();
  if (manager == nullptr) return;
  if (active) {
    manager->DeactivateScreen("ChatFloating");
    // Only an opening by key puts the cursor in the input.
    if (m_openedByKey) manager->SetFocus(input());
  } else {
    manager->ActivateScreen("ChatFloating", ePopup);
    m_openedByKey = false;
  }
}

// Does not close an open screen: a second call moves the focus to the input. It closes the screen
// only when the local player is no longer in the game.
void ChatScreen::Toggle() {
  ChatScreen* screen = chatScreen();
  NewUIScreenManager* manager = NewUIScreenManager::i();
  if (screen == nullptr || manager == nullptr) return;
  if (!localAlive()) {
    manager->DeactivateScreen(screen);
    return;
  }
  if (AppCall::GetRubric() == 1) return;
  if (screen->m_active) {
    manager->SetFocus(screen->input());
  } else {
    // Set before activating, because OnActivate reads it to decide on the focus.
    screen->m_openedByKey = true;
    manager->ActivateScreen(screen, ePopup);
  }
}

void ChatScreen::OnChooseDest(InterfaceElement* button) {
  ChatScreen* screen = chatScreen();
  if (screen == nullptr || button->m_parentScreen != screen) return;
  screen->m_chatDestination = button->m_customData;
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->SetFocus(screen->input());
}

// The input gives a position in its own name list, which leaves out the local player and the dead,
// so it is no player index. With players A, B and C, B being local, C is entry 2 after the team
// and A; matching the name finds index 2, and addressed becomes 3.
void ChatScreen::OnChatAccept(InterfaceElement* element) {
  ChatScreen* screen = chatScreen();
  auto* in = dynamic_cast<DestinationTextInput*>(element);
  if (screen == nullptr || in == nullptr || in != screen->input()) return;
  int32_t addressed = in->m_destination;
  if (addressed > 0) {
    const std::wstring name =
        static_cast<size_t>(addressed) < in->m_names.size() ? in->m_names[static_cast<size_t>(addressed)] : L"";
    // Stands if no player bears the name, for instance after a position outside the list;
    // SendChatMsg then sends to everyone. Where two players share a name, the lower index is
    // taken.
    addressed = kAddressedNobody;
    for (int32_t j = 0; universe != nullptr && static_cast<uint32_t>(j) < universe->playerCount(); ++j) {
      const Player* player = playerAt(j);
      if (player != nullptr && !name.empty() && player->getName() == name) {
        addressed = j + 1;
        break;
      }
    }
  }
  // Sent before the input is cleared, since the text is passed as a pointer into m_input.
  screen->SendChatMsg(in->m_input.c_str(), addressed);
  in->SetText(L"", false);
  // A screen opened by key closes after one message; opened another way it stays for more. Closing
  // resets m_openedByKey in OnActivate.
  if (screen->m_openedByKey) NewUIScreenManager::i()->DeactivateScreen("ChatScreen");
}

// Drops the typed text without sending it, and closes the screen under the same condition as an
// accepted message.
void ChatScreen::OnChatCancel(InterfaceElement* element) {
  ChatScreen* screen = chatScreen();
  if (screen == nullptr || element != screen->input()) return;
  screen->input()->SetText(L"", false);
  if (screen->m_openedByKey) NewUIScreenManager::i()->DeactivateScreen("ChatScreen");
}

}  // namespace UI
