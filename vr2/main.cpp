// Voidreach 2: the program entry.
#include <cstdio>
#include <string>

#include "core/archive/archive.h"
#include "core/debug.h"
#include "lualib.h"
#include "platform/base/cmdline.h"

int main(int argc, char** argv) {
  // The argument vector lives as long as the process, so the command line keeps it as is.
  CmdLine::Setup(argc, argv);
  if (CmdLine::Exist("noWarnings")) dbSetWarningToTracefAux(true);
  dbSilentErrors(CmdLine::Exist("silentErrors"));
  dbSetWarningID();
  // Every Lua state of the program takes its memory from the pool "Lua".
  LuaUsePoolAllocator();

  // Archives written with another table-of-contents key open when it is named here.
  std::string archiveKey;
  if (CmdLine::Get(ARCHIVE_KEY_OPTION, archiveKey) && !Archive::SetTOCKey(archiveKey.c_str())) {
    std::fprintf(stderr, "vr2: -%s needs exactly %d printable characters\n", ARCHIVE_KEY_OPTION,
                 static_cast<int>(ARCHIVE_KEY_LENGTH));
    return 2;
  }

  std::printf("Voidreach 2 - real-time strategy in three-dimensional space\n");
  return 0;
}
