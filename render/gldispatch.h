/*
 * One macro list, VR2_GL_FUNCTIONS, describes each entry point once, and the code expands it three
 * times: into the pointer members of GLDispatch, into the loading statements of rglLoadDispatch
 * and into the checked wrappers in namespace ogl. Control runs from the loader to the record and
 * from the record to the wrappers, which look at the pointer again on each call. The record
 * therefore has to be loaded, or assigned by a test, before a wrapper can do any work, and loaded
 * again when a new context needs other addresses. To add an entry point, add one line to the list;
 * the member, the loading and the wrapper follow from it.
 */
#pragma once
// The OpenGL entry points of the renderer back end. Nothing in the program calls OpenGL
// directly: every call goes through the record `rglGL`, filled from the current context by a
// loader (the window's SDL_GL_GetProcAddress) or, in tests, by a recording fake. The ogl::
// wrappers refuse an entry point the context lacks: they set the back end's error text and
// return a zero result, so no operation ever calls a null pointer.
//
// Main thread only, with the context current.

#include <GL/gl.h>
#include <GL/glext.h>

#include <type_traits>

// X(result, name, parameters, arguments) for every entry point the back end uses.
#define VR2_GL_FUNCTIONS(X)                                                                  \
  X(void, ActiveTexture, (GLenum unit), (unit))                                              \
  X(void, AlphaFunc, (GLenum func, GLclampf ref), (func, ref))                               \
  X(void, BlendFunc, (GLenum src, GLenum dst), (src, dst))                                   \
  X(void, ArrayElement, (GLint i), (i))                                                      \
  X(void, Begin, (GLenum mode), (mode))                                                      \
  X(void, CallList, (GLuint list), (list))                                                   \
  X(void, CallLists, (GLsizei n, GLenum type, const GLvoid* lists), (n, type, lists))        \
  X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p),          \
    (size, type, stride, p))                                                                 \
  X(void, DeleteLists, (GLuint list, GLsizei range), (list, range))                          \
  X(void, DisableClientState, (GLenum array), (array))                                       \
  X(void, DisableVertexAttribArrayARB, (GLuint index), (index))                              \
  X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))       \
  X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices),    \
    (mode, count, type, indices))                                                            \
  X(void, EnableClientState, (GLenum array), (array))                                        \
  X(void, EnableVertexAttribArrayARB, (GLuint index), (index))                               \
  X(void, End, (), ())                                                                       \
  X(void, EndList, (), ())                                                                   \
  X(GLuint, GenLists, (GLsizei range), (range))                                              \
  X(void, ListBase, (GLuint base), (base))                                                   \
  X(void, LockArraysEXT, (GLint first, GLsizei count), (first, count))                       \
  X(void, MultiTexCoord2fv, (GLenum unit, const GLfloat* v), (unit, v))                      \
  X(void, NewList, (GLuint list, GLenum mode), (list, mode))                                 \
  X(void, Normal3fv, (const GLfloat* v), (v))                                                \
  X(void, NormalPointer, (GLenum type, GLsizei stride, const GLvoid* p), (type, stride, p))  \
  X(void, PixelStorei, (GLenum pname, GLint param), (pname, param))                          \
  X(void, TexCoord2fv, (const GLfloat* v), (v))                                              \
  X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p),       \
    (size, type, stride, p))                                                                 \
  X(void, UnlockArraysEXT, (), ())                                                           \
  X(void, Vertex2f, (GLfloat x, GLfloat y), (x, y))                                          \
  X(void, Vertex2fv, (const GLfloat* v), (v))                                                \
  X(void, Vertex3fv, (const GLfloat* v), (v))                                                \
  X(void, Vertex4fv, (const GLfloat* v), (v))                                                \
  X(void, VertexAttribPointerARB, (GLuint index, GLint size, GLenum type, GLboolean norm,    \
                                   GLsizei stride, const GLvoid* p),                         \
    (index, size, type, norm, stride, p))                                                    \
  X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p),         \
    (size, type, stride, p))                                                                 \
  X(void, BindTexture, (GLenum target, GLuint texture), (target, texture))                   \
  X(void, ClientActiveTexture, (GLenum unit), (unit))                                        \
  X(void, ClipPlane, (GLenum plane, const GLdouble* equation), (plane, equation))            \
  X(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                \
  X(void, Frustum, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),  \
    (l, r, b, t, n, f))                                                                      \
  X(void, GenTextures, (GLsizei n, GLuint* textures), (n, textures))                         \
  X(void, GetLightfv, (GLenum light, GLenum pname, GLfloat* params), (light, pname, params)) \
  X(void, Lightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))        \
  X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params),                      \
    (light, pname, params))                                                                  \
  X(void, LightModelfv, (GLenum pname, const GLfloat* params), (pname, params))              \
  X(void, LoadIdentity, (), ())                                                              \
  X(void, LoadMatrixf, (const GLfloat* m), (m))                                              \
  X(void, Materialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))       \
  X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params),                    \
    (face, pname, params))                                                                   \
  X(void, MatrixMode, (GLenum mode), (mode))                                                 \
  X(void, MultMatrixf, (const GLfloat* m), (m))                                              \
  X(void, Ortho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),    \
    (l, r, b, t, n, f))                                                                      \
  X(void, Flush, (), ())                                                                     \
  X(void, PopAttrib, (), ())                                                                 \
  X(void, PopClientAttrib, (), ())                                                           \
  X(void, PushClientAttrib, (GLbitfield mask), (mask))                                       \
  X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,   \
                       GLvoid* pixels),                                                      \
    (x, y, w, h, format, type, pixels))                                                                 \
  X(void, PopMatrix, (), ())                                                                 \
  X(void, PrioritizeTextures, (GLsizei n, const GLuint* textures, const GLclampf* priorities), \
    (n, textures, priorities))                                                               \
  X(void, PushAttrib, (GLbitfield mask), (mask))                                             \
  X(void, PushMatrix, (), ())                                                                \
  X(void, Rotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))       \
  X(void, Scalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                              \
  X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                   \
  X(void, CompressedTexImage2D, (GLenum target, GLint level, GLenum internal, GLsizei w,     \
                                 GLsizei h, GLint border, GLsizei size, const GLvoid* data), \
    (target, level, internal, w, h, border, size, data))                                     \
  X(void, CopyTexImage2D, (GLenum target, GLint level, GLenum internal, GLint x, GLint y,    \
                           GLsizei w, GLsizei h, GLint border),                              \
    (target, level, internal, x, y, w, h, border))                                           \
  X(void, CopyTexSubImage2D, (GLenum target, GLint level, GLint xoff, GLint yoff, GLint x,   \
                              GLint y, GLsizei w, GLsizei h),                                \
    (target, level, xoff, yoff, x, y, w, h))                                                 \
  X(void, TexImage1D, (GLenum target, GLint level, GLint internal, GLsizei w, GLint border,  \
                       GLenum format, GLenum type, const GLvoid* data),                      \
    (target, level, internal, w, border, format, type, data))                                \
  X(void, TexImage2D, (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h,     \
                       GLint border, GLenum format, GLenum type, const GLvoid* data),        \
    (target, level, internal, w, h, border, format, type, data))                             \
  X(void, TexImage3D, (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h,     \
                       GLsizei d, GLint border, GLenum format, GLenum type,                  \
                       const GLvoid* data),                                                  \
    (target, level, internal, w, h, d, border, format, type, data))                          \
  X(void, TexSubImage2D, (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, \
                          GLenum format, GLenum type, const GLvoid* data),                   \
    (target, level, x, y, w, h, format, type, data))                                         \
  X(void, TexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))     \
  X(void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat* params),                    \
    (target, pname, params))                                                                 \
  X(void, TexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))       \
  X(void, TexGenfv, (GLenum coord, GLenum pname, const GLfloat* params),                     \
    (coord, pname, params))                                                                  \
  X(void, TexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param))         \
  X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
  X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
  X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                          \
  X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                  \
  X(void, Clear, (GLbitfield mask), (mask))                                                  \
  X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))        \
  X(void, ClearDepth, (GLclampd depth), (depth))                                             \
  X(void, ClearStencil, (GLint s), (s))                                                      \
  X(void, Color4fv, (const GLfloat* v), (v))                                                 \
  X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))     \
  X(void, ColorMaterial, (GLenum face, GLenum mode), (face, mode))                           \
  X(void, CullFace, (GLenum mode), (mode))                                                   \
  X(void, DepthFunc, (GLenum func), (func))                                                  \
  X(void, DepthMask, (GLboolean flag), (flag))                                               \
  X(void, Disable, (GLenum cap), (cap))                                                      \
  X(void, Enable, (GLenum cap), (cap))                                                       \
  X(void, Fogf, (GLenum pname, GLfloat param), (pname, param))                               \
  X(void, Fogfv, (GLenum pname, const GLfloat* params), (pname, params))                     \
  X(void, Fogi, (GLenum pname, GLint param), (pname, param))                                 \
  X(void, GetBooleanv, (GLenum pname, GLboolean* params), (pname, params))                   \
  X(GLenum, GetError, (), ())                                                                \
  X(void, GetFloatv, (GLenum pname, GLfloat* params), (pname, params))                       \
  X(void, GetIntegerv, (GLenum pname, GLint* params), (pname, params))                       \
  X(const GLubyte*, GetString, (GLenum name), (name))                                        \
  X(void, Hint, (GLenum target, GLenum mode), (target, mode))                                \
  X(GLboolean, IsEnabled, (GLenum cap), (cap))                                               \
  X(void, LightModeli, (GLenum pname, GLint param), (pname, param))                          \
  X(void, LineWidth, (GLfloat width), (width))                                               \
  X(void, PointSize, (GLfloat size), (size))                                                 \
  X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode))                             \
  X(void, PolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                   \
  X(void, ShadeModel, (GLenum mode), (mode))                                                 \
  X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))             \
  X(void, StencilMask, (GLuint mask), (mask))                                                \
  X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))        \
  X(void, BindProgramARB, (GLenum target, GLuint program), (target, program))                \
  X(void, DeleteProgramsARB, (GLsizei n, const GLuint* programs), (n, programs))             \
  X(void, GenProgramsARB, (GLsizei n, GLuint* programs), (n, programs))                      \
  X(void, GetProgramEnvParameterfvARB, (GLenum target, GLuint index, GLfloat* params),       \
    (target, index, params))                                                                 \
  X(void, GetProgramLocalParameterfvARB, (GLenum target, GLuint index, GLfloat* params),     \
    (target, index, params))                                                                 \
  X(void, GetProgramivARB, (GLenum target, GLenum pname, GLint* params), (target, pname, params)) \
  X(GLboolean, IsProgramARB, (GLuint program), (program))                                    \
  X(void, ProgramEnvParameter4fvARB, (GLenum target, GLuint index, const GLfloat* params),   \
    (target, index, params))                                                                 \
  X(void, ProgramLocalParameter4fvARB, (GLenum target, GLuint index, const GLfloat* params), \
    (target, index, params))                                                                 \
  X(void, ProgramStringARB, (GLenum target, GLenum format, GLsizei len, const GLvoid* text), \
    (target, format, len, text))                                                             \
  X(void, DrawBuffer, (GLenum mode), (mode))                                                 \
  X(void, ReadBuffer, (GLenum mode), (mode))                                                 \
  X(void, GetTexEnviv, (GLenum target, GLenum pname, GLint* params), (target, pname, params)) \
  X(void, GetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels), \
    (target, level, format, type, pixels))                                                   \
  X(void, CombinerParameteriNV, (GLenum pname, GLint param), (pname, param))                 \
  X(void, CombinerParameterfNV, (GLenum pname, GLfloat param), (pname, param))               \
  X(void, CombinerParameterivNV, (GLenum pname, const GLint* params), (pname, params))       \
  X(void, CombinerParameterfvNV, (GLenum pname, const GLfloat* params), (pname, params))     \
  X(void, CombinerInputNV, (GLenum stage, GLenum portion, GLenum variable, GLenum input,     \
                            GLenum mapping, GLenum usage),                                   \
    (stage, portion, variable, input, mapping, usage))                                       \
  X(void, CombinerOutputNV, (GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput, \
                             GLenum sumOutput, GLenum scale, GLenum bias, GLboolean abDot,   \
                             GLboolean cdDot, GLboolean muxSum),                             \
    (stage, portion, abOutput, cdOutput, sumOutput, scale, bias, abDot, cdDot, muxSum))      \
  X(void, FinalCombinerInputNV, (GLenum variable, GLenum input, GLenum mapping, GLenum usage), \
    (variable, input, mapping, usage))                                                       \
  X(void, CombinerStageParameterfvNV, (GLenum stage, GLenum pname, const GLfloat* params),   \
    (stage, pname, params))                                                                  \
  X(void, GetCombinerInputParameterfvNV, (GLenum stage, GLenum portion, GLenum variable,     \
                                          GLenum pname, GLfloat* params),                    \
    (stage, portion, variable, pname, params))                                               \
  X(void, GetCombinerInputParameterivNV, (GLenum stage, GLenum portion, GLenum variable,     \
                                          GLenum pname, GLint* params),                      \
    (stage, portion, variable, pname, params))                                               \
  X(void, GetCombinerOutputParameterfvNV, (GLenum stage, GLenum portion, GLenum pname,       \
                                           GLfloat* params),                                 \
    (stage, portion, pname, params))                                                         \
  X(void, GetCombinerOutputParameterivNV, (GLenum stage, GLenum portion, GLenum pname,       \
                                           GLint* params),                                   \
    (stage, portion, pname, params))                                                         \
  X(void, GetFinalCombinerInputParameterfvNV, (GLenum variable, GLenum pname, GLfloat* params), \
    (variable, pname, params))                                                               \
  X(void, GetFinalCombinerInputParameterivNV, (GLenum variable, GLenum pname, GLint* params), \
    (variable, pname, params))                                                               \
  X(void, GetCombinerStageParameterfvNV, (GLenum stage, GLenum pname, GLfloat* params),      \
    (stage, pname, params))

