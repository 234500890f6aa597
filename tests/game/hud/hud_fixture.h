/*
 * SetUp points the interface's outlets at the running test: the order sink, the order senders, the
 * camera view, the up-calls and the rubric. The installed lambdas capture nothing and reach the
 * test through s_self, so only one HudTest can be live at a time. A test makes squadrons with
 * Wing, picks them with Select, calls the interface and then reads what arrived in orders,
 * senders.sent, camera or hudCalls(). TearDown takes the outlets out again, because they outlive
 * the test object.
 */
#pragma once
// The main game screen and the command handlers over the squadrons' small game: ship types that
// can do everything the tests ask (each ship is then given its abilities), the interface's
// orders caught where they leave it, a recording order sender, a camera view that records its
// focus calls, fake input, the in-game screens' calls recorded by name, and a game rubric the
// test chooses.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/appcalls.h"
#include "game/hud/cameraview.h"
#include "game/hud/mainscreen.h"
#include "game/hud/mainui.h"
#include "game/hud/mainuiimpl.h"
#include "game/hud/ordersenders.h"
#include "game/hud/upcalls.h"
#include "game/players/player.h"
#include "game/sensors/selpredicates.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/universe.h"
#include "support/fake_input.h"
#include "support/ui/fake_ui.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace hudtest {

/// One order the recording sender was asked for.
struct Sent {
  std::string what;
  std::vector<uint32_t> ids;  ///< squadron ids, or object ids
  // Also carries the build type of a paused queue; zero for orders that have no such value.
  int32_t value = 0;          ///< the tactics, or the pause flag
  uint32_t player = 0;
};

// Ids are copied out at the time of the call, so a record stays valid when the selection changes
// or its ships are gone by the time the test looks.
class RecordingSenders final : public OrderSenders {
 public:
  void sendPauseUniverse(bool pause, uint32_t player) override { sent.push_back({"pause", {}, pause ? 1 : 0, player}); }
  void sendSetTactics(const SquadronList& squadrons, int32_t tactics, uint32_t player) override {
    sent.push_back({"tactics", ids(squadrons), tactics, player});
  }
  void sendSensorPingOrder(const SquadronList& squadrons, uint32_t player) override {
    sent.push_back({"ping", ids(squadrons), 0, player});
  }
  void sendOrderScuttle(const Selection& ships, uint32_t player) override {
    sent.push_back({"scuttle", ids(ships), 0, player});
  }
  void sendRetireSubSystemsOrder(const Selection& subsystems, uint32_t player) override {
    sent.push_back({"retire subsystems", ids(subsystems), 0, player});
  }
  // ids: the ship and the job (or the research item); value: the build type.
  void sendPauseQueueOrder(uint32_t shipId, uint32_t player, uint32_t buildType) override {
    sent.push_back({"pause queue", {shipId}, static_cast<int32_t>(buildType), player});
  }
  void sendCancelBuildOrder(uint32_t shipId, uint32_t player, uint32_t jobId) override {
    sent.push_back({"cancel build", {shipId, jobId}, 0, player});
  }
  void sendPauseResearchOrder(uint32_t player) override { sent.push_back({"pause research", {}, 0, player}); }
  void sendCancelResearchOrder(uint32_t researchId, uint32_t player) override {
    sent.push_back({"cancel research", {researchId}, 0, player});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Sent& s : sent) out.push_back(s.what);
    return out;
  }
  std::vector<Sent> sent;

 private:
  static std::vector<uint32_t> ids(const SquadronList& squadrons) {
    std::vector<uint32_t> out;
    for (const Squadron* squadron : squadrons) out.push_back(squadron->getID());
    return out;
  }
  static std::vector<uint32_t> ids(const Selection& objects) {
    std::vector<uint32_t> out;
    for (Sob* sob : objects) out.push_back(sob->getSobID().getID());
    return out;
  }
};

class FakeCamera final : public CameraCommandView {
 public:
  void focus(const Selection& selection, bool, bool, bool) override {
    // Each call adds one entry, so the last is the present focus. The entries are plain pointers:
    // the ships must still exist when they are read.
    focused.emplace_back(selection.begin(), selection.end());
  }
  void focusBack() override { calls.push_back("back"); }
  void focusForward() override { calls.push_back("forward"); }
  // True from the first focus call on, even one with an empty selection; going back or forward
  // does not change it.
  bool focusedOnShips() const override { return !focused.empty(); }
  const Selection* getFocusSelection() const override {
    if (focused.empty()) return nullptr;
    // Rebuilt from the last entry at each call, so a pointer returned earlier shows the new
    // contents. The member is mutable because this getter is const.
    current = Selection(UntrackedMask);
    for (Sob* sob : focused.back()) current.push_back(sob);
    return &current;
  }
  void setZoomFactor(float factor) override { zoomFactor = factor; }
  void cameraZoom(bool zoomIn) override { calls.push_back(zoomIn ? "zoom in" : "zoom out"); }
  // The first amount is dropped; the pair holds the vertical pan before the horizontal one.
  void cameraPan(float, float vertical, float horizontal) override { pans.push_back({vertical, horizontal}); }

