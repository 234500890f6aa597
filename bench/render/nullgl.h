#pragma once
// Entry points that do nothing but count, so a benchmark measures only the back end's work.
#include <type_traits>

#include "render/gldispatch.h"

inline int g_nullGLCalls = 0;

template <class R>
R nullGLResult() {
  ++g_nullGLCalls;
  if constexpr (!std::is_void_v<R>) return R{};
}

inline void installNullGL() {
#define VR2_NULL_GL(ret, name, params, args) \
  rglGL.name = [] params -> ret { return nullGLResult<ret>(); };
  VR2_GL_FUNCTIONS(VR2_NULL_GL)
#undef VR2_NULL_GL
  // Texture names must be distinct for the sampling records.
  rglGL.GenTextures = [](GLsizei n, GLuint* names) {
    static GLuint next = 0;
    for (GLsizei i = 0; i < n; ++i) names[i] = ++next;
  };
}
