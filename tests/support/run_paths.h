#pragma once
// Where the build put what the tests and benchmarks run on: the program, its run tree's data
// folder, the loose data tree it packed, and the source tree. They are absolute paths of one
// build folder and one clone, so they live in one small source rather than in every test's
// compile, which then stays the same in every clone and is shared through the compiler cache.

namespace vr2test {

/// The program vr2 of this build.
const char* ProgramPath();
/// The run tree's data folder (the packed archives beside the program).
const char* RunDataPath();
/// The loose data tree the build generated and packed into the run tree's archives.
const char* DataTreePath();
/// The source tree this build was configured from.
const char* SourcePath();

}  // namespace vr2test
