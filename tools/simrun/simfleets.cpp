/*
 * Turns a scenario's numbered fleets into squadrons of the running game, and answers by fleet
 * number for them. The link is one list of squadron ids, where entry i belongs to fleet i + 1.
 * place fills it first, leaving 0 for each fleet that names a starting squadron, and
 * takeStartFleet later replaces those zeros for one player at a time. The lookups and check go
 * through squadronID, which asks the universe again on each call, so a squadron that has vanished
 * reads as 0.
 */
#include "simfleets.h"

#include <cstdio>
#include <string>

#include "game/ships/ship.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"

// Starts the list afresh. On failure it returns at once, so the list ends before the failed fleet
// while squadrons already made stay in the world.
bool SimFleets::place(const std::vector<ScenarioFleet>& fleets) {
  m_squadrons.clear();
  for (size_t i = 0; i < fleets.size(); ++i) {
    const ScenarioFleet& fleet = fleets[i];
    if (!fleet.squadron.empty()) {
      // The placeholder keeps later fleets at their own index, and takeStartFleet reads 0 as not
      // found yet.
      m_squadrons.push_back(0);
      continue;
    }
    const std::string name = "fleet" + std::to_string(i + 1);
    Squadron* squadron = SobFactory::instance()->createSquadron(name.c_str(), fleet.type.c_str(), fleet.player,
                                                                static_cast<uint32_t>(fleet.count));
    Ship* lead = squadron != nullptr ? squadron->getFirstShip() : nullptr;
    if (lead == nullptr) {
      std::fprintf(stderr, "simrun: Fleets.%zu: no squadron of \"%s\" for player %d\n", i + 1, fleet.type.c_str(),
                   fleet.player);
      return false;
    }
    // The lead ship at the fleet's position, the others in their formation's slots around it.
    lead->setPosition(vector3(fleet.position[0], fleet.position[1], fleet.position[2]));
    // Runs after the lead has been moved, since the formation is rebuilt around that ship.
    squadron->ReformFormation(lead);
    if (Formation* formation = squadron->getMainFormation()) formation->setShipsToInitialPositions();
    // A share of 0.25 leaves a ship of 400 full health with 100; at 1 the ships are left as
    // created.
    if (fleet.health < 1.0f)
      for (Sob* ship : squadron->getShips()) ship->setCurrentHealth(fleet.health * ship->getMaxHealth());
    squadron->rouse();
    m_squadrons.push_back(squadron->getID());
  }
  return true;
}

// Needs the list place made, and the player's starting squadrons already in the universe. Fleets
// of other players are skipped, so they keep their zeros.
bool SimFleets::takeStartFleet(int player, const Scenario& scenario) {
  for (size_t i = 0; i < scenario.fleets.size() && i < m_squadrons.size(); ++i) {
    const ScenarioFleet& fleet = scenario.fleets[i];
    if (fleet.squadron.empty() || fleet.player != player) continue;
    // The nth of that name in the order the fleet file made them (squadron ids rise).
    int seen = 0;
    for (const auto& [id, squadron] : universe->getSquadronsById()) {
      // The count rises only when player and name both match, because it stands last in the
      // condition. With nth = 2 the first match makes seen 1 and is passed over, the second makes
      // it 2 and is taken.
      if (squadron->getPlayerIndex() != player || squadron->getName() != fleet.squadron || ++seen < fleet.nth) continue;
      m_squadrons[i] = id;
      break;
    }
    if (m_squadrons[i] == 0) {
      const std::string has = seen == 0 ? "no squadron" : "only " + std::to_string(seen) + " of the squadron";
      std::fprintf(stderr, "simrun: %s:%d: Fleets.%zu: player %d's starting fleet holds %s \"%s\"\n",
                   scenario.path.c_str(), fleet.line, i + 1, player, has.c_str(), fleet.squadron.c_str());
      return false;
    }
  }
  return true;
}

