/*
 * Connects the interface's call tables to the game objects that answer them. The fill functions
 * store captureless lambdas in the slots of a table the caller owns, and each lambda looks its
 * object up at call time. setHudUpCalls then copies the finished HUD table into the one instance
 * that hudUpCalls hands out, so slots filled after that copy stay unseen until the table is set
 * again. The HUD fill functions write separate slots and can run in any order. The sensors and
 * ships tables are filled here too, but installed elsewhere.
 */
#include "game/hud/upcalls.h"

#include "game/commands/attackcommand.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/upcalls.h"
#include "game/ships/hardpoint.h"
#include "game/ships/ship.h"
#include "game/ships/shipconfigfuncs.h"
#include "game/ships/subsystem.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "game/world/sob/selection.h"
#include "game/world/universe.h"
#include "ui/render/uisound.h"

namespace {
HudUpCalls s_calls;
}  // namespace

void setHudUpCalls(const HudUpCalls& calls) { s_calls = calls; }
const HudUpCalls& hudUpCalls() { return s_calls; }

void hudFillStrikeGroupUpCalls(HudUpCalls& calls) {
  calls.isSelectionAllOfAStrikeGroup = [](const Selection& selection) {
    return StrikeGroup::isSelectionAllOfAStrikeGroup(selection);
  };
  calls.strikeGroupSquadrons = [](Squadron* squadron) {
    const StrikeGroup* group = squadron != nullptr ? squadron->getStrikeGroup() : nullptr;
    // A squadron outside a strike group answers a list of just itself. A null squadron takes the
    // same path, so the list then holds one null pointer and is not empty.
    if (group == nullptr) return std::vector<Squadron*>{squadron};
    return std::vector<Squadron*>(group->getSquadrons().begin(), group->getSquadrons().end());
  };
}

void hudFillSpecialAttackUpCalls(HudUpCalls& calls) {
  calls.specialAttackIndex = [](const Ship* ship) -> int32_t {
    const AttackCommandStaticInfo* info = AttackCommandStaticInfo::of(ship);
    // A filled slot answers kNoSpecialAttack for a ship without attack information, whereas an
    // unfilled slot answers 0.
    return info != nullptr ? info->m_specialAttack : kNoSpecialAttack;
  };
}

namespace {

// Casts const away because getSubSystemPtr is not a const method. The callers below test the
// result for null and then do nothing or answer null.
SubSystem* subSystemOf(const Sob& sob) { return const_cast<Sob&>(sob).getSubSystemPtr(); }

}  // namespace

void hudFillSubSystemUpCalls(HudUpCalls& calls) {
  calls.subSystemDisplayATI = [](Sob& sob, const OrderFeedbackValue* value, uint32_t flags) {
    if (SubSystem* subsystem = subSystemOf(sob)) subsystem->displayATI(value, flags);
  };
  calls.subSystemDisplaySelecting = [](Sob& sob) {
    if (SubSystem* subsystem = subSystemOf(sob)) subsystem->displaySelecting();
  };
  calls.subSystemMouseEnter = [](Sob& sob) {
    if (SubSystem* subsystem = subSystemOf(sob)) subsystem->onMouseEnter();
  };
  calls.subSystemShip = [](const Sob& sob) -> Ship* {
    const SubSystem* subsystem = subSystemOf(sob);
    return subsystem != nullptr ? subsystem->getShip() : nullptr;
  };
  // The list keeps its room between calls; each call replaces what the last one answered.
  calls.shipSubSystems = [](const Ship& ship) -> const Selection* {
    // Both lists are shared by the calls for all ships, so pointers answered for two ships are the
    // same pointer. Finish with or copy one ship's list before asking for another's.
    static Selection s_list;
    static std::vector<SubSystem*> s_mounted;
    ship.getHardPointManager().getSubSystems(s_mounted);
    s_list.clear();
    for (SubSystem* subsystem : s_mounted) s_list.push_back(subsystem);
    return &s_list;
  };
  // The look of the owner's relation to the local player at full health.
  calls.subSystemHighlightColour = [](const Sob& sob) {
    const SobWithMesh* mesh = const_cast<Sob&>(sob).getSobMeshPtr();
    const Player* owner = mesh != nullptr ? mesh->getPlayerOwner() : nullptr;
    const Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
    // The owner's own look is tested before the allied one, and everything else falls to the enemy
    // look. Testing owner for null first keeps an ownerless object from matching a missing local
    // player, as null == null would make it friendly.
    const ATITemplateSobs& look = owner != nullptr && owner == local           ? ATIFriendly
                                  : owner != nullptr && Ship::playersAllied(owner, local) ? ATIAllied
                                                                                          : ATIEnemy;
    // The health call writes two colours, and only the first is answered.
    vector4 colour, background;
    look.ATIGetHealthColour(1.0f, colour, background);
    return colour;
  };
  calls.subSystemModifiers = [](const Sob& sob) -> const ModifierUIInfo* {
    SobStatic* type = const_cast<SobStatic*>(sob.getStatic());
    // The object's kind is checked here because other kinds of object have static data too; they
    // answer null.
    const ModifierConfig* config = type != nullptr && sob.getSobType() == SobType::SubSystem
                                       ? modifierConfigOf(*type, false)
                                       : nullptr;
    // Points into the type's own configuration, so the caller must not delete it.
    return config != nullptr ? &config->uiInfo : nullptr;
  };
}

// The sensors table passes pointers that may be null, unlike the references of the HUD slots, so
// each lambda tests the object before looking for its subsystem.
void hudFillSubSystemUpCalls(SensorsUpCalls& sensors) {
  sensors.subsystemShip = [](const Sob* sob) -> Ship* {
    const SubSystem* subsystem = sob != nullptr ? subSystemOf(*sob) : nullptr;
    return subsystem != nullptr ? subsystem->getShip() : nullptr;
  };
  sensors.hardpointHealthType = [](const Sob* sob) -> int32_t {
    const SubSystem* subsystem = sob != nullptr ? subSystemOf(*sob) : nullptr;
    const HardPoint* hardPoint = subsystem != nullptr ? subsystem->getHardPoint() : nullptr;
    const HardPointStatic* type = hardPoint != nullptr ? hardPoint->getStatic() : nullptr;
    // A gap anywhere in the chain from object to subsystem to hardpoint to hardpoint type answers
    // 0, which a caller cannot tell from a type whose healthType is 0.
    return type != nullptr ? type->healthType : 0;
  };
}

void hudFillShipsUpCalls(ShipsUpCalls& ships) {
  ships.playInterfaceSound = [](const char* name) {
    // Without a sound manager the request is dropped, not kept for later.
    if (UI::UISoundManager* sounds = UI::UISoundManager::Instance()) sounds->PlaySound(name);
  };
}
