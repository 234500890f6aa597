// The chat screen and its floating companion loaded by the screen manager from small screen
// files, over a world of four players, a fake chat service that echoes the local player's own
// messages as the real one does, a taskbar chat button the test holds and the test's locale.

#include "game/hud/screens/chatscreen.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "core/localizer.h"
#include "game/hud/screens/buildqueuemenu.h"
#include "game/hud/upcalls.h"
#include "game/players/player.h"
#include "game/players/playersmodules.h"
#include "game/sensors/selpredicates.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "support/run_paths.h"
#include "support/ui/fake_ui.h"
#include "ui/screens/screens_fixture.h"
#include "ui/widgets/button.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/text.h"
#include "ui/widgets/textbutton.h"
#include "ui/widgets/textinput.h"
#include "ui/widgets/widgetsinstall.h"

namespace {

// Players are given by index, 0 being the local one. A target of -1 means everybody and -2 the
// team; kind holds one of the UI::CMT_ values.
struct Message {
  std::wstring text;
  int32_t sender, kind, target;
};

// An init call picks the target, onAccept then sends to it, and the screen drains the ring through
// getReceivedMessage. The log keeps the order of calls, so tests can see that addressing came
// before sending.
class FakeChat final : public UI::ChatService {
 public:
  // Any kind other than the team is logged and addressed as everybody.
  void initMessage(UI::ChatMsgType kind) override {
    log.push_back(kind == UI::CMT_Team ? "to team" : "to everybody");
    m_target = kind == UI::CMT_Team ? -2 : -1;
  }
  void initMessageToPlayer(int32_t player) override {
    log.push_back("to player " + std::to_string(player));
    m_target = player;
  }
  // The text is narrowed character by character for the log, which is enough for the plain ASCII
  // the tests send. The target is the one left by the latest init call.
  void onAccept(const wchar_t* text) override {
    log.push_back("send " + std::string(text, text + std::wcslen(text)));
    // The service hands the sender a copy of its own message.
    ring.push_back({text, 0, UI::CMT_Echo, m_target});
  }
  // Hands out one message per call, oldest first. On an empty ring it returns false and leaves the
  // arguments untouched, which ends the caller's loop.
  bool getReceivedMessage(std::wstring& text, int32_t& sender, int32_t& kind, int32_t& target) override {
    if (ring.empty()) return false;
    const Message m = ring.front();
    ring.pop_front();
    text = m.text;
    sender = m.sender;
    kind = m.kind;
    target = m.target;
    return true;
  }
  std::vector<std::string> log;
  std::deque<Message> ring;

