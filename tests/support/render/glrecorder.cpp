#include "support/render/glrecorder.h"

#include <cstdint>
#include <ostream>
#include <type_traits>

GLRecorder* GLRecorder::current = nullptr;

std::ostream& operator<<(std::ostream& out, const GLCall& call) {
  out << call.name << "(";
  for (size_t i = 0; i < call.args.size(); ++i) out << (i ? ", " : "") << call.args[i];
  return out << ")";
}

namespace {

// Ends the recursion of the template below once no arguments are left.
void add(std::vector<double>&) {}

template <class T, class... Rest>
void add(std::vector<double>& out, T first, Rest... rest) {
  // The type picks the form at compile time. Types outside these branches, such as pointers to
  // writable output, add nothing, so the recorded list can be shorter than the call's parameter
  // list.
  if constexpr (std::is_arithmetic_v<T>) {
    out.push_back(static_cast<double>(first));
  } else if constexpr (std::is_same_v<T, const GLfloat*> || std::is_same_v<T, const GLdouble*>) {
    // Vectors, colours and planes have four values; matrices and shorter vectors are
    // recorded apart.
    for (int i = 0; i < 4; ++i) out.push_back(first[i]);
  } else if constexpr (std::is_same_v<T, const GLvoid*>) {
    // Array pointers are recorded as addresses, so tests can tell which stream was used.
    out.push_back(static_cast<double>(reinterpret_cast<uintptr_t>(first)));
  }
  add(out, rest...);
}

// Arguments are passed by value, so their deduced types match the exact pointer types that add
// compares with.
template <class... Args>
std::vector<double> argsOf(Args... args) {
  std::vector<double> out;
  add(out, args...);
  return out;
}

void record(const char* name, std::vector<double> args) {
  if (GLRecorder::current) GLRecorder::current->calls.push_back(GLCall{name, std::move(args)});
}

template <class R>
R zero() {
  // For void the function simply ends; other return types give their zero value, so a generated
  // recorder reports 0 or null to its caller.
  if constexpr (!std::is_void_v<R>) return R{};
}

// The args parameter brings its own parentheses, so "argsOf args" expands to a call with the
// parameter names.
#define VR2_GL_RECORD(ret, name, params, args) \
  ret rec##name params {                       \
    record("gl" #name, argsOf args);           \
    return zero<ret>();                        \
  }
VR2_GL_FUNCTIONS(VR2_GL_RECORD)
#undef VR2_GL_RECORD

void recEnableTracked(GLenum cap) {
  record("glEnable", {double(cap)});
  GLRecorder::current->enabled.insert(cap);
}
void recDisableTracked(GLenum cap) {
  record("glDisable", {double(cap)});
  GLRecorder::current->enabled.erase(cap);
}
GLboolean recIsEnabledTracked(GLenum cap) {
  record("glIsEnabled", {double(cap)});
  // Reflects membership, not a count: enabling a capability twice and disabling it once leaves it
  // disabled.
  return GLRecorder::current->enabled.count(cap) ? GL_TRUE : GL_FALSE;
}
template <class T>
void answer(const char* name, GLenum pname, T* out) {
  record(name, {double(pname)});
  auto it = GLRecorder::current->values.find(pname);
  // An unscripted query leaves the caller's buffer untouched. A scripted one writes all its
  // values, so the buffer must have room for as many as the test supplied.
  if (it == GLRecorder::current->values.end()) return;
  for (size_t i = 0; i < it->second.size(); ++i) out[i] = static_cast<T>(it->second[i]);
}
void recGetFloatvScripted(GLenum p, GLfloat* out) { answer("glGetFloatv", p, out); }
void recGetIntegervScripted(GLenum p, GLint* out) { answer("glGetIntegerv", p, out); }
void recGetBooleanvScripted(GLenum p, GLboolean* out) { answer("glGetBooleanv", p, out); }
const GLubyte* recGetStringScripted(GLenum name) {
  record("glGetString", {double(name)});
  auto it = GLRecorder::current->strings.find(name);
  if (it == GLRecorder::current->strings.end()) return nullptr;
  // The pointer refers to the recorder's own string, so it is valid only while that entry stays
  // unchanged.
  return reinterpret_cast<const GLubyte*>(it->second.c_str());
}

void recordMatrix(const char* name, const GLfloat* m) {
  record(name, std::vector<double>(m, m + 16));
}
// N is the true length of the array, which keeps the read within two or three floats where the
// generic recorder would take four. Values in head, such as a texture unit, come before them.
template <int N>
void recordFloats(const char* name, const GLfloat* v, std::vector<double> head = {}) {
  head.insert(head.end(), v, v + N);
  record(name, std::move(head));
}
void recVertex2fvSized(const GLfloat* v) { recordFloats<2>("glVertex2fv", v); }
void recVertex3fvSized(const GLfloat* v) { recordFloats<3>("glVertex3fv", v); }
void recNormal3fvSized(const GLfloat* v) { recordFloats<3>("glNormal3fv", v); }
void recTexCoord2fvSized(const GLfloat* v) { recordFloats<2>("glTexCoord2fv", v); }
void recMultiTexCoord2fvSized(GLenum unit, const GLfloat* v) {
  recordFloats<2>("glMultiTexCoord2fv", v, {double(unit)});
}
GLuint recGenListsCounted(GLsizei range) {
  record("glGenLists", {double(range)});
  // Reserves a consecutive block: with lastListName 4 and range 3 it returns 5 and leaves 7 as the
  // last name.
  GLuint first = GLRecorder::current->lastListName + 1;
  GLRecorder::current->lastListName += static_cast<GLuint>(range);
  return first;
}
void recLoadMatrixWhole(const GLfloat* m) { recordMatrix("glLoadMatrixf", m); }
void recMultMatrixWhole(const GLfloat* m) { recordMatrix("glMultMatrixf", m); }
void recGenTexturesNamed(GLsizei n, GLuint* names) {
  record("glGenTextures", {double(n)});
  for (GLsizei i = 0; i < n; ++i) names[i] = ++GLRecorder::current->lastTextureName;
}
void recGenProgramsNamed(GLsizei n, GLuint* names) {
  record("glGenProgramsARB", {double(n)});
  for (GLsizei i = 0; i < n; ++i) names[i] = ++GLRecorder::current->lastProgramName;
}
GLboolean recIsProgramNamed(GLuint name) {
  record("glIsProgramARB", {double(name)});
  // Any name up to the last one handed out counts as a program, whether or not it was bound or
  // deleted since.
  return name != 0 && name <= GLRecorder::current->lastProgramName ? GL_TRUE : GL_FALSE;
}
void recGetProgramivScripted(GLenum target, GLenum pname, GLint* out) {
  record("glGetProgramivARB", {double(target), double(pname)});
  auto it = GLRecorder::current->values.find(pname);
  // Shares the values table with the other queries but writes only the first entry, and nothing
  // when the list is missing or empty.
  if (it != GLRecorder::current->values.end() && !it->second.empty()) *out = static_cast<GLint>(it->second[0]);
}
void recDeleteTexturesNamed(GLsizei n, const GLuint* names) {
  // Records the names themselves, not n. Deleted names are not handed out again, since the counter
  // only rises.
  record("glDeleteTextures", std::vector<double>(names, names + n));
}

}  // namespace

