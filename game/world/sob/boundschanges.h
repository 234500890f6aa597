#pragma once
// Where the objects of the kinds that radius requests search are: the centres of their
// bounding spheres in one grid per kind, kept as each object is made, placed and destroyed
// (every write of a centre goes through Sob's own placing), so a search needs no rebuild.
// Also how many times an object of each type took its type's data. Main thread only.

#include <cstdint>

#include "game/world/pointgrid.h"
#include "game/world/sob/sobtype.h"

class Sob;

/// The grid of the bounding-sphere centres of every object of type, null for a type that is
/// not searched by place.
const MovingPointGrid<Sob>* SobSphereGrid(SobType type);

/// How many times an object of each type has taken its type's data (made, loaded or given its
/// data anew) since the program started. A copy of a type list with each member's type data
/// beside it is still right while the count of the type stays the same and the list holds the
/// same objects: an object made where an old one was is counted.
uint64_t SobTypeDataChanges(SobType type);
/// Counts an object of type taking its type's data.
void NoteSobTypeDataChange(SobType type);
