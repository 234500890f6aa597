// The game statistics' recorder hearing a match's worth of events against an empty listener
// hearing the same ones, and the scripts' per-type walk (each type of each player by index,
// then its figure looked up by type id, as the "Stats_" queries find it) against reading the
// same records in place. Eight players of 60 ship types each; ships and squadrons are plain
// records behind the opaque pointers, read through the statistics' facts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/players/statfacts.h"
#include "game/players/statlogginginternal.h"

namespace {

constexpr int kStatPlayers = 8;
constexpr uint32_t kTypes = 60;

struct BenchSquadron {
  uint32_t type;
};
struct BenchShip {
  uint32_t type;
  BenchSquadron* squadron;
};

const BenchSquadron& of(const Squadron* s) { return *reinterpret_cast<const BenchSquadron*>(s); }
const BenchShip& of(const Ship* s) { return *reinterpret_cast<const BenchShip*>(s); }

StatFacts benchFacts() {
  StatFacts f;
  f.squadronTypeId = [](const Squadron* s) { return s != nullptr ? of(s).type : 0u; };
  f.squadronShipCount = [](const Squadron*) { return 5u; };
  f.squadronCost = [](const Squadron*) { return 500; };
  f.squadronAllDead = [](const Squadron*) { return false; };
  f.shipTypeId = [](const Ship* s) { return s != nullptr ? of(s).type : 0u; };
  f.shipSquadron = [](const Ship* s) -> const Squadron* {
    return s != nullptr ? reinterpret_cast<const Squadron*>(of(s).squadron) : nullptr;
  };
  f.shipCost = [](const Ship*) { return 100u; };
  f.shipIsCinematic = [](const Ship*) { return false; };
  return f;
}

// Eight players, one squadron and one ship of every type, and a stream of events in the
// proportions a long fight gives: combat reports most, then ships joining squadrons and ships
// lost, squadrons made and lost, builds started and finished, and harvest deliveries (which
// the recorder does not count).
struct Match {
  Match() {
    for (int i = 0; i < kStatPlayers; ++i) players.push_back(std::make_unique<Player>(i, i % 2));
    squadrons.resize(kTypes);
    ships.resize(kTypes);
    for (uint32_t t = 0; t < kTypes; ++t) {
      squadrons[t].type = 100 + t;
      ships[t] = BenchShip{100 + t, &squadrons[t]};
    }
    for (int n = 0; n < 4000; ++n) {
      const Player* owner = players[static_cast<size_t>(n % kStatPlayers)].get();
      const auto killer = static_cast<uint32_t>((n + 1) % kStatPlayers);
      auto* ship = reinterpret_cast<Ship*>(&ships[static_cast<size_t>(n * 7) % kTypes]);
      auto* squadron = reinterpret_cast<Squadron*>(&squadrons[static_cast<size_t>(n * 11) % kTypes]);
      switch (n % 20) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
          events.push_back(&m_combat.emplace_back(owner, squadron, nullptr, n % 6));
          break;
        case 8: case 9: case 10:
          events.push_back(&m_addShipToSquadron.emplace_back(owner, ship));
          break;
        case 11: case 12: case 13:
          events.push_back(&m_shipRemoved.emplace_back(owner, ship, killer, 1));
          break;
        case 14:
          events.push_back(&m_addSquadronToPlayer.emplace_back(owner, squadron, false));
          break;
        case 15:
          events.push_back(&m_removeSquadronFromPlayer.emplace_back(owner, squadron));
          break;
        case 16:
          events.push_back(&m_buildUnitComplete.emplace_back(owner, nullptr, squadron, of(squadron).type));
          break;
        default:
          events.push_back(&m_resourceCollection.emplace_back(owner, ship, 1));
          break;
      }
    }
  }
  std::vector<std::unique_ptr<Player>> players;
  std::vector<BenchSquadron> squadrons;
  std::vector<BenchShip> ships;
  std::vector<const GameEvent*> events;

