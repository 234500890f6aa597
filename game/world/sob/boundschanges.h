#pragma once
// How many times the bounding sphere of an object of each type has been placed (an object
// made, moved or destroyed) since the program started. A search that sorted the objects of a
// type by place is still right while the count of the type stays the same and its list holds
// the same objects. Objects whose spheres are set from outside (SetBoundingSphere) are not
// counted: such types are never searched that way. Main thread only.

#include <cstdint>

#include "game/world/sob/sobtype.h"

/// The count of type so far.
uint64_t SobBoundsChanges(SobType type);
/// Counts a change of an object of type.
void NoteSobBoundsChange(SobType type);
