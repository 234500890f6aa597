// The weapon benchmarks run in the weapon tests' world, whose fixtures find the tree's object
// scripts through VR2_SOURCE_DIR. This program has "." there (the clone's own path would make
// every compile of it differ by clone, so no clone reused another's from the compiler cache)
// and starts in the source tree the build was configured from.

#include <filesystem>

#include "support/run_paths.h"

namespace {

[[maybe_unused]] const bool g_inSourceTree = [] {
  std::filesystem::current_path(vr2test::SourcePath());
  return true;
}();

}  // namespace