uint32_t SimFleets::squadronID(int fleet) const {
  // Zero must be refused before the subtraction below, which would wrap around.
  if (fleet < 1 || static_cast<size_t>(fleet) > m_squadrons.size()) return 0;
  const uint32_t id = m_squadrons[static_cast<size_t>(fleet) - 1];
  return universe != nullptr && universe->findSquadron(id) != nullptr ? id : 0;
}

namespace {

bool Living(const Sob* ship) { return !ship->isDead() && !ship->isZombie(); }

// A nonzero id implies that the universe exists and holds the squadron, so no further check is
// needed here.
Squadron* FleetSquadron(const SimFleets& fleets, int fleet) {
  const uint32_t id = fleets.squadronID(fleet);
  return id != 0 ? universe->findSquadron(id) : nullptr;
}

}  // namespace

// Adds to out without clearing it, so the ships of several fleets can be gathered in one list.
void SimFleets::appendShips(int fleet, SobIDList& out) const {
  Squadron* squadron = FleetSquadron(*this, fleet);
  if (squadron == nullptr) return;
  for (Sob* ship : squadron->getShips())
    if (Living(ship)) out.push_back(ship->getSobID());
}

const Sob* SimFleets::firstShip(int fleet) const {
  Squadron* squadron = FleetSquadron(*this, fleet);
  if (squadron == nullptr) return nullptr;
  for (Sob* ship : squadron->getShips())
    if (Living(ship)) return ship;
  return nullptr;
}

bool SimFleets::check(const std::vector<ScenarioExpect>& expects) const {
  bool ok = true;
  for (size_t i = 0; i < expects.size(); ++i) {
    const ScenarioExpect& expect = expects[i];
    if (expect.winner != ScenarioExpect::kNoWinner) continue;  // the match's end, checked by the match
    const uint32_t id = squadronID(expect.fleet);
    Squadron* squadron = id != 0 ? universe->findSquadron(id) : nullptr;
    // A squadron that still exists but lists no ships counts as gone.
    const bool alive = squadron != nullptr && !squadron->getShips().empty();
    // Clears ok without leaving the loop, so one entry can report several failures and later
    // entries are still checked.
    auto fail = [&](const std::string& what) {
      std::fprintf(stderr, "simrun: Expect.%zu (fleet %d): %s\n", i + 1, expect.fleet, what.c_str());
      ok = false;
    };
    if (expect.gone) {
      if (alive) fail("the squadron still lives");
      continue;
    }
    if (!alive) {
      fail("the squadron is gone");
      continue;
    }
    const vector3 at = squadron->getPositionDtrm();
    if (expect.hasNear) {
      const vector3 to(expect.near[0], expect.near[1], expect.near[2]);
      const float distance = (at - to).length();
      // Written as a negated comparison so that a distance that is not a number fails too.
      if (!(distance <= expect.within)) {
        char text[160];
        std::snprintf(text, sizeof text, "at (%.0f, %.0f, %.0f), %.0f from the expected point", at.x, at.y, at.z,
                      distance);
        fail(text);
      }
    }
    if (!expect.command.empty()) {
      const Command* command = squadron->getActiveCommand();
      const std::string name = command != nullptr ? command->getName() : "no command";
      if (name != "COMMAND_" + expect.command) fail("its command is " + name);
    }
    if (expect.owner >= 0 && squadron->getPlayerIndex() != expect.owner)
      fail("it belongs to player " + std::to_string(squadron->getPlayerIndex()));
    if (expect.health > 0.0f) {
      const Ship* lead = squadron->getFirstShip();
      // A missing lead or a full health of zero gives a share of 0, which fails here because the
      // expected share is above 0. With 150 of 600 the share is 0.25, too little for an expected
      // 0.5.
      const float share = lead != nullptr && lead->getMaxHealth() > 0.0f ? lead->getCurrentHealth() / lead->getMaxHealth() : 0.0f;
      if (!(share >= expect.health)) {
        char text[96];
        std::snprintf(text, sizeof text, "its lead ship has %.3f of its full health", static_cast<double>(share));
        fail(text);
      }
    }
  }
  return ok;
}
