// The chat service: what it sends when text is accepted, and the ring of received messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/players/alliance.h"
#include "game/players/chatmsg.h"
#include "game/players/upcalls.h"

namespace {

// One recorded sendChat call. The defaulted equality lets a test compare a whole vector of them in
// one check, order included.
struct Sent {
  int8_t sender, recipient;
  int32_t kind;
  std::wstring text;
  bool operator==(const Sent&) const = default;
};
std::vector<Sent> s_sent;

class ChatMsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_sent.clear();
    // Player 2 is the local player, which is where sender 2 and the default recipient 2 in the
    // tests come from.
    setLocalPlayerIndexForTests(2);
    PlayersUpCalls calls;
    calls.sendChat = [](int8_t sender, int8_t recipient, int32_t kind, const std::wstring& text) {
      s_sent.push_back({sender, recipient, kind, text});
    };
    setPlayersUpCalls(calls);
    // Drops a chat object left from before, so the next chat() call starts with a fresh recipient,
    // kind and ring.
    ChatMsg::shutdown();
  }
  void TearDown() override {
    EXPECT_TRUE(ChatMsg::shutdown());
    setPlayersUpCalls({});
    setLocalPlayerIndexForTests(kNoLocalOverride);
  }
  static ChatMsg& chat() { return *ChatMsg::instance(); }
};

TEST_F(ChatMsgTest, AcceptedTextIsSentAsPrepared) {
  EXPECT_EQ(chat().getRecipient(), 2);
  EXPECT_EQ(chat().getKind(), CMT_Private);
  // Null and empty text are both dropped before the hook is reached.
  chat().onAccept(nullptr);
  chat().onAccept(L"");
  EXPECT_TRUE(s_sent.empty());
  chat().initMessage(static_cast<int8_t>(4));
  chat().onAccept(L"hello");
  chat().initMessage(CMT_Team);
  chat().onAccept(L"team");
  // The team message goes out with recipient 2, not 4: preparing it by kind puts the recipient
  // back to the local player.
  EXPECT_EQ(s_sent, (std::vector<Sent>{{2, 4, CMT_Private, L"hello"}, {2, 2, CMT_Team, L"team"}}));
}

TEST_F(ChatMsgTest, TheRingKeepsNinetyNineUnreadMessages) {
  std::wstring text;
  int8_t sender = 0, recipient = 0;
  int32_t kind = 0;
  EXPECT_FALSE(chat().getReceivedMessage(text, sender, kind, recipient));
  chat().receiveMessage(1, 3, CMT_All, L"one");
  ASSERT_TRUE(chat().getReceivedMessage(text, sender, kind, recipient));
  EXPECT_EQ(text, L"one");
  EXPECT_EQ(sender, 1);
  EXPECT_EQ(recipient, 3);
  EXPECT_EQ(kind, CMT_All);
  EXPECT_FALSE(chat().getReceivedMessage(text, sender, kind, recipient));

  ChatMsg::shutdown();
  // Messages 0 to 149 arrive unread and only the newest 99 survive: 149 - 99 + 1 = 51 is the
  // oldest left, and 0 to 50 are lost without an error.
  for (int n = 0; n < 150; ++n) chat().receiveMessage(0, 0, CMT_All, std::to_wstring(n));
  std::vector<std::wstring> read;
  while (chat().getReceivedMessage(text, sender, kind, recipient)) read.push_back(text);
  ASSERT_EQ(read.size(), 99u);
  EXPECT_EQ(read.front(), L"51");
  EXPECT_EQ(read.back(), L"149");
}

TEST_F(ChatMsgTest, ReadTextIsACopy) {
  std::wstring text;
  int8_t sender = 0, recipient = 0;
  int32_t kind = 0;
  chat().receiveMessage(0, 0, CMT_All, L"kept");
  ASSERT_TRUE(chat().getReceivedMessage(text, sender, kind, recipient));
  // A hundred later messages overwrite every slot; the text read stays what it was.
  for (int n = 0; n < 100; ++n) chat().receiveMessage(0, 0, CMT_All, L"later");
  EXPECT_EQ(text, L"kept");
}

}  // namespace