 private:
  int32_t m_target = -1;
};

// A reference to a static pointer, because the hook that reads it captures nothing. The button
// itself belongs to the fixture, so TearDown has to set this back to null.
UI::NewButton*& taskbarButton() {
  static UI::NewButton* button = nullptr;
  return button;
}

// One file holds all three screens. The format ids point into the text table SetUp writes, and
// there are five player buttons for only three other players, so unused buttons are covered too.
const char* const kScreens =
    "ChatScreen = { size = {0, 0, 400, 200}, sayFormatID = 2840, whisperFormatID = 2841,\n"
    "  whisperEchoFormatID = 2842, whisperTeamEchoFormatID = 2843,\n"
    "  [1] = { type = 'ListBox', name = 'listChat', size = {0, 0, 400, 100} },\n"
    "  [2] = { type = 'ListBoxItem', name = 'listItem', visible = 0, size = {0, 0, 400, 10},\n"
    "    [1] = { type = 'TextLabel', name = 'text', size = {0, 0, 400, 10} } },\n"
    "  [3] = { type = 'DestinationTextInput', name = 'chatInput', size = {0, 110, 400, 12} },\n"
    "  [4] = { type = 'Frame', name = 'dests', size = {0, 130, 400, 20},\n"
    "    [1] = { type = 'RadioButton', name = 'player1', size = {0, 0, 50, 10} },\n"
    "    [2] = { type = 'RadioButton', name = 'player2', size = {50, 0, 50, 10} },\n"
    "    [3] = { type = 'RadioButton', name = 'player3', size = {100, 0, 50, 10} },\n"
    "    [4] = { type = 'RadioButton', name = 'player4', size = {150, 0, 50, 10} },\n"
    "    [5] = { type = 'RadioButton', name = 'player5', size = {200, 0, 50, 10} },\n"
    "    [6] = { type = 'RadioButton', name = 'teambutton', size = {250, 0, 50, 10} },\n"
    "    [7] = { type = 'RadioButton', name = 'allbutton', size = {300, 0, 50, 10} } } }\n"
    "ChatFloating = { size = {0, 0, 400, 100},\n"
    "  [1] = { type = 'ListBox', name = 'listChat', size = {0, 0, 400, 100} },\n"
    "  [2] = { type = 'ListBoxItem', name = 'listItem', visible = 0, size = {0, 0, 400, 10},\n"
    "    [1] = { type = 'TextLabel', name = 'text', size = {0, 0, 400, 10} } } }\n"
    "BuildQueueMenu = { size = {0, 0, 100, 100} }\n";

class ChatScreenTest : public screenstest::ScreensTest {
 protected:
  // Hooks, texts, players and the chat service are all in place before the screens are loaded,
  // since the screens draw on them from their first update.
  void SetUp() override {
    ScreensTest::SetUp();
    // The layout names the letter keys by their capitals.
    for (int key = 'A'; key <= 'Z'; ++key) input.keyNames[key] = std::wstring(1, static_cast<wchar_t>(key));
    widgetsInstall();
    // LoadScreen is given the class names "ChatScreen" and "BuildQueueMenu" below, so both classes
    // must be registered by then.
    UI::ChatScreen::Register();
    UI::BuildQueueMenu::Register();
    Localizer::Initialize();
    // Ids 2840 to 2843 are the line formats named in the screen file, with numbered places for
    // names and text. 2845 is the team's name in the input, and 2849 the form an addressed name
    // takes, as in "/Alice>".
    dir.write("chat.dat",
              "filerange 2000 2999\r\nrangestart 2840 2849\r\n2840 %1% says %2%\r\n2841 %1% whispers %2%\r\n"
              "2842 %1% to %2%: %3%\r\n2843 %1% to team: %2%\r\n2845 Team\r\n2849 /%s>\r\nrangeend\r\n");
    ASSERT_TRUE(Localizer::TxtLoad("data:chat.dat"));
    WorldUpCalls world;
    // The player hooks go in before the universe creates its players.
    playersFillUpCalls(world);
    setWorldUpCalls(world);
    universe = new Universe();
    // Four slots give the indexes 0 to 3; the chat messages, button data and destinations in the
    // tests all use them.
    ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(4)));
    const wchar_t* names[] = {L"Me", L"Alice", L"Bob", L"Carl"};
    for (int i = 0; i < 4; ++i) universe->getPlayer(i)->setName(names[i]);
    selSetLocalPlayerForTests(universe->getPlayer(0));
    UI::ChatService::setForTests(&chat);
    taskbarButton() = &taskbar;
    HudUpCalls hud;
    hud.taskbarChatButton = [] { return taskbarButton(); };
    setHudUpCalls(hud);
    // Reads the static at every call, so a test can switch the rubric later by assigning s_rubric.
    AppCall::GetRubric.install([] { return s_rubric; });
    // Set again for each test because the static keeps the value an earlier test gave it; with 3
    // the chat key opens the screen.
    s_rubric = 3;
    dir.write("ui/chat.lua", kScreens);
    floating = manager->LoadScreen("data:ui\\chat.lua", "ChatFloating", "UIScreen", true);
    // The cast gives null if the manager made a screen of another class, and the assertion below
    // then stops the test.
    screen = dynamic_cast<UI::ChatScreen*>(manager->LoadScreen("data:ui\\chat.lua", "ChatScreen", "ChatScreen", true));
    manager->Flush();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(floating, nullptr);
    chatInput = dynamic_cast<UI::DestinationTextInput*>(screen->FindNamedElement("chatInput"));
    ASSERT_NE(chatInput, nullptr);
  }
  // The hooks and the local player are cleared while the universe still exists, the universe
  // outlasts the base tear-down, and the texts are unloaded before the localizer shuts down.
  void TearDown() override {
    AppCall::GetRubric.uninstall();
    setHudUpCalls({});
    taskbarButton() = nullptr;
    UI::ChatService::setForTests(nullptr);
    selSetLocalPlayerForTests(nullptr);
    ScreensTest::TearDown();
    delete universe;
    universe = nullptr;
    setWorldUpCalls({});
    Localizer::ResUnload("data:chat.dat");
    Localizer::Shutdown();
  }

  // One update followed by a flush, so that screens opened or closed during the step are settled
  // when the test looks. It doesn't advance the universe's frame count; tests that need time to
  // pass do that themselves.
  void Frame() {
    manager->UpdateFunction(0.01f);
    manager->Flush();
  }
  // Goes through the manager, so the key reaches the screen only if it is active and takes input.
  void Press(unsigned char key) {
    UI::EventInfo info;
    info.m_key = key;
    manager->HandleEvent(UI::eKeyPressed, info);
  }
  // Keys are sent by their capital codes: 'a' is 97, less 32 gives 65, 'A'. No shift is set, so
  // the input still shows small letters. Other characters, such as the space, pass unchanged.
  void Type(const std::string& letters) {
    for (char c : letters) Press(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  }
  UI::RadioButton* Dest(const char* name) { return dynamic_cast<UI::RadioButton*>(screen->FindNamedElement(name)); }
  // Gives the first selected button in the order of g_destButtons, or an empty string if none is.
  std::string Selected() {
    for (const char* name : UI::g_destButtons)
      if (Dest(name)->m_selected) return name;
    return "";
  }
  // Collects the text of each list item from top to bottom. A screen without the list gives no
  // lines, an item without its label gives "?".
  static std::vector<std::wstring> Lines(UI::NewUIScreen* on) {
    auto* list = dynamic_cast<UI::NewListBox*>(on->FindNamedElement("listChat"));
    std::vector<std::wstring> lines;
    for (int i = 0; list != nullptr && i < list->GetItemCount(); ++i) {
      auto* label = dynamic_cast<UI::NewTextLabel*>(list->GetListBoxItem(i)->FindNamedElement("text"));
      lines.push_back(label != nullptr ? label->m_text.m_string : L"?");
    }
    return lines;
  }

  // Static so that the rubric hook, a lambda without captures, can read it.
  static inline int s_rubric = 3;
  vr2test::FakeFont font;
  FakeChat chat;
  UI::NewButton taskbar{nullptr, "btnChat"};
  UI::ChatScreen* screen = nullptr;
  UI::NewUIScreen* floating = nullptr;
  UI::DestinationTextInput* chatInput = nullptr;
};

