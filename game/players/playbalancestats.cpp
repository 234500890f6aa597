/*
 * Writes a game's balance figures as comma-separated lines that start with their kind:
 * combatDuration once, then active, dead and upgrade lines slot by slot. Dump draws on three
 * sources: StatFacts calls activeLine back for live ships, StatLogging gives the losses and the
 * player's ResearchManager the finished research. Missing statistics or a missing universe shorten
 * the file but do not count as failure.
 */
#include "game/players/playbalancestats.h"

#include <string>

#include "app/appcalls.h"
#include "base/cmdline.h"
#include "core/logfile.h"
#include "game/players/player.h"
#include "game/players/research.h"
#include "game/players/statfacts.h"
#include "game/players/statlogging.h"
#include "game/world/universe.h"

namespace {

// Lives on Dump's stack for one slot, and reaches activeLine as the untyped context.
struct ActiveLines {
  LogFile* log;
  int slot;
};

void activeLine(void* context, const char* type, float health, float maxHealth) {
  const auto* lines = static_cast<const ActiveLines*>(context);
  lines->log->printf("active,%d,%s,%f,%f", lines->slot, type, static_cast<double>(health), static_cast<double>(maxHealth));
}

}  // namespace

bool PlayBalanceStats::Dump() {
  if (!CmdLine::Exist("dumpPlayBalanceStats")) return true;
  const std::string name = "univstats-(" + AppCall::CampaignName() + ")";
  LogFile log;
  if (!log.Create(name.c_str(), "csv")) return false;
  const StatLogging* stats = StatLogging::Instance();
  log.printf("combatDuration,%d", stats != nullptr ? stats->TotalDuration() - stats->FirstCombatTime() : 0);
  if (universe == nullptr) return true;
  const StatFacts& facts = statFacts();
  for (uint32_t j = 0; j < universe->playerCount(); ++j) {
    Player* player = universe->getPlayer(static_cast<int>(j));
    if (player == nullptr) continue;
    ActiveLines lines{&log, static_cast<int>(j)};
    if (const PlayerSquadronList* awake = player->getAwakeSquadrons())
      for (uint32_t i = 0; i < awake->size(); ++i) facts.liveShips(awake->at(i), &activeLine, &lines);
    // The statistics are asked by the player's own index, while the lines carry the slot j.
    const int32_t index = player->getPlayerIndex();
    // Zero types without statistics keeps the loop below from using a null stats.
    const unsigned long types = stats != nullptr ? stats->NumShipTypes(index) : 0;
    for (unsigned long t = 0; t < types; ++t) {
      const uint32_t type = stats->GetShipType(index, t);
      const std::string* typeName = facts.typeName(type);
      std::string staticName;
      int32_t buildCost = 0;
      int32_t squadronSize = 1;
      if (typeName == nullptr || !facts.findStatic(*typeName, &staticName, &buildCost, &squadronSize)) continue;
      // buildCost pays for a whole squadron: 350 for a squadron of 4 gives 87.5 for one ship.
      const float perShip = static_cast<float>(buildCost) / static_cast<float>(squadronSize);
      log.printf("dead,%d,%s,%d,%f,%d", static_cast<int>(j), staticName.c_str(), stats->ShipsLost(index, type),
                 static_cast<double>(perShip), squadronSize);
    }
    if (const ResearchManager* research = player->getResearchManager())
      for (const auto& item : research->getDoneResearch())
        log.printf("upgrade,%d,%s", static_cast<int>(j), item->m_Name.c_str());
  }
  return true;
}
