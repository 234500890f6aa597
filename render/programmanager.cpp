#include "render/programmanager.h"

void VertexProgramManager::setVertexProgram(unsigned int) {}
void FragmentProgramManager::setFragmentProgram(unsigned int) {}
