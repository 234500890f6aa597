#pragma once
// A recording fake of the rendering table itself, for testing code above the back end by the
// table calls it makes: every slot records its name and numeric arguments (enumerations,
// numbers and the components of vectors; other arguments are left out) and answers zero.

#include <string>
#include <vector>

#include "render/rndtable.h"

/// One recorded slot call.
struct RndCall {
  std::string slot;
  std::vector<double> args;
  bool operator==(const RndCall&) const = default;
};

class RndRecorder {
 public:
  /// Fills table with recording slots (the two empty slots stay null) that report here.
  explicit RndRecorder(rndTable& table);
  ~RndRecorder();
  RndRecorder(const RndRecorder&) = delete;
  RndRecorder& operator=(const RndRecorder&) = delete;

  std::vector<RndCall> calls;

  static RndRecorder* current;
};
