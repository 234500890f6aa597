#pragma once
// A recording fake of the OpenGL entry points: while a GLRecorder lives, the back end's calls
// land in its list with their arguments, and its queries are answered from a scripted state.
// glEnable and glDisable keep the set of enabled targets that glIsEnabled answers from.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/gldispatch.h"

/// One recorded call: the entry point's name and its numeric arguments (a pointer to a
/// vector, colour or plane is recorded as its values, a matrix as its sixteen, the names
/// glDeleteTextures gets as themselves and an array pointer as its address; output pointers
/// are left out).
struct GLCall {
  std::string name;
  std::vector<double> args;
  bool operator==(const GLCall&) const = default;
};

/// Prints a call as "glName(a, b, …)" for test failure messages.
std::ostream& operator<<(std::ostream& out, const GLCall& call);

class GLRecorder {
 public:
  /// Installs the fake into the back end's dispatch (every entry point present).
  GLRecorder();
  /// Puts back the dispatch that was there before.
  ~GLRecorder();
  GLRecorder(const GLRecorder&) = delete;
  GLRecorder& operator=(const GLRecorder&) = delete;

  std::vector<GLCall> calls;
  /// Answers of glGetFloatv, glGetIntegerv and glGetBooleanv by name.
  std::map<GLenum, std::vector<double>> values;
  /// Answers of glGetString; a name without an entry answers null.
  std::map<GLenum, std::string> strings;
  /// Targets enabled through glEnable and not disabled since.
  std::set<GLenum> enabled;
  /// The last name glGenTextures handed out (names count up from 1).
  GLuint lastTextureName = 0;
  /// The last display-list name glGenLists handed out.
  GLuint lastListName = 0;
  /// The last program name glGenProgramsARB handed out (names count up from 1); names up to
  /// it are programs for glIsProgramARB. glGetProgramivARB answers from values by pname.
  GLuint lastProgramName = 0;

  /// How many calls of that entry point were recorded.
  int Count(const std::string& name) const;
  /// The recorded calls of that entry point, in order.
  std::vector<GLCall> Calls(const std::string& name) const;

  /// The recorder in charge (null when none lives).
  static GLRecorder* current;

 private:
  GLDispatch saved_;
};
