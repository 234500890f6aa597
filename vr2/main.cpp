// Voidreach 2: the program entry.
#include <cstdio>

#include "core/debug.h"
#include "platform/cmdline.h"

int main(int argc, char** argv) {
  // The argument vector lives as long as the process, so the command line keeps it as is.
  CmdLine::Setup(argc, argv);
  if (CmdLine::Exist("noWarnings")) dbSetWarningToTracefAux(true);
  dbSilentErrors(CmdLine::Exist("silentErrors"));
  dbSetWarningID();
  std::printf("Voidreach 2 - real-time strategy in three-dimensional space\n");
  return 0;
}
