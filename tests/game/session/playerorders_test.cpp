// Executing chat orders: the record reaches the players' chat service only when it is the
// order's own player's and a private message names a player.

#include <gtest/gtest.h>

#include <string>

#include "game/players/chatmsg.h"
#include "game/session/order.h"
#include "game/session/playerorders.h"
#include "game/world/universe.h"

namespace {

class PlayerOrdersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(universe, nullptr);  // no world: no player is valid
    playerOrdersInstall();
    ChatMsg::shutdown();
  }
  void TearDown() override {
    playerOrdersUninstall();
    ChatMsg::shutdown();
  }
};

TEST_F(PlayerOrdersTest, ChatRecordsNotTheSendersOwnAreDropped) {
  struct Case {
    uint8_t orderPlayer, sender, recipient;
    uint32_t kind;
    bool arrives;
  } cases[] = {
      {1, 2, 0, 3, false},    // another player's name on the record
      {1, 1, 0, 1, false},    // a private message to no valid player
      {1, 1, 0, 3, true},     // to everybody
      {1, 1, 255, 4, true},   // the sender's own copy
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.sender) << " kind " << c.kind);
    GameMsg_Chat message;
    message.sender = c.sender;
    message.recipient = c.recipient;
    message.kind = c.kind;
    message.text.push_back(U'h');
    message.text.push_back(U'i');
    ChatOrder order(c.orderPlayer, message);
    order.m_message.sender = c.sender;  // the codec names the order's player; a record may not
    order.Execute();
    std::wstring text;
    int8_t sender = 0, recipient = 0;
    int32_t kind = 0;
    EXPECT_EQ(ChatMsg::instance()->getReceivedMessage(text, sender, kind, recipient), c.arrives);
    if (c.arrives) {
      EXPECT_EQ(text, L"hi");
      EXPECT_EQ(sender, static_cast<int8_t>(c.sender));
      EXPECT_EQ(recipient, static_cast<int8_t>(c.recipient));
    }
  }
}

}  // namespace
