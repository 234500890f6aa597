#pragma once
// The rows of the game's module table that belong to the world's ids, selections and physics
// (the table itself is the game's; it takes the rows by name, each in its place).

#include "core/initlist/initlist.h"

/// The rows "Select Restore", "Sob Select", "PhysicsEngine", "Sob Statics" and "SobID", in that
/// table order, ended by a row whose name is null.
const InitItem* WorldModuleRows();
