/*
 * Checks what the world's up-calls answer while nobody has filled them in. A table pairs the name
 * of a slot with a function that calls it and turns the outcome into text, and with the text
 * expected; one test passes the whole table to a shared helper. Slots with a result are compared
 * by that result, while those without one go through done() and only have to return. Where a slot
 * could write through a pointer or reference, the caller often starts from a known value and puts
 * it in the text, so that an unwanted write shows.
 */
#include "game/world/upcalls.h"

#include <gtest/gtest.h>

#include <string>

#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<WorldUpCalls>;

using vr2test::UpCallText;
// Adds vectors to the shared overloads. The using declaration above is needed because this
// function would otherwise hide the helper's versions from calls in this namespace, including the
// three in its own body. Expected vectors in the table are built with the same function, so the
// comparison does not depend on how a number is formatted.
std::string UpCallText(const vector3& v) { return UpCallText(v.x) + "," + UpCallText(v.y) + "," + UpCallText(v.z); }

// Wraps a call that has no result to compare, so that it fits the same table column as the others;
// its row expects the text "done". It is a template because each lambda has its own type.
template <class F>
std::function<std::string(const WorldUpCalls&)> done(F f) {
  // The table type is named explicitly, as it cannot be deduced from the lambda.
  return vr2test::UpCallDone<WorldUpCalls>(f);
}

// Null objects with a type, shared by the rows. An unfilled slot has to answer without looking at
// the object it is given, so null is enough, and the test needs no squadron, player or world
// object of its own.
Squadron* const kSquadron = nullptr;
Player* const kPlayer = nullptr;
Sob* const kSob = nullptr;