/// The entry points of the current context; a missing one is null.
struct GLDispatch {
// Turns a list entry into a pointer member that starts as null. The entry for Begin becomes
// void(*Begin)(GLenum mode) = nullptr. The parameter list is already in parentheses in the list,
// which keeps its commas from splitting the macro argument and lets it be pasted directly after
// the pointer name. The fourth argument is not used here, but the macro must accept it because the
// list passes four to whatever it is given.
#define VR2_GL_MEMBER(ret, name, params, args) ret(*name) params = nullptr;
  // Members come out in list order, so moving or inserting a list line shifts the layout of the
  // record. A fake that sets entries by member name is not affected, while one that relies on
  // positions would be. The null initialisers also mean that a fake filling only a few entries
  // leaves the others missing, and calls to those are refused by the wrappers and not sent to a
  // real driver.
  VR2_GL_FUNCTIONS(VR2_GL_MEMBER)
#undef VR2_GL_MEMBER
};

/// The back end's entry points. Tests may assign a whole record (a recording fake).
extern GLDispatch rglGL;

/// Answers the address of an OpenGL entry point by its name ("glClearColor"), or null.
using GLProcLoader = void* (*)(const char* name);

/// Fills rglGL from the loader; entry points it cannot find stay null. A null loader empties
/// the record. Returns the number of entry points that are missing.
int rglLoadDispatch(GLProcLoader loader);