  std::vector<std::vector<Sob*>> focused;
  std::vector<std::string> calls;
  /// The vertical and horizontal amounts of each pan.
  std::vector<std::pair<float, float>> pans;
  float zoomFactor = 0.0f;
  mutable Selection current{UntrackedMask};
};

/// The in-game screens' calls, by slot name, in order.
inline std::vector<std::string>& hudCalls() {
  static std::vector<std::string> calls;
  return calls;
}

class HudTest : public squadtest::SquadronTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, since defining ship types and asking for players both build on
    // it.
    SquadronTest::SetUp();
    // The types are given every ability the tests may want, because Wing then narrows them down
    // ship by ship.
    const std::string able =
        "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n"
        "addAbility(s, 'MoveCommand', 1)\naddAbility(s, 'GuardCommand', 0, 10, 20)\n"
        "addAbility(s, 'Harvest', 1, 100, 2, 0)\naddAbility(s, 'HyperSpaceCommand', 1, 1, 2, 3, 4, 5)\n";
    DefineShip("Fighter", "s.SquadronSize = 3\n" + able);
    DefineShip("Frigate", "s.SquadronSize = 1\n" + able);
    selSetLocalPlayerForTests(PlayerAt(0));
    s_self = this;
    // The sink takes ownership, and the orders stay in the vector for inspection instead of going
    // any further.
    SendersSetSink([](std::unique_ptr<Order> order) { s_self->orders.push_back(std::move(order)); });
    OrderSenders::setForTests(&senders);
    CameraCommandView::setForTests(&camera);
    hudCalls().clear();
    HudUpCalls hud;
    hud.input = [] { return static_cast<InputInterface*>(&s_self->input); };
    hud.showPauseScreen = [](bool show) { hudCalls().push_back(show ? "pause screen on" : "pause screen off"); };
    hud.researchMenuToggle = [] { hudCalls().push_back("research menu"); };
    hud.filtersMenuToggle = [] { hudCalls().push_back("filters menu"); };
    hud.taskbarToggle = [] { hudCalls().push_back("taskbar"); };
    hud.nisPlaying = [] { return false; };
    setHudUpCalls(hud);
    AppCall::GetRubric.install([] { return s_rubric; });
    // The rubric is static, so a value chosen by an earlier test would carry over. The lambda
    // reads it at each call, and a test may therefore change it midway.
    s_rubric = 2;
    eventLog.emplace();
    // Fetched once the outlets are in place, so nothing it does from here on goes past them.
    ui = MainUI::i();
    ui->attachCurrentPlayer(PlayerAt(0));
  }
  void TearDown() override {
    eventLog.reset();
    // Which game events are enabled is kept outside the test, so whatever a test left disabled is
    // undone here.
    MainScreen::PopAllEnabledGameEvents();
    MainScreen::EnableAllGameEvents(true);
    // Released while the up-calls and senders are still installed, in case it uses them on the way
    // out.
    MainUI::release();
    AppCall::GetRubric.uninstall();
    setHudUpCalls({});
    CameraCommandView::setForTests(nullptr);
    OrderSenders::setForTests(nullptr);
    SendersSetSink(nullptr);
    selSetLocalPlayerForTests(nullptr);
    // Cleared only after the lambdas that dereference it have been taken out.
    s_self = nullptr;
    SquadronTest::TearDown();
  }

  /// An awake squadron of count ships of type for player, each able to do what abilities lists.
  Squadron* Wing(const char* type, int player, uint32_t count, std::initializer_list<AbilityType> abilities = {AB_Move}) {
    Squadron* squadron = NewSquadron(type, player, count);
    squadron->rouse();
    for (Sob* sob : squadron->getShips()) {
      Ship* ship = sob->getShipPtr();
      // Everything is switched off first, including what the type granted, so a ship ends up with
      // exactly the listed abilities.
      for (int a = 0; a < NUMBER_AbilityTypes; ++a) ship->setAbilityActive(AbilityType(a), false);
      for (AbilityType a : abilities) ship->setAbilityActive(a, true);
    }
    return squadron;
  }
  void Select(std::initializer_list<Squadron*> squadrons) {
    // Adds to the present selection without clearing it, so repeated calls accumulate.
    for (Squadron* squadron : squadrons) ui->selector().addToSelected(squadron->getShips());
  }
  MainUIImpl& impl() { return ui->impl(); }
  std::vector<OrderType> OrderTypes() const {
    std::vector<OrderType> types;
    for (const auto& order : orders) types.push_back(order->getType());
    return types;
  }

  static inline HudTest* s_self = nullptr;
  static inline int s_rubric = 2;
  vr2test::FakeInput input;
  vr2test::FakeSound sound;
  RecordingSenders senders;
  FakeCamera camera;
  std::vector<std::unique_ptr<Order>> orders;
  // Optional so that its lifetime can be shorter than the fixture's: it starts in SetUp, after the
  // game stands, and ends first in TearDown.
  std::optional<squadtest::EventLog> eventLog;
  MainUI* ui = nullptr;
};

}  // namespace hudtest
