// Starting the interface on the bundled tree: the application's user-interface row (the style
// sheet, then the screen manager with the string table, shared graphics and sound map) and the
// interface rows of the start-up and of a game (subtitles, tactical overlay, order feedback, the
// in-world overlays, and the sensors view's, blobs' and pings' templates), then shutting them
// down, from the packed archives against the same files as loose folders.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/archive/archivemanager.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/localizer.h"
#include "game/hud/subtitle.h"
#include "game/sensors/overlay/ati.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "lua/localedir/localizerdirectory.h"
#include "lua/luaconfig.h"
#include "model/mesh/meshfactory.h"
#include "recording_renderer.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"
#include "support/render/rndrecorder.h"
#include "support/run_paths.h"
#include "ui/elements/stylesheet.h"
#include "ui/region/region.h"
#include "ui/screens/screenmanager.h"
#include "ui/screens/screensinstall.h"
#include "ui/widgets/widgetsinstall.h"

namespace {


bool mount(bool archives) {
  LocalizerDirectory::SetLanguage("English");
  if (!archives) {
    const std::string locale = std::string(vr2test::SourcePath()) + "/data/locale/English";
    return FilePath::AddAlias("data", "Raw HD Data", 99, std::shared_ptr<FilePath::Source>(FilePathHD::Create(vr2test::DataTreePath(), SM_Read))) &&
           FilePath::AddAlias("locale", "Localizer Data", 101, std::shared_ptr<FilePath::Source>(FilePathHD::Create(locale.c_str(), SM_Read)));
  }
  ArchiveManager::Startup();
  for (const auto& [name, priority] : {std::pair<const char*, int>{"Voidreach2.big", 100}, {"English.big", 50}}) {
    const std::string path = std::string(vr2test::RunDataPath()) + "/" + name;
    const uint32_t archive = ArchiveManager::Instance()->LoadArchive(path.c_str(), name);
    if (archive == 0) return false;
    LocalizerDirectory::MapArchiveWithLocale(archive, priority);
  }
  return true;
}

// The templates of the sensors view's, blobs' and pings' files, built as their owners build them.
size_t sensorTemplates() {
  size_t items = 0;
  auto build = [&](LuaConfig& lua, const char* name) {
    const ATITemplate overlay(lua, name);
    items += overlay.items2D().size() + overlay.items3D().size();
  };
  LuaConfig sensors("");
  if (sensors.LoadFile("Data:UI\\SensorsManager\\SensorsManager.lua")) build(sensors, "worldGraphics");
  LuaConfig blobs("");
  if (blobs.LoadFile("data:UI\\SensorsManager\\Blobs.lua"))
    for (const char* name : {"friendlies", "allies", "enemies", "resources", "objective", "unknownEnemy", "battle"})
      build(blobs, name);
  LuaConfig pings("");
  if (pings.LoadFile("data:UI\\Pings\\Pings.lua") && pings.GetType("templates") == LuaConfig::LT_TABLE) {
    pings.PushTable("templates");
    for (const char* name : {"battle", "hyperspaceIn", "hyperspaceOut", "newShip"}) build(pings, name);
    pings.PopTable();
  }
  return items;
}

void startInterface(benchmark::State& state, bool archives) {
  RecordingRenderer renderer;
  LocalizerImp::Initialize();
  widgetsInstall();
  regStartup();
  screensInstall();
  size_t items = 0;
  for (auto _ : state) {
    if (!mount(archives) || !LocalizerDirectory::Restart()) {
      state.SkipWithError("cannot mount the tree");
      break;
    }
    const bool started = UI::StyleSheet::Create() && UI::NewUIScreenManager::Create() && Subtitle::startSystem() == 1 &&
                         toStartup() && OrderFeedbackManager::Initialize() && ATIStartup();
    items = sensorTemplates();
    if (!started || items == 0) state.SkipWithError("a row did not start");
    ATIShutdown();
    OrderFeedbackManager::Finalize();
    toShutdown();
    Subtitle::endSystem();
    UI::NewUIScreenManager::Destroy();
    UI::StyleSheet::Destroy();
    LocalizerDirectory::Shutdown();
    FilePath::RemoveAllAliases();
    if (archives) ArchiveManager::Shutdown();
    renderer.clear();
  }
  regShutdown();
  LocalizerImp::Shutdown();
  state.counters["sensorItems"] = static_cast<double>(items);
}

void BM_StartInterfaceFromArchives(benchmark::State& state) { startInterface(state, true); }
void BM_StartInterfaceFromLooseFolders(benchmark::State& state) { startInterface(state, false); }

BENCHMARK(BM_StartInterfaceFromArchives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartInterfaceFromLooseFolders)->Unit(benchmark::kMillisecond);

}  // namespace
