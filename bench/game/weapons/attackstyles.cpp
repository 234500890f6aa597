// One attack-style update of 500 formations of three fighters, each attacking three of 50
// targets: spread over the six styles that fly their own ways (dog fight, circle strafe, fly
// round, face target, kamikaze and attack run), against the move-to-target-and-shoot style on
// the same formations (the yardstick: the style the attack order started with). The styles are
// made and flown for 30 steps first, so that they are spread over their states. The ships'
// weapons and up-calls are the game's own; the step's budget is 100 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/commands/attackcommand.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "game/defs/vr2identify.h"
#include "game/players/gamerandom.h"
#include "game/squadrons/command.h"
#include "game/squadrons/upcalls.h"
#include "game/weapons/attackstyle.h"
#include "game/weapons/shipweapons.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/upcalls.h"

namespace {

constexpr int kFormations = 500;
constexpr int kShipsEach = 3;
constexpr int kTargets = 50;
constexpr int kWarmUpSteps = 30;
constexpr int32_t kSpread = AttackStyle::NumAttackStyles;
constexpr int32_t kOwnStyles[] = {AttackStyle::DogFight, AttackStyle::CircleStrafe, AttackStyle::FlyRound,
                                  AttackStyle::FaceTarget, AttackStyle::Kamikaze, AttackStyle::AttackRun};

// Types "S0" to "S7" attack every family with that style; "Prey" are the targets.
SobStatic* MakeType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* s = vr2bench::NewShipType(name, 60.0f);
  s->m_mainEngineMaxSpeed = name[0] == 'P' || name[0] == 'p' ? 150.0f : 400.0f;
  s->m_goalReachEpsilon = 40.0f;
  s->m_attackFamily = 0;
  s->m_localBox = Collision::OBB({-20.0f, -20.0f, -20.0f}, {20.0f, 20.0f, 20.0f});
  if (name[0] == 'S' || name[0] == 's') {
    const int32_t style = name[1] - '0';
    auto info = std::make_unique<AttackCommandStaticInfo>(1u);
    info->m_defaultAttackStyle = style;
    info->m_familyStyles.assign(1, style);
    std::shared_ptr<AttackStyleStatic> record = AttackStyleStatic::createStatic(style);
    info->m_familyStatics.assign(1, record);
    info->m_loadedStatics.push_back(record);
    s->m_config.commandStaticInfo[COMMAND_Attack] = std::move(info);
  }
  return s;
}

// What a script's attack order is to the styles: a command whose targets need not be seen.
class ScriptedAttack : public Command {
 public:
  explicit ScriptedAttack(Squadron* squadron) : Command(squadron, CO_Script) {}
  bool update(float) override { return true; }
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_Attack; }
  const char* getName() const override { return "COMMAND_Attack"; }
};

// The game's weapon up-calls, the attack families and the styles' tuning calls over the
// squadrons' own.
vr2bench::Service WeaponCalls() {
  return {[] {
            WorldUpCalls world = worldUpCalls();
            ShipsUpCalls ships = shipsUpCalls();
            SquadronsUpCalls squadrons = squadronsUpCalls();
            shipWeaponsFillUpCalls(world, ships, squadrons);
            // The attack families of the definitions' own look-up, and nothing else of theirs.
            WorldUpCalls definitions = world;
            solFillUpCalls(definitions);
            world.familyAt = definitions.familyAt;
            AttackStyle::fillUpCalls(squadrons);
            setWorldUpCalls(world);
            setShipsUpCalls(ships);
            setSquadronsUpCalls(squadrons);
          },
          [] { setSquadronsUpCalls({}); }};
}

