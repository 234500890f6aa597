#pragma once
// The fields of the definition classes: for each class, in registration order, the field
// name, the script value it accepts, how the value is converted and which member of the
// type's static it is stored in. Setters refuse through solFail (game/defs/sctobjectload.h).

#include <cstddef>

/// Registers the fields of the definition class className in the current object-script state
/// (the class must exist).
void solRegisterFields(const char* className);
/// The number of fields of every class together.
std::size_t solFieldCount();