 private:
  std::deque<GameEvent_Combat> m_combat;
  std::deque<GameEvent_AddShipToSquadron> m_addShipToSquadron;
  std::deque<GameEvent_ShipRemoved> m_shipRemoved;
  std::deque<GameEvent_AddSquadronToPlayer> m_addSquadronToPlayer;
  std::deque<GameEvent_RemoveSquadronFromPlayer> m_removeSquadronFromPlayer;
  std::deque<GameEvent_BuildUnitComplete> m_buildUnitComplete;
  std::deque<GameEvent_ResourceCollection> m_resourceCollection;
};

struct Empty final : GameEventSys::Listener {
  void OnEvent(const GameEventSys::Event&) override {}
};

// The recorder observes the players it records; it stops before it goes.
void Release(Match& match, StatLoggingInternal& recorder) {
  for (auto& player : match.players) player->RemoveObserver(&recorder);
}

// A recorder of the match's players, each with a record of every type.
std::unique_ptr<StatLoggingInternal> Recorder(Match& match) {
  auto recorder = std::make_unique<StatLoggingInternal>();
  for (auto& player : match.players) recorder->addPlayer(*player);
  for (StatLoggingInternal::PlayerStat& p : recorder->m_players)
    for (uint32_t t = 0; t < kTypes; ++t) p.ship(100 + t).numProduced = static_cast<int32_t>(t);
  return recorder;
}

void BM_StatisticsHearMatchEvents(benchmark::State& state) {
  setStatFacts(benchFacts());
  {
    Match match;
    auto recorder = Recorder(match);
    // Called through the base, as the bus calls its listeners.
    GameEventSys::Listener* listener = recorder.get();
    benchmark::DoNotOptimize(listener);
    for (auto _ : state)
      for (const GameEvent* event : match.events) listener->OnEvent(*event);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(match.events.size()));
    Release(match, *recorder);
  }
  setStatFacts({});
}
BENCHMARK(BM_StatisticsHearMatchEvents);

void BM_EmptyListenerHearsMatchEvents(benchmark::State& state) {
  Match match;
  Empty empty;
  GameEventSys::Listener* listener = &empty;
  benchmark::DoNotOptimize(listener);
  for (auto _ : state) {
    for (const GameEvent* event : match.events) listener->OnEvent(*event);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(match.events.size()));
}
BENCHMARK(BM_EmptyListenerHearsMatchEvents);

// Every player's types by index, each figure then found by player index and type id.
void BM_StatisticsPerTypeWalk(benchmark::State& state) {
  setStatFacts(benchFacts());
  {
    Match match;
    auto recorder = Recorder(match);
    const StatLoggingInternal& r = *recorder;
    for (auto _ : state) {
      int64_t sum = 0;
      for (int i = 0; i < kStatPlayers; ++i) {
        const size_t count = r.findPlayer(i)->ships.size();
        for (size_t k = 0; k < count; ++k) {
          const uint32_t type = r.findPlayer(i)->ships[k].typeId;
          sum += r.findPlayer(i)->findShip(type)->numProduced;
        }
      }
      benchmark::DoNotOptimize(sum);
    }
    Release(match, *recorder);
  }
  setStatFacts({});
}
BENCHMARK(BM_StatisticsPerTypeWalk);

// The same figures read straight from the records.
void BM_DirectPerTypeRead(benchmark::State& state) {
  setStatFacts(benchFacts());
  {
    Match match;
    auto recorder = Recorder(match);
    const StatLoggingInternal& r = *recorder;
    for (auto _ : state) {
      int64_t sum = 0;
      for (const StatLoggingInternal::PlayerStat& p : r.m_players)
        for (const StatLoggingInternal::ShipStat& s : p.ships) sum += s.numProduced;
      benchmark::DoNotOptimize(sum);
    }
    Release(match, *recorder);
  }
  setStatFacts({});
}
BENCHMARK(BM_DirectPerTypeRead);

}  // namespace
