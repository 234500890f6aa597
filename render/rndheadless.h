#pragma once
// A rendering table that draws nothing, for programs that run the game without a screen
// (the headless match tool): every slot does nothing and answers zero, so models load with
// their meshes, joints and texture names and nothing reaches a graphics driver.

#include <type_traits>

#include "render/rndtable.h"

/// The zero answer of a slot returning R (a default-made value; for a reference, one shared
/// default object); nothing for void.
template <class R>
R rndZero() {
  if constexpr (std::is_reference_v<R>) {
    static std::remove_cvref_t<R> none{};
    return none;
  } else if constexpr (!std::is_void_v<R>) {
    return R{};
  }
}

/// Fills every slot of table but the two empty ones with an operation that does nothing.
void setupHeadlessTable(rndTable& table);
