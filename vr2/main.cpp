// Voidreach 2: the program entry.
#include <cstdio>
#include <string>

#include "core/archive/archive.h"
#include "core/debug.h"
#include "game/view/gamerender.h"
#include "lualib.h"
#include "platform/base/cmdline.h"
#include "platform/entry.h"
#include "platform/platinterface.h"

namespace {

// Stands in for the application object until it exists: its run ends at once.
class PendingApp : public AppInterface {
 public:
  const char* Run() override { return nullptr; }
};

}  // namespace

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
  if (CmdLine::Get(ArchiveInternals::ARCHIVE_KEY_OPTION, archiveKey) &&
      !ArchiveInternals::SetRootSecurityKey(archiveKey.c_str())) {
    std::fprintf(stderr, "vr2: -%s needs exactly %d printable characters\n", ArchiveInternals::ARCHIVE_KEY_OPTION,
                 static_cast<int>(ArchiveInternals::ROOT_KEY_LENGTH));
    return 2;
  }

  static PendingApp s_app;
  EntryHooks hooks;
  hooks.appInstance = [] { return static_cast<AppInterface*>(&s_app); };
  hooks.setRenderWidth = gameRendererSetWidth;
  hooks.setRenderHeight = gameRendererSetHeight;
  return PlatMain(argc, argv, hooks);
}