// The local player is skipped, so button player1 stands for index 1, kept in its m_customData. The
// fourth button finds no player and stays disabled, and the input's names begin with the team.
TEST_F(ChatScreenTest, EveryOtherLivingPlayerGetsAButtonAndANameToAddress) {
  Frame();
  const char* shown[] = {"player1", "player2", "player3"};
  const wchar_t* names[] = {L"Alice", L"Bob", L"Carl"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Dest(shown[i])->m_enabled) << shown[i];
    EXPECT_EQ(Dest(shown[i])->m_text.m_string, names[i]);
    EXPECT_EQ(Dest(shown[i])->m_customData, i + 1);
  }
  EXPECT_FALSE(Dest("player4")->m_enabled);
  EXPECT_EQ(chatInput->m_names, (std::vector<std::wstring>{L"Team", L"Alice", L"Bob", L"Carl"}));
  EXPECT_EQ(Selected(), "allbutton");
  EXPECT_TRUE(screen->m_callUpdateWhenInactive);
}

TEST_F(ChatScreenTest, ANameTypedAfterTheSlashIsCompletedAndAddressedAlone) {
  // "A" alone names two players.
  universe->getPlayer(3)->setName(L"Anna");
  UI::ChatScreen::Toggle();
  Frame();
  ASSERT_TRUE(manager->IsActive("ChatScreen"));
  Press(111);  // "/"
  Type("a");
  // Alice and Anna both begin with "a", so nothing is completed yet. The next letter leaves only
  // Alice, and the whole name with its closing mark replaces what was typed.
  EXPECT_EQ(chatInput->m_input, L"/a");
  Type("l");
  EXPECT_EQ(chatInput->m_input, L"/Alice>");
  Type(" hi");
  Press(13);
  // The text starts right after the mark, so the typed space is sent along; it also explains the
  // two spaces in the echoed line below.
  EXPECT_EQ(chat.log, (std::vector<std::string>{"to player 1", "send  hi"}));
  EXPECT_EQ(chatInput->m_input, L"");
  // Opened by the key, the screen closes after the message.
  Frame();
  EXPECT_FALSE(manager->IsActive("ChatScreen"));
  EXPECT_EQ(Lines(screen), std::vector<std::wstring>{L"Me to Alice:  hi"});
}