// A row holds the slot's name, the call and the expected text. Neutral does not always mean zero
// or false: squadronHasShips and updateStrikeGroup answer true so that groups are kept, the two
// rotations answer 0.5, and loadPatch and familyIndex answer -1. When a neutral answer changes,
// its row has to change with it, and a row's name must match the slot that its lambda calls.
const Slot kSlots[] = {
    // The players.
    {"createPlayer", [](const WorldUpCalls& c) { return UpCallText(c.createPlayer(0, 1, "one")); }, "null"},
    {"destroyPlayer", done([](const WorldUpCalls& c) { c.destroyPlayer(kPlayer); }), "done"},
    {"updatePlayer", done([](const WorldUpCalls& c) { c.updatePlayer(kPlayer); }), "done"},
    {"setAllies", done([](const WorldUpCalls& c) { c.setAllies(kPlayer, 3); }), "done"},
    {"setSharedVision", done([](const WorldUpCalls& c) { c.setSharedVision(0, 1, true); }), "done"},
    {"isPlayerAlive", [](const WorldUpCalls& c) { return UpCallText(c.isPlayerAlive(kPlayer)); }, "false"},
    {"killPlayer", done([](const WorldUpCalls& c) { c.killPlayer(kPlayer); }), "done"},
    {"ownerOf",
     [](const WorldUpCalls& c) {
       // Starts at 5 so that a write would show: "false/5" means that no owner was found and the
       // index was left alone.
       int index = 5;
       return UpCallText(c.ownerOf(kSob, &index)) + "/" + UpCallText(index);
     },
     "false/5"},
    {"isAllied", [](const WorldUpCalls& c) { return UpCallText(c.isAllied(0, 0)); }, "false"},
    {"hasAwakeShips", [](const WorldUpCalls& c) { return UpCallText(c.hasAwakeShips(kPlayer)); }, "false"},
    // Squadrons and strike groups: an unfilled world keeps them and makes none.
    {"setSquadronID", done([](const WorldUpCalls& c) { c.setSquadronID(kSquadron, 4); }), "done"},
    {"updateSquadron", done([](const WorldUpCalls& c) { c.updateSquadron(kSquadron); }), "done"},
    {"squadronHasShips", [](const WorldUpCalls& c) { return UpCallText(c.squadronHasShips(kSquadron)); }, "true"},
    {"deleteSquadron", done([](const WorldUpCalls& c) { c.deleteSquadron(kSquadron); }), "done"},
    {"setStrikeGroupID", done([](const WorldUpCalls& c) { c.setStrikeGroupID(nullptr, 4); }), "done"},
    {"updateStrikeGroup", [](const WorldUpCalls& c) { return UpCallText(c.updateStrikeGroup(nullptr)); }, "true"},
    {"deleteStrikeGroup", done([](const WorldUpCalls& c) { c.deleteStrikeGroup(nullptr); }), "done"},
    {"createSquadron", [](const WorldUpCalls& c) { return UpCallText(c.createSquadron("Alpha", "Fighter", 0, 1)); }, "null"},
    {"createShip", [](const WorldUpCalls& c) { return UpCallText(c.createShip("Fighter", 0)); }, "null"},
    {"squadronId", [](const WorldUpCalls& c) { return UpCallText(c.squadronId(kSquadron)); }, "0"},
    {"squadronLeadShip", [](const WorldUpCalls& c) { return UpCallText(c.squadronLeadShip(kSquadron)); }, "null"},
    {"squadronPosition", [](const WorldUpCalls& c) { return UpCallText(c.squadronPosition(kSquadron)); },
     UpCallText(vector3::zero)},
    {"squadronDestination", [](const WorldUpCalls& c) { return UpCallText(c.squadronDestination(kSquadron)); },
     UpCallText(vector3::zero)},
    {"shipSquadronId", [](const WorldUpCalls& c) { return UpCallText(c.shipSquadronId(kSob)); }, "0"},
    {"maxSpeedWithFormation", [](const WorldUpCalls& c) { return UpCallText(c.maxSpeedWithFormation(kSob)); }, UpCallText(0.0f)},
    // The passes: no hit, no response.
    {"missileHitsMesh",
     [](const WorldUpCalls& c) {
       // Only there because the slot needs somewhere to put the hit point; the row checks the
       // answer and not the point.
       Collision::Point hit;
       return UpCallText(c.missileHitsMesh(kSob, Collision::Segment(), hit));
     },
     "false"},
    {"collisionResponse", done([](const WorldUpCalls& c) { c.collisionResponse(kSob, kSob, Collision::Point()); }),
     "done"},
    {"avoidanceResponse", done([](const WorldUpCalls& c) { c.avoidanceResponse(nullptr, 0); }),
     "done"},
    {"weaponFireCollision", done([](const WorldUpCalls& c) { c.weaponFireCollision(kSob); }), "done"},
    // Weapons and effects: nobody's shot, the default colour.
    {"missilePlayer", [](const WorldUpCalls& c) { return UpCallText(c.missilePlayer(nullptr)); }, "0"},
    {"weaponFirePlayer", [](const WorldUpCalls& c) { return UpCallText(c.weaponFirePlayer(nullptr)); }, "0"},
    {"weaponFireDeathEffect", [](const WorldUpCalls& c) { return UpCallText(c.weaponFireDeathEffect(nullptr)); }, "null"},
    {"deathEffect", done([](const WorldUpCalls& c) { c.deathEffect(kSob, "burn"); }), "done"},
    {"shipRemoved", done([](const WorldUpCalls& c) { c.shipRemoved(nullptr, kPlayer, 1, Sob::ByWeapon); }), "done"},
    {"teamColourHandle", [](const WorldUpCalls& c) { return UpCallText(c.teamColourHandle(kPlayer)); },
     UpCallText(0xFFFFFFFFu)},
    // The view: no visuals, no fog, the field as it was, no sensors, a camera at the origin.
    {"createSobVis", [](const WorldUpCalls& c) { return UpCallText(c.createSobVis(kSob, nullptr)); }, "null"},
    {"fogColour",
     [](const WorldUpCalls& c) {
       // The row compares only the fourth component, so 0.4 coming back shows that this part of
       // the colour was not overwritten.
       vector4 fog(0.1f, 0.2f, 0.3f, 0.4f);
       c.fogColour(100.0f, &fog);
       return UpCallText(fog.w);
     },
     UpCallText(0.4f)},
    {"viewField",
     [](const WorldUpCalls& c) {
       // Both values are put into the text after the call, and the expected text is made from the
       // same 0 and 1, so a slot that sets either one fails the row.
       float fov = 0.0f;
       float aspect = 1.0f;
       c.viewField(&fov, &aspect);
       return UpCallText(fov) + "/" + UpCallText(aspect);
     },
     UpCallText(0.0f) + "/" + UpCallText(1.0f)},
    {"sensorsEnabled", [](const WorldUpCalls& c) { return UpCallText(c.sensorsEnabled()); }, "false"},
    {"sensorsBlinkOn", [](const WorldUpCalls& c) { return UpCallText(c.sensorsBlinkOn()); }, "false"},
    {"gameCamera", [](const WorldUpCalls& c) { return UpCallText(c.gameCamera()); }, "null"},
    {"cameraPosition", [](const WorldUpCalls& c) { return UpCallText(c.cameraPosition(nullptr)); }, UpCallText(vector3::zero)},
    {"makeSelTarg",
     [](const WorldUpCalls& c) {
       // The result pairs a target with the function that destroys it. Both have to be null, so
       // that a caller has neither an object to use nor anything to release. The function pointer
       // is cast to an object pointer so that it can be printed like one.
       const OwnedSelTarg made = c.makeSelTarg(kSob);
       return UpCallText(made.target) + "/" + UpCallText(reinterpret_cast<const void*>(made.destroy));
     },
     "null/null"},
    {"computeSelTarg", done([](const WorldUpCalls& c) { c.computeSelTarg(kSob, nullptr, nullptr); }), "done"},
    {"computeSelTargSphere",
     done([](const WorldUpCalls& c) { c.computeSelTargSphere(kSob, nullptr, vector3::zero, 1.0f, nullptr); }), "done"},
    {"interpolateHyperspacingShips", done([](const WorldUpCalls& c) { c.interpolateHyperspacingShips(); }), "done"},
    // Tuning: no multiplier type is known.
    {"multiplierType", [](const WorldUpCalls& c) { return UpCallText(c.multiplierType("SPEED")); }, "29"},
    // Model loading.
    {"typeNameOfId", [](const WorldUpCalls& c) { return UpCallText(c.typeNameOfId(SobType::Ship, 7)); }, "null"},
    {"shipTypeNames",
     [](const WorldUpCalls& c) {
       // One entry is enough to tell the cases apart: clearing the list or adding to it changes
       // the size and gives "changed", and replacing the entry gives the new name. Only an
       // untouched list gives "kept".
       std::vector<std::string> names{"kept"};
       c.shipTypeNames(names);
       return names.size() == 1 ? names[0] : std::string("changed");
     },
     "kept"},
    {"familyAt", [](const WorldUpCalls& c) { return UpCallText(c.familyAt(0, 1)); }, "null"},
    {"familyIndex", [](const WorldUpCalls& c) { return UpCallText(c.familyIndex("Small")); }, "-1"},
    {"createRenderModel", [](const WorldUpCalls& c) { return UpCallText(c.createRenderModel(nullptr)); }, "null"},
    {"loadDecalRefMesh", [](const WorldUpCalls& c) { return UpCallText(c.loadDecalRefMesh(nullptr, nullptr, "kus", nullptr)); },
     "null"},
    // The world's members: none.
    {"makeAIPaths", [](const WorldUpCalls& c) { return UpCallText(c.makeAIPaths()); }, "null"},
    {"makeFocusPoints", [](const WorldUpCalls& c) { return UpCallText(c.makeFocusPoints()); }, "null"},
    {"findWeaponFireEvent",
     [](const WorldUpCalls& c) { return UpCallText(c.findWeaponFireEvent(nullptr, SobID(), SobID(), "Gun")); }, "null"},
    {"makeEventPointerManager", [](const WorldUpCalls& c) { return UpCallText(c.makeEventPointerManager()); }, "null"},
    // The client data: no waypoint manager.
    {"makeWaypointManager", [](const WorldUpCalls& c) { return UpCallText(c.makeWaypointManager()); }, "null"},
    // Sound, interface and debugging: no patch, no monitor.
    {"loadPatch", [](const WorldUpCalls& c) { return UpCallText(c.loadPatch("battle")); }, "-1"},
    {"playPatch", done([](const WorldUpCalls& c) { c.playPatch(1, vector3::zero); }), "done"},
    {"enableSpeech", done([](const WorldUpCalls& c) { c.enableSpeech(true); }), "done"},
    {"intelEvent", done([](const WorldUpCalls& c) { c.intelEvent(true); }), "done"},
    {"setMuteActor", done([](const WorldUpCalls& c) { c.setMuteActor("Admiral"); }), "done"},
    {"setSubtitlePath", done([](const WorldUpCalls& c) { c.setSubtitlePath("sub"); }), "done"},
    {"setLevelTrack", done([](const WorldUpCalls& c) { c.setLevelTrack(2); }), "done"},
    {"musicPlay", done([](const WorldUpCalls& c) { c.musicPlay(2, 1); }), "done"},
    {"soundPause", done([](const WorldUpCalls& c) { c.soundPause(true); }), "done"},
    {"fadeBack", done([](const WorldUpCalls& c) { c.fadeBack(); }), "done"},
    {"useOriginalTeamColour", done([](const WorldUpCalls& c) { c.useOriginalTeamColour(true); }), "done"},
    {"watcherStartup", done([](const WorldUpCalls& c) { c.watcherStartup(); }), "done"},
    {"watcherShutdown", done([](const WorldUpCalls& c) { c.watcherShutdown(); }), "done"},
    {"unloadScreens", done([](const WorldUpCalls& c) { c.unloadScreens(); }), "done"},
    {"reloadScreens", done([](const WorldUpCalls& c) { c.reloadScreens(); }), "done"},
    {"changeLocalPlayer", done([](const WorldUpCalls& c) { c.changeLocalPlayer(1); }), "done"},
    {"showPauseScreen", done([](const WorldUpCalls& c) { c.showPauseScreen(true); }), "done"},
    {"statMonitor", [](const WorldUpCalls& c) { return UpCallText(c.statMonitor()); }, "null"},
    // What objects ask of their ships: the middle of the parameters, no cloak broken.
    {"horizontalRotation", [](const WorldUpCalls& c) { return UpCallText(c.horizontalRotation(nullptr, nullptr)); },
     UpCallText(0.5f)},
    {"verticalRotation", [](const WorldUpCalls& c) { return UpCallText(c.verticalRotation(nullptr, nullptr)); },
     UpCallText(0.5f)},
    {"breaksCloak", [](const WorldUpCalls& c) { return UpCallText(c.breaksCloak(kSob)); }, "false"},
    // The fog of war: nothing refreshed.
    {"forcedFog", done([](const WorldUpCalls& c) { c.forcedFog(); }), "done"},
};

// An unfilled slot answers its neutral value and says so once, naming itself.
TEST(WorldUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  // Passes the struct's name along with the rows, since a slot's trace names itself. This is a
  // plain TEST without a fixture, as the rows work on the table of calls alone and need no running
  // world.
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("WorldUpCalls", kSlots);
}

}  // namespace
