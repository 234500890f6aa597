// Voidreach 2: the program entry.
#include <cstdio>
#include <memory>
#include <string>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "app/appsystems.h"
#include "core/archive/archive.h"
#include "core/debug.h"
#include "core/localizer.h"
#include "lualib.h"
#include "platform/base/cmdline.h"
#include "platform/conin.h"
#include "platform/entry.h"
#include "platform/keycodes.h"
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
  // Keys and mouse: the input rows and the calls the application makes into them.
  AppSystemInstall<bool()>("AppInitNS::InputStartup", [] { return InputInterface::i()->initialize(); });
  AppSystemInstall<bool()>("AppInitNS::InputShutdown", [] { return InputInterface::i()->denitialize(); });
  AppSystemInstall<bool()>("AppInitNS::SysInStartup", [] { return SysInputInterface::i()->Initialize(); });
  AppSystemInstall<void(unsigned int, SystemKeyFunc)>(
      "SysInput::SetSystemKeyCB",
      [](unsigned int key, SystemKeyFunc callback) { SysInputInterface::i()->SetSystemKeyCB(static_cast<int>(key), callback); });
  AppSystemInstall<void(bool)>("SysInput::WindowClip", [](bool clip) { SysInputInterface::i()->WindowClip(clip); });
  AppSystemInstall<void(bool)>("InputInterface::acquireInput", [](bool on) { InputInterface::i()->acquireInput(on); });
  AppSystemInstall<void(bool)>("InputInterface::setActive", [](bool on) { InputInterface::i()->setActive(on); });
}

// The launcher shows when Alt (the Option key) is held as the program starts.
bool optionKeyHeld() {
  DIUtil::KeyboardRead();
  return tkInput::IsKeyPressed(256 * static_cast<long>(DIUtil::uiCurKBRead) + MAC_KEY_OPTION);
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
  hooks.optionKeyHeld = optionKeyHeld;
  return PlatMain(argc, argv, hooks);
}
