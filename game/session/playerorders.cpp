/*
 * Handles alliance, transfer and chat orders at both ends. The players' up-calls turn a request
 * into a call to the matching sender, while the handlers unpack an executed order and pass it to
 * the Alliance or ChatMsg singleton. The handlers are reached through the registrations made by
 * playerOrdersInstall.
 */
#include "game/session/playerorders.h"

#include <string>

#include "core/debug.h"
#include "game/players/alliance.h"
#include "game/players/chatmsg.h"
#include "game/players/upcalls.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/universe.h"

namespace {

void ExecuteAlliance(const Order& o) {
  // The downcast is unchecked and relies on this handler being registered for OT_Alliance alone.
  const auto& order = static_cast<const AllianceOrder&>(o);
  Alliance::instance()->processOrder(order.m_action, order.getPlayer(), order.m_other, 0, nullptr);
}

void ExecuteAllianceTransfer(const Order& o) {
  const auto& order = static_cast<const AllianceTransferOrder&>(o);
  // Must come before the cast to unsigned below, which would turn -1 into 4294967295.
  if (order.m_amount < 0) {
    dbTracef("AllianceTransfer of player %d: refused negative amount %d", order.getPlayer(), order.m_amount);
    return;
  }
  SquadronList squadrons;
  if (universe != nullptr) {
    // Ids that no longer resolve to a squadron are skipped, and the rest of the transfer goes
    // ahead.
    for (uint32_t id : order.m_squadrons)
      if (Squadron* squadron = universe->findSquadron(id)) squadrons.push_back(squadron);
  }
  // Null says the order named no squadrons; if it named some but none was found, an empty list is
  // passed instead.
  Alliance::instance()->processOrder(AOA_Transfer, order.getPlayer(), order.m_receiver,
                                     static_cast<uint32_t>(order.m_amount),
                                     order.m_squadrons.empty() ? nullptr : &squadrons);
}

void ExecuteChat(const Order& o) {
  const auto& order = static_cast<const ChatOrder&>(o);
  const GameMsg_Chat& message = order.m_message;
  // The payload's sender must match the player in the order header, so no message is delivered
  // under another player's number.
  if (message.sender != order.getPlayer()) {
    dbTracef("Chat of player %d: refused, the message names sender %d", order.getPlayer(), message.sender);
    return;
  }
  const uint32_t players = universe != nullptr ? universe->playerCount() : 0u;
  // Without a universe the count is 0 and every private message is refused. Other kinds skip the
  // check, since their recipient need not be a player index, such as 255 in a local copy.
  if (message.kind == CMT_Private && message.recipient >= players) {
    dbTracef("Chat of player %d: refused, private message to no player (%d)", order.getPlayer(), message.recipient);
    return;
  }
  const std::wstring text(message.text.begin(), message.text.end());
  ChatMsg::instance()->receiveMessage(static_cast<int8_t>(message.sender), static_cast<int8_t>(message.recipient),
                                      static_cast<int32_t>(message.kind), text);
}

}  // namespace

void playerOrdersInstall() {
  SetOrderHandler(OT_Alliance, &ExecuteAlliance);
  SetOrderHandler(OT_AllianceTransfer, &ExecuteAllianceTransfer);
  SetOrderHandler(OT_Chat, &ExecuteChat);
}

void playerOrdersUninstall() {
  for (OrderType type : {OT_Alliance, OT_AllianceTransfer, OT_Chat}) SetOrderHandler(type, nullptr);
}

void playerOrdersFillUpCalls(PlayersUpCalls& players) {
  players.sendAlliance = [](uint32_t action, uint32_t from, uint32_t to) {
    sendAlliance(static_cast<AllianceOrderAction>(action), from, to);
  };
  players.sendAllianceTransfer = [](uint32_t from, uint32_t to, uint32_t amount, const PlayerSquadronList* squadrons) {
    // The downcast is unchecked, so the caller's pointer must refer to a real SquadronList; null
    // stays null.
    sendAllianceTransfer(from, to, static_cast<int>(amount), static_cast<const SquadronList*>(squadrons));
  };
  players.sendChat = [](int8_t sender, int8_t recipient, int32_t kind, const std::wstring& text) {
    GameMsg_Chat message;
    // Negative values wrap into the byte, -1 becoming 255, and ExecuteChat's cast to int8_t turns
    // them back.
    message.sender = static_cast<uint8_t>(sender);
    message.recipient = static_cast<uint8_t>(recipient);
    message.kind = static_cast<uint32_t>(kind);
    message.text.assign(text.begin(), text.end());
    sendChatOrder(message);
  };
}
