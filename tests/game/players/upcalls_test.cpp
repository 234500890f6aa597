/*
 * Checks what the entries of the PlayersUpCalls table answer while nobody has filled them in. Each
 * row of a table names an entry, calls it with placeholder arguments and gives the expected answer
 * as text, so that results of different types can be compared in one way. A shared helper then
 * walks the rows and also checks that each entry leaves its trace once.
 */
#include "game/players/upcalls.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<PlayersUpCalls>;

// These overloads turn each result type into text. Pointers take the const void* overload, because
// that conversion ranks above the one to bool; without it a pointer would quietly be printed as a
// truth value.
std::string text(bool b) { return vr2test::UpCallText(b); }
std::string text(int32_t i) { return std::to_string(i); }
std::string text(uint32_t u) { return std::to_string(u); }
// Expected floats in the table pass through this same function, so both sides carry the same six
// decimals and 1.0f is "1.000000" on each.
std::string text(float f) { return std::to_string(f); }
std::string text(const void* p) { return vr2test::UpCallText(p); }

// Wraps a call that returns nothing, so that it fits the rows that expect text; such rows expect
// "done", which shows that the call came back.
template <class F>
std::function<std::string(const PlayersUpCalls&)> done(F f) {
  return vr2test::UpCallDone<PlayersUpCalls>(f);
}

// Neutral does not always mean zero or false: the build speed multiplier is 1, which leaves a
// product unchanged, the distance to the camera is FLT_MAX, and both texture questions answer
// true, so names are accepted when nobody can check them. Object arguments are mostly null, so an
// unfilled entry has to answer without reading through them.
const Slot kSlots[] = {
    {"makeSquadronList", [](const PlayersUpCalls& c) { return text(c.makeSquadronList()); }, "null"},
    {"levelStartingResources", [](const PlayersUpCalls& c) { return text(c.levelStartingResources(0)); }, text(0.0f)},
    {"addShipsGroup", done([](const PlayersUpCalls& c) { c.addShipsGroup(nullptr); }), "done"},
    {"researchUpdate", done([](const PlayersUpCalls& c) { c.researchUpdate(nullptr, 0.1f); }), "done"},
    {"cancelAllResearch", done([](const PlayersUpCalls& c) { c.cancelAllResearch(nullptr); }), "done"},
    {"loadResearchScripts", done([](const PlayersUpCalls& c) { c.loadResearchScripts(nullptr, "r.lua", "b.lua"); }),
     "done"},
    {"purgeFriendliesFromAttackingList", done([](const PlayersUpCalls& c) { c.purgeFriendliesFromAttackingList(nullptr); }),
     "done"},
    {"countUnits",
     [](const PlayersUpCalls& c) {
       // Starting from 3 and 4 rather than 0 shows that the counts are left untouched; an entry
       // that cleared them would give "0/0".
       int32_t family = 3;
       int32_t type = 4;
       c.countUnits(nullptr, 0, 0, &family, &type);
       return text(family) + "/" + text(type);
     },
     "3/4"},
    {"squadronShips", [](const PlayersUpCalls& c) { return text(c.squadronShips(nullptr)); }, "null"},
    {"hasBuildQueue", [](const PlayersUpCalls& c) { return text(c.hasBuildQueue(nullptr)); }, "false"},
    {"applyUpgrades", done([](const PlayersUpCalls& c) { c.applyUpgrades(nullptr, nullptr); }), "done"},
    {"sobStaticId", [](const PlayersUpCalls& c) { return text(c.sobStaticId("Fighter")); }, "0"},
    {"researchId", [](const PlayersUpCalls& c) { return text(c.researchId("Armour")); }, "0"},
    {"displayFamilyNumParam",
     [](const PlayersUpCalls& c) {
       // Both the answer and the output are checked: false is returned and the 7 stays as it was.
       int32_t numParam = 7;
       return text(c.displayFamilyNumParam(0, &numParam)) + "/" + text(numParam);
     },
     "false/7"},
    {"genericSubSystemType", [](const PlayersUpCalls& c) { return text(c.genericSubSystemType(nullptr)); }, "0"},
    {"costAndTime",
     [](const PlayersUpCalls& c) {
       // Only the answer is compared here; the two outputs merely give the call somewhere to
       // write.
       int32_t cost = 0;
       int32_t time = 0;
       return text(c.costAndTime(nullptr, &cost, &time));
     },
     "false"},
    {"researchDone", [](const PlayersUpCalls& c) { return text(c.researchDone(nullptr, 1)); }, "false"},
    {"subSystemTypeActive", [](const PlayersUpCalls& c) { return text(c.subSystemTypeActive(nullptr, 1)); }, "false"},
    {"owner", [](const PlayersUpCalls& c) { return text(c.owner(nullptr)); }, "null"},
    {"canWorkOnJobs", [](const PlayersUpCalls& c) { return text(c.canWorkOnJobs(nullptr)); }, "false"},
    {"buildSpeedMultiplier", [](const PlayersUpCalls& c) { return text(c.buildSpeedMultiplier(nullptr)); },
     text(1.0f)},
    {"canBuildFamily", [](const PlayersUpCalls& c) { return text(c.canBuildFamily(nullptr, 0)); }, "false"},
    {"distanceToCamera", [](const PlayersUpCalls& c) { return text(c.distanceToCamera(nullptr)); }, text(FLT_MAX)},
    {"subSystemTypePresent", [](const PlayersUpCalls& c) { return text(c.subSystemTypePresent(nullptr, 1)); },
     "false"},
    {"availableSpaceForSubSystem",
     [](const PlayersUpCalls& c) { return text(c.availableSpaceForSubSystem(nullptr, 1)); }, "false"},
    {"subSystemsFitted", [](const PlayersUpCalls& c) { return text(c.subSystemsFitted(nullptr, 1)); }, "0"},
    {"freeHardpointCount", [](const PlayersUpCalls& c) { return text(c.freeHardpointCount(nullptr)); }, "0"},
    {"hardpointFits", [](const PlayersUpCalls& c) { return text(c.hardpointFits(nullptr, 0, 1)); }, "false"},
    {"createSquadron", [](const PlayersUpCalls& c) { return text(c.createSquadron(nullptr, "Fighter")); }, "null"},
    {"buildSubSystem", [](const PlayersUpCalls& c) { return text(c.buildSubSystem(nullptr, 1)); }, "null"},
    {"createSubSystemOn", [](const PlayersUpCalls& c) { return text(c.createSubSystemOn(nullptr, 0, 1)); }, "false"},
    {"newShipPing", done([](const PlayersUpCalls& c) { c.newShipPing(nullptr, nullptr); }), "done"},
    {"trailColourTextureFound", [](const PlayersUpCalls& c) { return text(c.trailColourTextureFound("t.tga")); },
     "true"},
    {"badgeTextureFound",
     [](const PlayersUpCalls& c) {
       // The text must survive the call, so that an accepted badge is not renamed by an entry
       // nobody filled.
       std::string as = "kept";
       return text(c.badgeTextureFound("b.tga", &as)) + " " + as;
     },
     "true kept"},
};

// An unfilled slot answers its neutral value and says so once, naming itself.
TEST(PlayersUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  // The first argument is the name of the table, and the helper receives every row at once. An
  // entry missing from the rows is not called by them, so a new up-call needs a row here with its
  // neutral answer.
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("PlayersUpCalls", kSlots);
}

}  // namespace