struct World : vr2bench::BenchWorld {
  /// Every formation under style, or spread over the six own styles for kSpread.
  explicit World(int32_t style)
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown},
                                 {&FamilyListMgr::startup, &FamilyListMgr::shutdown},
                                 vr2bench::Formations(),
                                 {&initAllRandomStreams, &shutdownAllRandomStreams},
                                 vr2bench::SquadronUpCalls(),
                                 WeaponCalls()},
                    .physics = true,
                    .types = {{SobType::Ship, &MakeType}}}),
        gun("BenchGun"),
        mount("BenchGun", "Mount", "Fire") {
    gun.weaponFireName = "Shell";
    gun.activation = WA_Normal;
    gun.fireParameters.weaponFireRange = 1000.0f;
    std::vector<Ship*> prey;
    uint32_t scatter = 7;
    // The targets are squadrons of one ship, awake.
    for (int i = 0; i < kTargets; ++i) {
      Squadron* squadron = vr2bench::AddSquadron("Prey", vr2bench::ScatterIn(scatter, {20000.0f, 1000.0f, 20000.0f}), 1);
      squadron->rouse();
      squadrons.push_back(squadron);
      prey.push_back(squadron->getFirstShip());
    }
    for (int i = 0; i < kFormations; ++i) {
      const std::string type = "S" + std::to_string(style == kSpread ? kOwnStyles[i % 6] : style);
      const size_t near = static_cast<size_t>(i % kTargets);
      const vector3 at = prey[near]->getPosition() + vr2bench::ScatterIn(scatter, {2000.0f, 500.0f, 2000.0f});
      Squadron* squadron = vr2bench::AddSquadron(type.c_str(), at, kShipsEach);
      squadron->rouse();
      squadron->addCommand(new ScriptedAttack(squadron));
      squadrons.push_back(squadron);
      for (Sob* sob : squadron->getShips()) {
        Ship* ship = sob->getShipPtr();
        Weapon* weapon = gun.CreateAndBindWeapon(ship, static_cast<int32_t>(ship->m_weapons.size()));
        ship->m_weapons.push_back(weapon);
        weapon->bindData(&gun, &mount);
      }
      Selection targets(UntrackedMask);
      for (size_t k = 0; k < 3; ++k) targets.push_back(prey[(near + k * 17) % prey.size()]);
      attackers.push_back(squadron);
      styles.emplace_back(AttackStyle::CreateAttackStyle(nullptr, squadron->getMainFormation(), targets));
    }
    for (int step = 0; step < kWarmUpSteps; ++step) {
      PhysicsEngine::i().solve(0.1f);
      universe->incrementFrameCount();
      UpdateStyles();
      for (Squadron* squadron : squadrons) squadron->update(0.1f);
    }
  }
  ~World() {
    styles.clear();
    for (Squadron* squadron : squadrons) delete squadron;
  }
  /// One update of every style; a style that is done is made again, as its command would.
  void UpdateStyles() {
    for (size_t i = 0; i < styles.size(); ++i) {
      if (styles[i] == nullptr) continue;
      if (styles[i]->update(0.1f) == ASR_Continue) continue;
      Selection targets = styles[i]->getTargets();
      styles[i].reset(AttackStyle::CreateAttackStyle(nullptr, attackers[i]->getMainFormation(), targets));
    }
  }
  WeaponStatic gun;
  WeaponClassSpecificInfo mount;
  std::vector<Squadron*> squadrons;
  std::vector<Squadron*> attackers;
  std::vector<std::unique_ptr<AttackStyle>> styles;
};

void BM_AttackStyleUpdate(benchmark::State& state) {
  World world(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    world.UpdateStyles();
    universe->incrementFrameCount();
  }
  state.SetItemsProcessed(state.iterations() * kFormations);
  int live = 0;
  for (const auto& style : world.styles) live += style != nullptr ? 1 : 0;
  state.counters["styles"] = live;  // formations still attacking
}
// The style of every formation: 1 move-to-target-and-shoot (the yardstick), 2 to 7 each of the
// six others alone, 8 spread over those six.
BENCHMARK(BM_AttackStyleUpdate)
    ->ArgName("style")
    ->DenseRange(AttackStyle::MoveToTargetAndShoot, kSpread)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
