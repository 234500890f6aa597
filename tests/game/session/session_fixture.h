/*
 * SetUp fills a universe with three players, four squadron pointers and three awake ships, and
 * TearDown withdraws the squadrons and the log alias before the base fixture takes the universe
 * down. SampleOrders draws its object ids from those ships, so it can run only after SetUp has
 * finished. Bytes returns what an order's Serialize writes, which lets a test compare two orders
 * byte for byte.
 */
#pragma once
// A small match world for the session's tests: a universe with players, squadrons named by id
// (the squadron layer is not needed to name them) and live objects, and one sample order of
// every type that decodes.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/players/player.h"
#include "game/session/order.h"
#include "game/world/universe_test.h"
#include "game/world/upcalls.h"
#include "support/temp_dir.h"

namespace vr2test {

// gtest destroys the members after TearDown has returned, so the log folder and the squadron
// tokens still exist while the alias and the pointers to them are withdrawn.
class SessionWorld : public UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
    // The frame-orders log opens once per run, in the first test that executes a frame.
    FilePath::AddAlias("log", "session test", 10, FilePathHD::Create(m_logs.path().c_str(), SM_ReadWrite));
    // The current hooks are copied, four entries replaced and the whole set put back, so the other
    // hooks stay as the base fixture left them. The players are added after this, so that they can
    // be made through createPlayer.
    WorldUpCalls hooks = worldUpCalls();
    // Made with new here and released with delete in destroyPlayer, so the two hooks must change
    // together. The third argument is ignored.
    hooks.createPlayer = [](int index, int race, const char*) { return new Player(index, uint32_t(race)); };
    hooks.destroyPlayer = [](Player* p) { delete p; };
    hooks.isPlayerAlive = [](const Player* p) { return p->isAlive(); };
    hooks.killPlayer = [](Player* p) { p->KillPlayer(); };
    setWorldUpCalls(hooks);
    // A failure returns from SetUp at once, and gtest then skips the test body.
    ASSERT_TRUE(universe->allocateAndAddPlayers({{0, 1, 0, "a"}, {0, 1, 1, "b"}, {0, 1, 2, "c"}}));
    // Squadrons 1 to 4; the world only keeps their pointers.
    for (int i = 0; i < 4; ++i) universe->addSquadron(reinterpret_cast<Squadron*>(&m_squadronTokens[i]));
    // The ships stand at x = 0, 1 and 2. The vector only borrows the pointers; nothing in this
    // class deletes them.
    for (int i = 0; i < 3; ++i) m_objects.push_back(Awake(SobType::Ship, vector3(float(i), 0, 0)));
  }
  void TearDown() override {
    // The tokens are no real squadrons, so they leave the universe before its own tear-down
    // begins.
    for (int i = 0; i < 4; ++i) universe->removeSquadron(reinterpret_cast<Squadron*>(&m_squadronTokens[i]));
    FilePath::RemoveAlias("log", "session test");
    UniverseGame::TearDown();
  }
  // Takes the pointer out of the universe but destroys nothing: the token byte stays, and TearDown
  // passes the same pointer to removeSquadron again.
  void KillSquadron(uint32_t id) { universe->removeSquadron(universe->findSquadron(id)); }
  // The index must be 0 to 2, as operator[] does not check it.
  SobID Obj(int i) const { return m_objects[i]->getSobID(); }

  /// One order of every type that decodes, each with squadrons, objects and options set.
  std::vector<std::unique_ptr<Order>> SampleOrders() const {
    // Ids 1 and 3 are not neighbours, so a list rebuilt as a run of ids would differ.
    const SquadronIDList sq = {1, 3};
    const SobIDList objs = {Obj(0), Obj(2)};
    // -0.0f compares equal to 0.0f, so a lost sign shows in the bytes and not through ==.
    const vector3 a(1.5f, -2.0f, 3.25f), b(-0.0f, 1e30f, 7.0f), c(4, 5, 6);
    std::vector<std::unique_ptr<Order>> v;
    v.push_back(std::make_unique<MoveOrder>(2, sq, a, b, true));
    v.push_back(std::make_unique<AttackOrder>(1, sq, objs, true));
    // 70000 needs more than 16 bits; cut to 16 it would come back as 4464.
    v.push_back(std::make_unique<BuildOrder>(0, Obj(1), 70000, true, Obj(2)));
    v.push_back(std::make_unique<DockOrder>(1, sq, Obj(0)));
    v.push_back(std::make_unique<ResourceOrder>(1, sq, objs, false));
    v.push_back(std::make_unique<MoveWaypointOrder>(1, sq, a, std::vector<vector3>{b, c}, 1, true, true));
    v.push_back(std::make_unique<LaunchOrder>(1, sq, Obj(1), true));
    v.push_back(std::make_unique<ToggleAutoLaunchOrder>(1, Obj(1)));
    v.push_back(std::make_unique<ParadeOrder>(1, sq, Obj(1)));
    v.push_back(std::make_unique<AllianceOrder>(1, 2, AOA_Break));
    // The negative value tests the sign: the same 32 bits read as unsigned would be 4294966796.
    v.push_back(std::make_unique<AllianceTransferOrder>(1, 2, -500, sq));
    // The top bit is set, so a detour through a signed 32-bit integer would turn this value
    // negative.
    v.push_back(std::make_unique<ResearchOrder>(1, 0xDEADBEEFu));
    v.push_back(std::make_unique<HaltOrder>(1, sq));
    v.push_back(std::make_unique<CancelResearchOrder>(1, 7u));
    v.push_back(std::make_unique<PauseResearchOrder>(1));
    v.push_back(std::make_unique<PauseQueueOrder>(1, Obj(1), 1u));
    v.push_back(std::make_unique<MoveToTopOfBuildQueue>(1, Obj(1), 20000u));
    v.push_back(std::make_unique<MoveToTopOfResearchQueue>(1, 9u));
    v.push_back(std::make_unique<FormStrikeGroupOrder>(1, sq, 3u));
    v.push_back(std::make_unique<SetTacticsOrder>(1, sq, 2u));
    v.push_back(std::make_unique<GuardOrder>(1, sq, objs));
    v.push_back(std::make_unique<CaptureOrder>(1, sq, Obj(2)));
    v.push_back(std::make_unique<HyperspaceOrder>(1, sq, a, c, false));
    v.push_back(std::make_unique<ScuttleOrder>(1, objs));
    v.push_back(std::make_unique<MoveToSobOrder>(1, sq, Obj(0), a, b));
    v.push_back(std::make_unique<FormHyperspaceGateOrder>(1, sq, Obj(0)));
    v.push_back(std::make_unique<HyperspaceViaGateOrder>(1, sq, Obj(0)));
    v.push_back(std::make_unique<SensorPingOrder>(1, sq));
    v.push_back(std::make_unique<RepairOrder>(1, sq, objs));
    v.push_back(std::make_unique<CloakOrder>(1, sq, true));
    v.push_back(std::make_unique<RetireOrder>(1, sq));
    v.push_back(std::make_unique<SetRallyPointOrder>(1, sq, SobID(), c));
    v.push_back(std::make_unique<DeSpawnOrder>(1, sq));
    v.push_back(std::make_unique<LayMinesOrder>(1, sq, a, b, c));
    v.push_back(std::make_unique<DefenseFieldOrder>(1, sq, false, false));
    v.push_back(std::make_unique<KamikazeOrder>(1, sq));
    v.push_back(std::make_unique<RetireSubSystemsOrder>(1, objs));
    v.push_back(std::make_unique<SalvageOrder>(1, sq, Obj(1)));
    v.push_back(std::make_unique<LeaveStrikeGroupOrder>(1, sq));
    v.push_back(std::make_unique<AddToStrikeGroupOrder>(1, sq, 12u));
    v.push_back(std::make_unique<MoveTempWaypointOrder>(1, sq, Obj(2), std::vector<vector3>{a}));
    v.push_back(std::make_unique<SurrenderOrder>(1));
    // The last character lies above U+FFFF: one char32_t here, but two units in UTF-16 and four
    // bytes in UTF-8.
    v.push_back(std::make_unique<ChatOrder>(1, GameMsg_Chat{0, 2, 3, U"gg \U0001F680"}));
    v.push_back(std::make_unique<PauseOrder>(1));
    v.push_back(std::make_unique<UnpauseOrder>(1, 1234u));
    // Four different bytes, so a swapped byte order would show as 0x04030201.
    v.push_back(std::make_unique<DropPlayerOrder>(1, 0x01020304u));
    return v;
  }

  static std::vector<uint8_t> Bytes(const Order& order) {
    // A fresh writer for each call, so the result holds this order's bytes alone.
    ByteWriter out;
    order.Serialize(out);
    return out.Take();
  }

 private:
  TempDir m_logs;
  // One byte each is enough, because only the four distinct addresses are used. Code that reads
  // through such a pointer would find no Squadron there.
  char m_squadronTokens[4] = {};
  std::vector<Sob*> m_objects;
};

}  // namespace vr2test
