#pragma once
// The definition functions that give ship, subsystem and nebula types their behaviour:
// "addAbility" with its keywords, "AddShipAbility", "AddSubSystemAbility", "AddNebulaAbility",
// "AddShipMultiplier", "AddSubSystemMultiplier", "AddNebulaMultiplier" and "loadShipPatchList".
// They are installed into the definition vocabulary (solSetFunction) and run only while a
// definition script loads.
//
// Failures: a refused argument (a wrong type, an unknown ability, statistic, influence,
// relation, family or attack style, a rate that would divide by 0 or less, a table argument
// that is not a table) is a script error that fails the definition's load with a message
// naming the type and the keyword (solFail); the program goes on. An unknown addAbility keyword
// and a patch that does not load do nothing.

#include <cstdint>

#include "game/defs/defstatics.h"
#include "game/ships/modifieruiinfo.h"
#include "game/ships/modifiers.h"

class SobStatic;
struct ShipConfig;

/// The modifier effects of a subsystem or nebula type (nebulae draw no spheres).
struct ModifierConfig : StaticExtension {
  ModifierApplier applier;
  ModifierUIInfo uiInfo;
};

/// The config of the ship type being loaded: the current ship definition when its static is a
/// ShipConfigHolder; null otherwise.
ShipConfig* solCurrentShipConfig();
/// The config of a ship type's static (null when it is no ShipConfigHolder).
ShipConfig* shipConfigOf(SobStatic* s);
/// The modifier effects of a subsystem or nebula type; created when create is set, else null
/// while the type has none. Null for other kinds.
ModifierConfig* modifierConfigOf(SobStatic& s, bool create);

/// Installs the functions into the definition vocabulary and the reset that empties a type's
/// effect lists before its definition runs again.
void shipConfigFunctionsInstall();
/// The sound patches by name: the patch id, or -1 when it does not load (null: none loads).
void solSetPatchLoad(int32_t (*load)(const char* name));