// The table is saved in the initialiser, before the body overwrites it. The generated recorders
// must go in first, because the assignments after them replace their entries for the same
// functions.
GLRecorder::GLRecorder() : saved_(rglGL) {
  current = this;
#define VR2_GL_INSTALL(ret, name, params, args) rglGL.name = &rec##name;
  VR2_GL_FUNCTIONS(VR2_GL_INSTALL)
#undef VR2_GL_INSTALL
  rglGL.Enable = &recEnableTracked;
  rglGL.Disable = &recDisableTracked;
  rglGL.IsEnabled = &recIsEnabledTracked;
  rglGL.GetFloatv = &recGetFloatvScripted;
  rglGL.GetIntegerv = &recGetIntegervScripted;
  rglGL.GetBooleanv = &recGetBooleanvScripted;
  rglGL.GetString = &recGetStringScripted;
  rglGL.LoadMatrixf = &recLoadMatrixWhole;
  rglGL.MultMatrixf = &recMultMatrixWhole;
  rglGL.GenTextures = &recGenTexturesNamed;
  rglGL.DeleteTextures = &recDeleteTexturesNamed;
  rglGL.Vertex2fv = &recVertex2fvSized;
  rglGL.Vertex3fv = &recVertex3fvSized;
  rglGL.Normal3fv = &recNormal3fvSized;
  rglGL.TexCoord2fv = &recTexCoord2fvSized;
  rglGL.MultiTexCoord2fv = &recMultiTexCoord2fvSized;
  rglGL.GenLists = &recGenListsCounted;
  rglGL.GenProgramsARB = &recGenProgramsNamed;
  rglGL.IsProgramARB = &recIsProgramNamed;
  rglGL.GetProgramivARB = &recGetProgramivScripted;
}

// Sets current to null rather than to an earlier recorder, so recorders must not be nested.
GLRecorder::~GLRecorder() {
  rglGL = saved_;
  current = nullptr;
}

// Matches the full name with its prefix, as in "glEnable".
int GLRecorder::Count(const std::string& name) const {
  int n = 0;
  for (const GLCall& call : calls) n += call.name == name;
  return n;
}

std::vector<GLCall> GLRecorder::Calls(const std::string& name) const {
  std::vector<GLCall> out;
  for (const GLCall& call : calls)
    if (call.name == name) out.push_back(call);
  return out;
}
