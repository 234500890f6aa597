/*
 * Calls the slots of ShipsUpCalls while nothing fills them and checks the neutral answer that each
 * gives. A row of kSlots holds the slot's name, a function that makes the call and turns the
 * answer into text, and the text expected. The text overloads and done do that conversion, and the
 * no... helpers supply references where a slot takes an object. The last test fills one slot
 * through the setter, reads it back through the getter and empties the table again, because the
 * table is shared by everything that runs in the process.
 */
#include "game/ships/upcalls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ships/subsystem.h"
#include "game/world/sob/sobid.h"
#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<ShipsUpCalls>;
using vr2test::AbsentObject;

// Without its own overload a bool would be promoted to int and print as 0 or 1 instead of false or
// true.
std::string text(bool b) { return vr2test::UpCallText(b); }
std::string text(int32_t i) { return std::to_string(i); }
std::string text(uint32_t u) { return std::to_string(u); }
// Takes the rows that answer with a pointer. An object pointer converts to bool as well, but the
// language prefers const void*, so a null answer reads "null". If this overload went away, such
// rows would still compile and print "false".
std::string text(const void* p) { return vr2test::UpCallText(p); }
// Joins both fields so that one comparison covers the whole rule. The expected side passes a
// default OrderRule through this same function, so the row follows the struct's defaults.
std::string text(Ship::OrderRule rule) { return std::to_string(rule.kind) + "/" + std::to_string(rule.value); }

// The slots take references, so null cannot be passed. The result may only be handed on, never
// used as a ship, which holds while the slot that receives it is unfilled.
Ship& noShip() { return AbsentObject<Ship>(); }
ShipStatic& noType() { return AbsentObject<ShipStatic>(); }
Resource& noResource() { return AbsentObject<Resource>(); }

// Wraps calls that return nothing, so that they too yield a text, "done", and fit the same row
// type. Slots with an answer use a plain lambda that returns the text itself.
template <class F>
std::function<std::string(const ShipsUpCalls&)> done(F f) {
  return vr2test::UpCallDone<ShipsUpCalls>(f);
}

// The values are arbitrary: an unfilled slot does nothing with its arguments.
const vector3 kAt{1.0f, 2.0f, 3.0f};
const vector4 kColour{1.0f, 1.0f, 1.0f, 1.0f};