// With Carl out, player3 is disabled like the two spare buttons, so Tab goes from player2 straight
// to the team, then to all, and wraps to player1. The stored destination has to follow the button
// at each step.
TEST_F(ChatScreenTest, TabMovesThroughTheEnabledButtonsAndWraps) {
  universe->getPlayer(3)->KillPlayer();
  Frame();
  ASSERT_FALSE(Dest("player3")->m_enabled);
  Dest("player2")->SetSelected(true);
  const char* order[] = {"teambutton", "allbutton", "player1", "player2"};
  const int32_t dest[] = {-2, -1, 1, 2};
  for (int i = 0; i < 4; ++i) {
    screen->OnKeyPressed(9, UI::KeyModifier{});
    EXPECT_EQ(Selected(), order[i]);
    EXPECT_EQ(screen->m_chatDestination, dest[i]);
  }
}

TEST_F(ChatScreenTest, TheChosenDestinationAddressesTheMessage) {
  struct Case {
    const char* button;
    std::string addressed;
  };
  const Case cases[] = {{"player2", "to player 2"}, {"teambutton", "to team"}, {"allbutton", "to everybody"}};
  Frame();
  for (const Case& c : cases) {
    chat.log.clear();
    // Selecting changes only the button; OnChooseDest is what stores the destination.
    Dest(c.button)->SetSelected(true);
    UI::ChatScreen::OnChooseDest(Dest(c.button));
    // The -1 names no addressee, so the chosen button decides where the message goes.
    screen->SendChatMsg(L"go", -1);
    EXPECT_EQ(chat.log, (std::vector<std::string>{c.addressed, "send go"})) << c.button;
  }
  // An empty text is addressed but not sent.
  chat.log.clear();
  screen->SendChatMsg(L"", -1);
  // The one entry is the addressing call; no "send" follows it.
  EXPECT_EQ(chat.log.size(), 1u);
}

TEST_F(ChatScreenTest, AMessageWhileClosedFloatsForAHundredStepsAndFlashesTheTaskbar) {
  Frame();
  ASSERT_TRUE(manager->IsActive("ChatFloating") || !manager->IsActive("ChatScreen"));
  chat.ring.push_back({L"hello", 1, UI::CMT_Everyone, -1});
  Frame();
  EXPECT_EQ(Lines(screen), std::vector<std::wstring>{L"Alice says hello"});
  EXPECT_EQ(Lines(floating), std::vector<std::wstring>{L"Alice says hello"});
  EXPECT_EQ(taskbar.m_flashCount, 2);
  // The line lives for 100 universe steps: after 99 it is still shown, and the single step further
  // down removes it from the floating list while the chat screen keeps it.
  for (int step = 0; step < 99; ++step) universe->incrementFrameCount();
  Frame();
  EXPECT_EQ(Lines(floating).size(), 1u);
  universe->incrementFrameCount();
  Frame();
  EXPECT_TRUE(Lines(floating).empty());
  EXPECT_EQ(Lines(screen).size(), 1u);
}

