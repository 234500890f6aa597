#pragma once
// The vertex and fragment program managers: the programs that render states select by id.

/// Selects vertex programs for render states.
class VertexProgramManager {
 public:
  /// Binds the program of id (0 unbinds); nothing while no manager runs.
  static void setVertexProgram(unsigned int id);
};

/// Selects fragment programs for render states.
class FragmentProgramManager {
 public:
  /// Binds the program of id (0 unbinds); nothing while no manager runs.
  static void setFragmentProgram(unsigned int id);
};