// Most neutral answers are false, null or 0. The exceptions are what a maintainer must keep in
// mind: hauled salvage is accepted and an attack record succeeds (true), the weapon activation is
// 1, the gate and dock states are -1, and the active command is kNoCommand. The name must be the
// slot's own, since the trace names the slot.
const Slot kSlots[] = {
    {"setupWeapons", done([](const ShipsUpCalls& c) { c.setupWeapons(noShip()); }), "done"},
    {"weaponUpdate", done([](const ShipsUpCalls& c) { c.weaponUpdate(noShip(), 0.1f); }), "done"},
    {"setEngineTrailState", done([](const ShipsUpCalls& c) { c.setEngineTrailState(noShip(), 2); }), "done"},
    {"hasSpecialWeapon", [](const ShipsUpCalls& c) { return text(c.hasSpecialWeapon(noShip())); }, "false"},
    {"removeWeapons", done([](const ShipsUpCalls& c) { c.removeWeapons(noShip()); }), "done"},
    {"activeCommandType", [](const ShipsUpCalls& c) { return text(c.activeCommandType(noShip())); },
     text(Ship::kNoCommand)},
    {"activeCommandWeaponActivation",
     [](const ShipsUpCalls& c) { return text(c.activeCommandWeaponActivation(noShip())); }, "1"},
    {"squadronAllowsPassiveActions",
     [](const ShipsUpCalls& c) { return text(c.squadronAllowsPassiveActions(noShip())); }, "false"},
    {"orderRule", [](const ShipsUpCalls& c) { return text(c.orderRule(1)); }, text(Ship::OrderRule{})},
    {"applyUpgrades", done([](const ShipsUpCalls& c) { c.applyUpgrades(noShip(), nullptr); }), "done"},
    {"makeCompanion",
     [](const ShipsUpCalls& c) { return text(c.makeCompanion(noShip(), ShipCompanionKind::CloakManager)); }, "null"},
    {"makePathFinder", [](const ShipsUpCalls& c) { return text(c.makePathFinder(1.0f, true, true)); }, "null"},
    {"updateSounds", done([](const ShipsUpCalls& c) { c.updateSounds(noShip(), 0.1f); }), "done"},
    // Unfilled, ships have no sound system and no visual to keep their emitters: they are silent.
    {"soundEmitters", [](const ShipsUpCalls& c) { return text(c.soundEmitters()); }, "null"},
    {"soundVisual", [](const ShipsUpCalls& c) { return text(c.soundVisual()); }, "null"},
    {"updateHardPoints", done([](const ShipsUpCalls& c) { c.updateHardPoints(noShip(), 0.1f); }), "done"},
    {"effect", done([](const ShipsUpCalls& c) { c.effect(noShip(), Ship::Effect::Radiation, true); }), "done"},
    {"disabledEnded", done([](const ShipsUpCalls& c) { c.disabledEnded(noShip()); }), "done"},
    {"leaveLocalSelection", done([](const ShipsUpCalls& c) { c.leaveLocalSelection(noShip()); }), "done"},
    {"resetShaderVars", done([](const ShipsUpCalls& c) { c.resetShaderVars(noShip()); }), "done"},
    {"removeVisuals", done([](const ShipsUpCalls& c) { c.removeVisuals(noShip()); }), "done"},
    // Unfilled, subsystems are neither drawn nor given overlays, and the mouse entering one is silent.
    {"renderSubSystem",
     done([](const ShipsUpCalls& c) {
       // The subsystem and the mesh proxy are references and need absent objects, while the
       // pointer parameter can simply be null.
       c.renderSubSystem(AbsentObject<SubSystem>(), nullptr, matrix4(), AbsentObject<MeshRenderProxy>(), 0, 1.0f, 1.0f,
                         kColour, 3);
     }),
     "done"},
    {"subSystemDisplaySelecting", done([](const ShipsUpCalls& c) { c.subSystemDisplaySelecting(AbsentObject<SubSystem>(), 0); }),
     "done"},
    {"subSystemDisplayATI",
     done([](const ShipsUpCalls& c) { c.subSystemDisplayATI(AbsentObject<SubSystem>(), 2, nullptr, 0u); }), "done"},
    {"playInterfaceSound", done([](const ShipsUpCalls& c) { c.playInterfaceSound("SFX_ButtonEnter"); }), "done"},
    // Unfilled, a ship draws nothing and the ship pass batches it as opaque and unshadowed.
    {"renderSection",
     done([](const ShipsUpCalls& c) {
       c.renderSection(noShip(), nullptr, Ship::RenderMesh, AbsentObject<MeshRenderProxy>(), false, 3);
     }),
     "done"},
    {"shouldDrawShadow", [](const ShipsUpCalls& c) { return text(c.shouldDrawShadow(noShip(), nullptr)); }, "0"},
    {"needsDirectRendering", [](const ShipsUpCalls& c) { return text(c.needsDirectRendering(noShip())); }, "false"},
    {"isPartiallyTransparent", [](const ShipsUpCalls& c) { return text(c.isPartiallyTransparent(noShip())); },
     "false"},
    {"isVisHyperspacing", [](const ShipsUpCalls& c) { return text(c.isVisHyperspacing(noShip())); }, "false"},
    {"skipFadeIn", done([](const ShipsUpCalls& c) { c.skipFadeIn(noShip()); }), "done"},
    {"checkLatchPoints", done([](const ShipsUpCalls& c) { c.checkLatchPoints(noType()); }), "done"},
    {"squadronId", [](const ShipsUpCalls& c) { return text(c.squadronId(nullptr)); }, "0"},
    {"findSquadron", [](const ShipsUpCalls& c) { return text(c.findSquadron(7)); }, "null"},
    {"squadronShipCount", [](const ShipsUpCalls& c) { return text(c.squadronShipCount(nullptr)); }, "0"},
    {"squadronShip", [](const ShipsUpCalls& c) { return text(c.squadronShip(nullptr, 0)); }, "null"},
    {"dockCommand",
     [](const ShipsUpCalls& c) {
       // The slot takes a place to write the state to, so a real local is passed; only the bool
       // answer enters the text, and the row says nothing about the state's contents.
       ShipHold::DockCommandState state;
       return text(c.dockCommand(nullptr, &state));
     },
     "false"},
    {"setMinDockingTime", done([](const ShipsUpCalls& c) { c.setMinDockingTime(nullptr, 1.0f); }), "done"},
    {"squadronHasCommand", [](const ShipsUpCalls& c) { return text(c.squadronHasCommand(nullptr, COMMAND_Dock)); },
     "false"},
    {"hasInactiveCommand", [](const ShipsUpCalls& c) { return text(c.hasInactiveCommand(nullptr)); }, "false"},
    {"squadronCanExecuteOrder", [](const ShipsUpCalls& c) { return text(c.squadronCanExecuteOrder(nullptr, 1)); },
     "false"},
    {"retire", done([](const ShipsUpCalls& c) { c.retire(nullptr); }), "done"},
    {"addShip", done([](const ShipsUpCalls& c) { c.addShip(nullptr, nullptr); }), "done"},
    {"createShip", [](const ShipsUpCalls& c) { return text(c.createShip("Fighter", nullptr)); }, "null"},
    {"createSquadron", [](const ShipsUpCalls& c) { return text(c.createSquadron("Fighter", 3, nullptr, kAt)); },
     "null"},
    {"wake", done([](const ShipsUpCalls& c) { c.wake(nullptr); }), "done"},
    {"orderLaunch", done([](const ShipsUpCalls& c) { c.orderLaunch(nullptr, SobID(), 0); }), "done"},
    {"orderRallyParade", done([](const ShipsUpCalls& c) { c.orderRallyParade(nullptr, nullptr, 0); }), "done"},
    {"orderHyperspaceViaGate", done([](const ShipsUpCalls& c) { c.orderHyperspaceViaGate(nullptr, nullptr, 0); }),
     "done"},
    {"orderAttack", done([](const ShipsUpCalls& c) { c.orderAttack(nullptr, nullptr, 0); }), "done"},
    {"orderParade", done([](const ShipsUpCalls& c) { c.orderParade(nullptr, nullptr, 0, 1); }), "done"},
    {"orderMoveToSob", done([](const ShipsUpCalls& c) { c.orderMoveToSob(nullptr, nullptr, 0); }), "done"},
    {"orderResource", done([](const ShipsUpCalls& c) { c.orderResource(nullptr, nullptr, 0); }), "done"},
    {"orderIdle", done([](const ShipsUpCalls& c) { c.orderIdle(nullptr, 0); }), "done"},
    {"gateState", [](const ShipsUpCalls& c) { return text(c.gateState(nullptr)); }, "-1"},
    {"rallyPointMoved", done([](const ShipsUpCalls& c) { c.rallyPointMoved(noShip()); }), "done"},
    {"addToHotKeyGroup", done([](const ShipsUpCalls& c) { c.addToHotKeyGroup(1, nullptr); }), "done"},
    {"overlaySettings", [](const ShipsUpCalls& c) { return text(c.overlaySettings()); }, "0"},
    {"isShipSelected", [](const ShipsUpCalls& c) { return text(c.isShipSelected(noShip())); }, "false"},
    {"drawRallyPoint", done([](const ShipsUpCalls& c) { c.drawRallyPoint(kAt); }), "done"},
    {"resourceCommand",
     [](const ShipsUpCalls& c) {
       // The pointer starts as null because its value is printed after the slash; uninitialised,
       // the text would be unpredictable.
       Sob* target = nullptr;
       return text(c.resourceCommand(noShip(), &target)) + "/" + text(target);
     },
     "false/null"},
    {"resourcingDone", done([](const ShipsUpCalls& c) { c.resourcingDone(noShip()); }), "done"},
    {"acceptHauledSalvage", [](const ShipsUpCalls& c) { return text(c.acceptHauledSalvage(noShip())); }, "true"},
    {"dockState", [](const ShipsUpCalls& c) { return text(c.dockState(noShip())); }, "-1"},
    {"setFormationMaxSpeed", done([](const ShipsUpCalls& c) { c.setFormationMaxSpeed(noShip(), 0.5f); }), "done"},
    {"adjustResourceShader", done([](const ShipsUpCalls& c) { c.adjustResourceShader(noResource(), 1.0f, kColour); }),
     "done"},
    {"executeLights", done([](const ShipsUpCalls& c) { c.executeLights(15, 9, 6, kAt); }), "done"},
    {"renderResourceDot",
     done([](const ShipsUpCalls& c) { c.renderResourceDot(noResource(), nullptr, kColour, 2.0f); }), "done"},
    {"makeAttackRecord",
     [](const ShipsUpCalls& c) {
       // Here neutral means success: the answer is true, yet there is no record and the failure
       // text is empty, which is why the expected text ends in a slash. A caller that gets true
       // must therefore still cope with a null record.
       std::unique_ptr<BaseCommandStaticInfo> record;
       std::string failure;
       return text(c.makeAttackRecord(AttackAbilityArgs{}, "Fighter", record, failure)) + "/" + text(record.get()) +
              "/" + failure;
     },
     "true/null/"},
    {"setSpecialAttack", done([](const ShipsUpCalls& c) { c.setSpecialAttack(nullptr, "Ram"); }), "done"},
    {"applyCloakEffect", done([](const ShipsUpCalls& c) { c.applyCloakEffect(noShip()); }), "done"},
    {"applyNebulaModifiers", done([](const ShipsUpCalls& c) { c.applyNebulaModifiers(AbsentObject<Universe>()); }),
     "done"},
};

// An unfilled slot answers its neutral value and says so once, naming itself; the next call
// is silent.
TEST(ShipsUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  // The rows are the only list of slots passed on, so a slot added to ShipsUpCalls is covered by
  // this test once it has a row.
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("ShipsUpCalls", kSlots);
}

// The game's table is the one the setter filled, and it starts unfilled.
TEST(ShipsUpCalls, TheSetterFillsTheTableTheGetterGives) {
  // Holds only if whatever ran earlier in the process left gateState unfilled.
  EXPECT_FALSE(shipsUpCalls().gateState.filled());
  ShipsUpCalls calls;
  // 2 differs from the neutral -1, so the answer below proves that this function ran. It ignores
  // its argument, which makes the null ship harmless.
  calls.gateState = [](Ship*) { return 2; };
  setShipsUpCalls(calls);
  EXPECT_TRUE(shipsUpCalls().gateState.filled());
  EXPECT_EQ(shipsUpCalls().gateState(nullptr), 2);
  // The setter replaces the whole table rather than merging into it, so an empty one clears every
  // slot and leaves nothing behind for later tests.
  setShipsUpCalls({});
  EXPECT_FALSE(shipsUpCalls().gateState.filled());
}

}  // namespace
