/*
 * Expands the slot list VR2_RND_SLOTS twice: once into a recording function for each listed slot,
 * and once into the assignments that put those functions into a table. The functions find their
 * recorder through the static current pointer, so a table that outlives the recorder still answers
 * zero and records nothing.
 */
#include "support/render/rndrecorder.h"

#include <cstring>
#include <type_traits>

#include "core/math/matrix.h"
#include "render/rndheadless.h"

RndRecorder* RndRecorder::current = nullptr;

namespace {

void add(std::vector<double>&) {}

template <class T, class... Rest>
void add(std::vector<double>& out, const T& first, const Rest&... rest) {
  // A type that matches no branch, such as a pointer, adds nothing and leaves no gap, so the next
  // recorded argument moves up into its position.
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    out.push_back(static_cast<double>(first));
  } else if constexpr (std::is_same_v<T, vector2>) {
    out.insert(out.end(), {first.x, first.y});
  } else if constexpr (std::is_same_v<T, vector3>) {
    out.insert(out.end(), {first.x, first.y, first.z});
  } else if constexpr (std::is_same_v<T, vector4>) {
    out.insert(out.end(), {first.x, first.y, first.z, first.w});
  }
  add(out, rest...);
}

template <class... Args>
std::vector<double> argsOf(const Args&... args) {
  std::vector<double> out;
  add(out, args...);
  return out;
}

#define VR2_RND_RECORD(index, name, op, ret, params, args, state)                         \
  ret record_##name params {                                                              \
    if (RndRecorder::current)                                                             \
      RndRecorder::current->calls.push_back(RndCall{#name, argsOf args});                 \
    return rndZero<ret>();                                                                   \
  }
#define VR2_RND_NONE(index)
VR2_RND_SLOTS(VR2_RND_RECORD, VR2_RND_NONE)
#undef VR2_RND_RECORD

}  // namespace

RndRecorder::RndRecorder(rndTable& table) {
  current = this;
  // Slots the list leaves empty get no assignment below, so this is what makes them null.
  std::memset(static_cast<void*>(&table), 0, sizeof table);
#define VR2_RND_INSTALL(index, name, op, ret, params, args, state) table.name = &record_##name;
  VR2_RND_SLOTS(VR2_RND_INSTALL, VR2_RND_NONE)
#undef VR2_RND_INSTALL
}

RndRecorder::~RndRecorder() { current = nullptr; }
