// Stand-ins for the operations of the table whose part of the back end is not in this build.
// Each sets the error text "<operation> : not in this build" and answers a zero result, so
// code above the table runs (and draws nothing) until the operation arrives.

#include <type_traits>

#include "core/math/matrix.h"
#include "render/rglerror.h"
#include "render/rndtable.h"

namespace {
template <class R>
R standIn(const char* op) {
  rglSetError(op, "not in this build");
  if constexpr (std::is_reference_v<R>) {
    static std::remove_cvref_t<R> none{};
    return none;
  } else if constexpr (!std::is_void_v<R>) {
    return R{};
  }
}
}  // namespace

#define VR2_STANDIN_BUILT(ret, op, params)
#define VR2_STANDIN_STANDIN(ret, op, params) \
  ret op params { return standIn<ret>(#op); }
#define VR2_RND_STANDIN(index, name, op, ret, params, args, state) \
  VR2_STANDIN_##state(ret, op, params)
#define VR2_RND_NONE(index)
VR2_RND_SLOTS(VR2_RND_STANDIN, VR2_RND_NONE)
