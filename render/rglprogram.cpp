// The program slots of the rendering table: ARB vertex and fragment programs.

#include <cstring>

#include "core/debug.h"
#include "core/math/vector.h"
#include "render/gldispatch.h"
#include "render/rglcaps.h"
#include "render/rglstate.h"
#include "render/rndtable.h"

namespace {

// The functions that take a kind call this first, so an unknown one reaches dbFatalf before it
// could index rglState.boundProgram.
GLenum targetOf(eProgramType kind) {
  if (kind == eVertexProgram) return GL_VERTEX_PROGRAM_ARB;
  if (kind == eFragmentProgram) return GL_FRAGMENT_PROGRAM_ARB;
  dbFatalf("unknow program type");
}

bool canKind(eProgramType kind) {
  return kind == eVertexProgram ? rglCan[eCanVertexProgram] : rglCan[eCanFragmentProgram];
}

// Gates the calls that the vertex and fragment program extensions share, such as generating and
// deleting names; either extension provides them.
bool canAny() { return rglCan[eCanVertexProgram] || rglCan[eCanFragmentProgram]; }

// Loads text into the bound program of the kind; true when no error position is reported.
bool loadString(GLenum target, const char* text) {
  // OpenGL loads into whichever program is bound to the target and replaces its text, so the
  // caller binds the right name first.
  ogl::ProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)), text);
  GLint position = -1;
  // The error position is -1 after a successful load; otherwise it is an offset into the text, so
  // an error at the first character gives 0.
  ogl::GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
  return position == -1;
}

}  // namespace

bool rglProgamString(eProgramType kind, const char* text) {
  const GLenum target = targetOf(kind);
  if (!canKind(kind) || text == nullptr) return false;
  return loadString(target, text);
}

// The test is a real load and overwrites the text of the bound program. A valid program that
// exceeds the card's native limits answers false.
bool rglProgramStringIsNative(eProgramType kind, const char* text) {
  const GLenum target = targetOf(kind);
  if (text == nullptr || !loadString(target, text)) return false;
  GLint native = 0;
  ogl::GetProgramivARB(target, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
  return native != 0;
}

void rglGenPrograms(unsigned int count, unsigned int* names) {
  if (!canAny()) {
    // Zero is never a generated name, so callers get defined values instead of whatever the array
    // held.
    for (unsigned int i = 0; i < count; ++i) names[i] = 0;
    return;
  }
  ogl::GenProgramsARB(static_cast<GLsizei>(count), names);
}

void rglBindProgram(eProgramType kind, unsigned int name) {
  const GLenum target = targetOf(kind);
  if (!canKind(kind)) return;
  rglCached(rglState.boundProgram[kind], name, [&] { ogl::BindProgramARB(target, name); });
}

void rglDeletePrograms(unsigned int count, const unsigned int* names) {
  if (!canAny()) return;
  // The record has to follow the deletion: with the old name left in boundProgram, binding a new
  // program that reuses the name would be skipped as unchanged.
  ogl::DeleteProgramsARB(static_cast<GLsizei>(count), names);
  // A deleted program is no longer bound.
  for (unsigned int i = 0; i < count; ++i)
    for (unsigned int& bound : rglState.boundProgram)
      if (bound == names[i]) bound = 0;
}

bool rglIsProgram(unsigned int name) { return canAny() && ogl::IsProgramARB(name) != GL_FALSE; }

void rglSetProgramEnvironmentVar(eProgramType kind, unsigned int index, const vector4& value) {
  const GLenum target = targetOf(kind);
  if (!canAny()) return;
  const GLfloat v[4] = {value.x, value.y, value.z, value.w};
  ogl::ProgramEnvParameter4fvARB(target, index, v);
}

void rglSetProgramLocalVar(eProgramType kind, unsigned int index, const vector4& value) {
  const GLenum target = targetOf(kind);
  if (!canAny()) return;
  const GLfloat v[4] = {value.x, value.y, value.z, value.w};
  ogl::ProgramLocalParameter4fvARB(target, index, v);
}

namespace {
// Reads one four-float parameter through get; out is unchanged without programs.
void getParameter(eProgramType kind, unsigned int index, vector4& out, void (*get)(GLenum, GLuint, GLfloat*)) {
  const GLenum target = targetOf(kind);
  if (!canAny()) return;
  // Starting from the values of out means that a failed query, which writes nothing, hands the
  // same four numbers back.
  GLfloat v[4] = {out.x, out.y, out.z, out.w};
  get(target, index, v);
  out = vector4{v[0], v[1], v[2], v[3]};
}
}  // namespace

void rglGetProgramEnvironmentVar(eProgramType kind, unsigned int index, vector4& out) {
  getParameter(kind, index, out, ogl::GetProgramEnvParameterfvARB);
}

void rglGetProgramLocalVar(eProgramType kind, unsigned int index, vector4& out) {
  getParameter(kind, index, out, ogl::GetProgramLocalParameterfvARB);
}

void rglGetProgramInformation(eProgramType kind, eProgramQuerey query, int* out) {
  const GLenum target = targetOf(kind);
  if (!canAny() || out == nullptr) return;
  ogl::GetProgramivARB(target, static_cast<GLenum>(query), out);
}