// The kind and target pick the format. Player and team messages both read as whispers; an echo
// reads as said, to the team or to a name, by its target of -1, -2 or a player's index. An index
// with no player drops the line.
TEST_F(ChatScreenTest, ReceivedLinesByKind) {
  struct Case {
    Message message;
    const wchar_t* line;  ///< null: not shown
  };
  const Case cases[] = {
      {{L"a", 2, UI::CMT_Player, 0}, L"Bob whispers a"},
      {{L"b", 2, UI::CMT_Team, -2}, L"Bob whispers b"},
      {{L"c", 0, UI::CMT_Echo, -1}, L"Me says c"},
      {{L"d", 0, UI::CMT_Echo, -2}, L"Me to team: d"},
      {{L"e", 0, UI::CMT_Echo, 3}, L"Me to Carl: e"},
      {{L"f", 0, UI::CMT_Echo, 9}, nullptr},   // to nobody of the game
      {{L"g", 7, UI::CMT_Everyone, -1}, nullptr},  // from nobody of the game
      {{L"h", -1, UI::CMT_Everyone, -1}, nullptr},  // the neutral player is nobody either
  };
  for (const Case& c : cases) {
    // Lines pile up in the list, so it is emptied to let each case see only its own.
    screen->m_chatList->ClearListBox();
    chat.ring.push_back(c.message);
    Frame();
    const std::vector<std::wstring> lines = Lines(screen);
    if (c.line == nullptr)
      EXPECT_TRUE(lines.empty()) << c.message.sender << " " << c.message.kind;
    else
      EXPECT_EQ(lines, std::vector<std::wstring>{c.line});
  }
  // An own message does not flash the taskbar.
  taskbar.m_flashCount = 0;
  chat.ring.push_back({L"x", 0, UI::CMT_Echo, -1});
  Frame();
  EXPECT_EQ(taskbar.m_flashCount, 0);
}

TEST_F(ChatScreenTest, APlayerWhoLeavesLosesHisButtonAndTheDestinationFallsBackToAll) {
  Frame();
  Dest("player3")->SetSelected(true);
  UI::ChatScreen::OnChooseDest(Dest("player3"));
  ASSERT_EQ(screen->m_chatDestination, 3);
  universe->getPlayer(3)->KillPlayer();
  // The update notices the missing player; the button loses its name, and both the selection and
  // the stored destination move to everybody together.
  Frame();
  EXPECT_FALSE(Dest("player3")->m_enabled);
  EXPECT_EQ(Dest("player3")->m_text.m_string, L"");
  EXPECT_EQ(Selected(), "allbutton");
  EXPECT_EQ(screen->m_chatDestination, -1);
}

TEST_F(ChatScreenTest, TheChatKeyByRubricAndLife) {
  s_rubric = 1;  // campaign
  // In rubric 1 the key does nothing, even though the local player is alive.
  UI::ChatScreen::Toggle();
  Frame();
  EXPECT_FALSE(manager->IsActive("ChatScreen"));
  s_rubric = 3;
  UI::ChatScreen::Toggle();
  Frame();
  EXPECT_TRUE(manager->IsActive("ChatScreen"));
  // The taskbar button stays pressed while the chat screen is open, and the floating list is
  // hidden for that time because the open screen shows the same lines.
  EXPECT_TRUE(taskbar.m_pressed);
  EXPECT_FALSE(manager->IsActive("ChatFloating"));
  // Pressed again while open it only focuses the input.
  UI::ChatScreen::Toggle();
  Frame();
  EXPECT_TRUE(manager->IsActive("ChatScreen"));
  // Once the local player is out, the key no longer keeps the screen open: it ends closed, the
  // taskbar button is released and the floating list returns.
  universe->getPlayer(0)->KillPlayer();
  UI::ChatScreen::Toggle();
  Frame();
  EXPECT_FALSE(manager->IsActive("ChatScreen"));
  EXPECT_FALSE(taskbar.m_pressed);
  EXPECT_TRUE(manager->IsActive("ChatFloating"));
}

TEST_F(ChatScreenTest, AfterEliminationEveryMessageGoesToEverybody) {
  Frame();
  universe->getPlayer(0)->KillPlayer();
  Frame();
  EXPECT_EQ(Selected(), "allbutton");
  EXPECT_FALSE(Dest("teambutton")->m_enabled);
  // Covers no addressee, the player's own index and another player; after elimination none of them
  // changes the result.
  for (int32_t addressed : {-1, 0, 2}) {
    chat.log.clear();
    screen->SendChatMsg(L"gg", addressed);
    EXPECT_EQ(chat.log, (std::vector<std::string>{"to everybody", "send gg"})) << addressed;
  }
}

