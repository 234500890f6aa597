// Voidreach 2: the program entry.
#include <cstdio>
#include <memory>
#include <string>

#include "app/appobj.h"
#include "app/appsystems.h"
#include "core/archive/archive.h"
#include "core/debug.h"
#include "core/localizer.h"
#include "game/view/gamerender.h"
#include "lualib.h"
#include "platform/base/cmdline.h"
#include "platform/conin.h"
#include "platform/entry.h"
#include "platform/platinterface.h"

namespace {

// The composition root: the start-up rows of systems that exist in this build. The locale
// dictionaries ("LocalizerDirectory::Restart") and the script states ("sctInitialize") read
// the data tree, so they stay stand-ins until the program mounts one.
void installSystems() {
  AppSystemInstall<bool()>("Localizer::Initialize", Localizer::Initialize);
  AppSystemInstall<bool()>("Localizer::Shutdown", Localizer::Shutdown);
  AppSystemInstall<bool()>("coninStartup", coninStartup);
  AppSystemInstall<bool()>("coninShutdown", coninShutdown);
}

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
  if (CmdLine::Get(ARCHIVE_KEY_OPTION, archiveKey) && !Archive::SetTOCKey(archiveKey.c_str())) {
    std::fprintf(stderr, "vr2: -%s needs exactly %d printable characters\n", ARCHIVE_KEY_OPTION,
                 static_cast<int>(ARCHIVE_KEY_LENGTH));
    return 2;
  }

  installSystems();
  // The application object lives until the program exits; it moves to its working folder.
  static AppObjStatic s_app(std::make_unique<AppObj>());
  EntryHooks hooks;
  hooks.appInstance = [] { return static_cast<AppInterface*>(AppObj::Instance()); };
  hooks.setRenderWidth = gameRendererSetWidth;
  hooks.setRenderHeight = gameRendererSetHeight;
  return PlatMain(argc, argv, hooks);
}