/// Sets the error text for a missing entry point; the result a missing call answers.
void rglMissingEntryPoint(const char* name);

namespace ogl {
// The common path for a refused call, written once for all return types. R cannot be deduced from
// the name, so each wrapper states it: missing<GLenum> for GetError, missing<void> for Begin.
template <class R>
inline R missing(const char* name) {
  // Runs on each refused call, not only the first, so a missing function used inside a loop sets
  // the error text again every time round.
  rglMissingEntryPoint(name);
  // The test must be made at compile time, since void{} is no value that could be returned from
  // the other branch's type. For the rest, the zero result can look like a real answer: GetError
  // gives 0, which is GL_NO_ERROR, IsEnabled gives GL_FALSE, GenLists gives 0, the value OpenGL
  // itself uses for failure, and GetString gives a null pointer that has to be tested before it is
  // read as text.
  if constexpr (!std::is_void_v<R>) return R{};
}
// Builds an inline function with the same parameters as the entry point. For Clear it gives
// ogl::Clear(GLbitfield mask), which tests rglGL.Clear and then returns rglGL.Clear(mask). The
// names in the fourth list argument must match the parameter names in the third and keep their
// order, because they are pasted as the call's arguments. Returning the call's result also
// compiles for void functions, as C++ lets a void function return a void expression. On refusal,
// functions that answer through a pointer, such as GetIntegerv or GenTextures, leave the caller's
// memory unwritten, so initialise it before the call.
#define VR2_GL_WRAPPER(ret, name, params, args)                \
  inline ret name params {                                     \
    if (rglGL.name == nullptr) return missing<ret>("gl" #name); \
    return rglGL.name args;                                    \
  }
// Expanded within the namespace, so the short names such as Begin, End, Clear and Flush stay out
// of the global scope and are called as ogl::Begin and so on. The functions are inline, which
// allows this header to be included by several source files without clashing definitions. Each
// wrapper costs one null test on top of the indirect call. Calling rglGL.name directly skips that
// test, so do so only after checking the pointer.
VR2_GL_FUNCTIONS(VR2_GL_WRAPPER)
#undef VR2_GL_WRAPPER
}  // namespace ogl
