#pragma once
// The selection predicates: small questions about one space object that the command
// interface asks before it offers or issues a command (can it be selected, is it mine, an
// ally's or an enemy's, can it be attacked, captured, repaired, docked with, scuttled). They
// fit Selection::getElements and, with a datum, makeElementsParam. They keep no state and
// change nothing; "local" is the world's current player and "neutral" its player -1.
// Main thread only, on the render clock. A null object answers false.

#include "game/world/sob/sob.h"

class Player;

/// The local player: the world's current player, or the test seam's.
Player* selLocalPlayer();
/// Test seam: the local player in place of the world's (null: the world's again).
void selSetLocalPlayerForTests(Player* player);
/// The object's owner (the mesh layer's player), or null.
Player* selOwnerOf(const Sob* sob);
/// Whether the object is a ship or a subsystem.
bool selIsShipOrSubSystem(const Sob* sob);

bool selIsSobSelectable(Sob* sob);
bool selIsSobSelected(Sob* sob);
bool selIsSobCurrentPlayers(Sob* sob);
bool selIsSobControllableShip(Sob* sob);
bool selIsSobAlly(Sob* sob);
/// A ship or subsystem with an owner that is neither the neutral player nor allied.
bool selIsSobEnemy(Sob* sob);
bool selIsSobGuardable(Sob* sob);
bool selIsSobAttackable(Sob* sob);
bool selIsSobForceAttackable(Sob* sob);
bool selIsSobFocusable(Sob* sob);
bool selIsSobCapturable(Sob* sob);
bool selIsLatchRepairable(Sob* sob);
bool selIsSobDamaged(Sob* sob);
bool selIsSobSalvageable(Sob* sob);
bool selIsSobAResource(Sob* sob);
bool selIsSobHarvestable(Sob* sob);
bool selIsSobAWaypoint(Sob* sob);
bool selIsSobLatched(Sob* sob);
bool selShipCanDock(Sob* sob);
bool selCanSobScuttle(Sob* sob);
bool selIsRetireableSubSystem(Sob* sob);
bool selCanUseDefenseField(Sob* sob);
bool selCanCloakOrDeCloak(Sob* sob);
bool selIsSobSingleHyperspaceGate(Sob* sob);
bool selIsSobReadyHyperspaceGate(Sob* sob);
/// data: the AbilityType asked for.
bool selShipIsCurrentlyAble(Sob* sob, void* data);
/// data: two AbilityType values, both asked for.
bool selShipIsCurrentlyAbleExt(Sob* sob, void* data);
/// data: the SobType asked for.
bool selIsSobType(Sob* sob, void* data);
/// data: the int32_t attack family index asked for.
bool selIsAttackFamily(Sob* sob, void* data);
