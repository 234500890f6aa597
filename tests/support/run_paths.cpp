#include "support/run_paths.h"

// Written by the build: VR2_PROGRAM_PATH, VR2_RUN_DATA_PATH, VR2_DATA_TREE_PATH and
// VR2_SOURCE_PATH.
#include "run_paths.inc"

namespace vr2test {

const char* ProgramPath() { return VR2_PROGRAM_PATH; }
const char* RunDataPath() { return VR2_RUN_DATA_PATH; }
const char* DataTreePath() { return VR2_DATA_TREE_PATH; }
const char* SourcePath() { return VR2_SOURCE_PATH; }

}  // namespace vr2test