TEST_F(ChatScreenTest, AnAddressedNameNoPlayerBearsGoesToEverybody) {
  Frame();
  // The team is chosen first to show that an unknown name falls back to everybody and not to the
  // selected destination.
  Dest("teambutton")->SetSelected(true);
  UI::ChatScreen::OnChooseDest(Dest("teambutton"));
  // The names were read before Bob changed his.
  universe->getPlayer(2)->setName(L"Robert");
  // The text is set whole, without typing, so no completion runs. The input's list still holds
  // "Bob" from the last update and accepts the name, but the lookup among the players then finds
  // nobody.
  chatInput->SetText(L"/Bob> hey", false);
  chatInput->SetCursorPositionToEnd();
  chatInput->OnAccept();
  EXPECT_EQ(chat.log, (std::vector<std::string>{"to everybody", "send  hey"}));
}

// The menu here comes from a file entry with a size and no elements, so its update also has to
// manage without the queue frame and the row templates.
TEST_F(ChatScreenTest, TheBuildQueueMenuClosesItselfOnceTheLocalPlayerIsOut) {
  auto* menu = manager->LoadScreen("data:ui\\chat.lua", "BuildQueueMenu", "BuildQueueMenu", true);
  ASSERT_NE(dynamic_cast<UI::BuildQueueMenu*>(menu), nullptr);
  manager->ActivateScreen(menu, UI::ePopup);
  Frame();
  EXPECT_TRUE(manager->IsActive("BuildQueueMenu"));
  universe->getPlayer(0)->KillPlayer();
  Frame();
  EXPECT_FALSE(manager->IsActive("BuildQueueMenu"));
}

}  // namespace

namespace {

// A file that can't be opened gives an empty string, which the test turns into a failure naming
// the file. Binary mode keeps the bytes as they are.
std::string ReadBundled(const std::string& name) {
  std::ifstream in(std::string(vr2test::DataTreePath()) + "/UI/NewUI/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ChatScreenTest, TheBundledScreenFilesHoldEveryElementTheScreensLookFor) {
  struct Case {
    const char* file;
    const char* screen;
    std::vector<const char*> names;
  };
  const Case cases[] = {
      {"ChatScreen.lua", "ChatScreen",
       {"listChat", "listItem", "chatInput", "player1", "player2", "player3", "player4", "player5", "teambutton",
        "allbutton"}},
      {"ChatFloating.lua", "ChatFloating", {"listChat", "listItem"}},
      {"BuildQueueMenu.lua", "BuildQueueMenu",
       {"buildQueueFrame", "buildQueueItem", "researchQueueItem", "shipName", "buildProgress", "subsystemBuildProgress",
        "buildText", "subsystemBuildText", "pauseButton", "cancelButton", "subsystemPauseButton",
        "subsystemCancelButton", "btnOpenBuildMgr", "researchProgress", "researchText", "btnOpenResearchMgr"}},
  };
  for (const Case& c : cases) {
    const std::string text = ReadBundled(c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    // Copied into the test's own directory because the screens are loaded through "data:" paths,
    // which lead there.
    dir.write(std::string("bundled/") + c.file, text);
    UI::NewUIScreen bundled(c.screen);
    bundled.Load((std::string("data:bundled\\") + c.file).c_str(), c.screen, false);
    EXPECT_EQ(bundled.m_filename, std::string("data:bundled\\") + c.file);
    // EXPECT rather than ASSERT, so that one run lists every element missing from a file.
    for (const char* name : c.names) EXPECT_NE(bundled.FindNamedElement(name), nullptr) << c.file << " " << name;
  }
  // The chat screen's list item shows its line in a label.
  UI::NewUIScreen chatFile("ChatScreen");
  // Loads the copy the loop wrote for its first case. The casts check the element types as well,
  // since a name on the wrong kind of widget would pass the search above.
  chatFile.Load("data:bundled\\ChatScreen.lua", "ChatScreen", false);
  EXPECT_NE(dynamic_cast<UI::DestinationTextInput*>(chatFile.FindNamedElement("chatInput")), nullptr);
  EXPECT_NE(dynamic_cast<UI::ListBoxItem*>(chatFile.FindNamedElement("listItem")), nullptr);
  EXPECT_NE(dynamic_cast<UI::RadioButton*>(chatFile.FindNamedElement("allbutton")), nullptr);
}

}  // namespace
