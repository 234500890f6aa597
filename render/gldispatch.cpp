/*
 * Fills the global record of OpenGL entry points by asking a loader for each name in the function
 * list, then retries three multitexture names under their ARB spelling. The count of names still
 * missing goes back to the caller, while a call to a missing one is reported later through the
 * error text.
 */
#include "render/gldispatch.h"

#include "render/rglerror.h"

// Starts with all pointers null through the member initialisers, so a wrapper used before loading
// reports a missing entry point instead of jumping through garbage.
GLDispatch rglGL;

int rglLoadDispatch(GLProcLoader loader) {
  // Clears first so that no pointer from an earlier context survives. This also makes the
  // null-loader case below leave an empty record.
  rglGL = GLDispatch{};
  // The 0 here means nothing was looked up, not that all entry points were found.
  if (loader == nullptr) return 0;
  int missing = 0;
// Expands to two statements for each list entry. For ClearColor it asks the loader for
// "glClearColor", casts the answer to that function's own pointer type and adds one to missing if
// it is null.
#define VR2_GL_LOAD(ret, name, params, args)                                     \
  rglGL.name = reinterpret_cast<ret(*) params>(loader("gl" #name));             \
  if (rglGL.name == nullptr) ++missing;
  VR2_GL_FUNCTIONS(VR2_GL_LOAD)
#undef VR2_GL_LOAD
  // Multitexturing came as an extension before it became core.
  auto fallback = [&](auto& entry, const char* name) {
    // An entry found under its core name is kept; the ARB name only fills a gap.
    if (entry != nullptr) return;
    // The cast takes its type from the entry being filled, which holds because the ARB functions
    // have the same signatures as the core ones.
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(loader(name));
    // The first pass already counted this entry as missing, so finding it here takes that one
    // back. If a loader lacks only glActiveTexture but knows glActiveTextureARB, missing goes 0,
    // 1, 0 and the caller sees 0.
    if (entry != nullptr) --missing;
  };
  fallback(rglGL.ActiveTexture, "glActiveTextureARB");
  fallback(rglGL.ClientActiveTexture, "glClientActiveTextureARB");
  fallback(rglGL.MultiTexCoord2fv, "glMultiTexCoord2fvARB");
  return missing;
}

// The name is passed as the place of the error, so the text tells which call was refused. A later
// error may replace it.
void rglMissingEntryPoint(const char* name) { rglSetError(name, "missing entry point"); }
