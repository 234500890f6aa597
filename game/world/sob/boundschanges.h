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

/// How many times an object of each type has taken its type's data (made, loaded or given its
/// data anew) since the program started. A copy of a type list with each member's type data
/// beside it is still right while the count of the type stays the same and the list holds the
/// same objects: an object made where an old one was is counted.
uint64_t SobTypeDataChanges(SobType type);
/// Counts an object of type taking its type's data.
void NoteSobTypeDataChange(SobType type);
