#pragma once
// The names and icons of the command kinds and the names of the order kinds, for the
// interface's menus and overlays.
//
// The icons are made by the interface from the tables of "data:UI\CommandIcons\CommandIcons.lua"
// at start-up (the application row "CommandIcons"); the interface lives above this layer and
// makes them through the up-call SquadronsUpCalls.makeIcon. Main thread only. A missing or broken icon
// file is no failure: the icons stay empty and a trace line says why.

#include <functional>

#include "game/ships/commandstaticinfo.h"

class LuaConfig;
class UIGraphicTexture2D;

/// The name of a command kind ("Idle" ... "AttackMove", "Parade" for both 8 and 21); "" for a
/// value outside the table.
const char* commandNameGet(CommandType type);
/// The icon of a command kind; null until loaded, for a kind the icon file does not name and
/// for row 21.
UIGraphicTexture2D* commandIconGet(CommandType type);


/// Loads the icons: each entry of the global table "icons" whose key names a command kind,
/// without regard to case, becomes the icon of the first row of that name; the walk ends at
/// the first entry that is no table. Always true: a file that does not load leaves the icons
/// empty with a trace line.
bool commandIconsStartup();
/// Frees every icon; true.
bool commandIconsShutdown();

/// The name of an order kind (0 "NoOrder" ... 49 "Pause"); "" for 45, 47, 48, a negative value
/// and every value above 49.
const char* orderNameGet(int orderType);
