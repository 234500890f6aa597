/*
 * Keeps the overlay's setting word and its tactical icons. The constructor turns each stage table
 * of the settings file into one word of bits, and chooseSettingIndex copies a stage's word into
 * m_settings. Icons go by lower-cased name: getTacticalIcon looks in the registry first and then
 * has loadIcon build the icon from its file. The single instance is made by the first i() and
 * lives until destroy.
 */
#include "game/sensors/overlay/tacticaloverlay.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "base/cmdline.h"
#include "core/debug.h"
#include "game/sensors/overlay/atigraphics.h"
#include "game/view/uigraphic/uigraphic.h"
#include "lua/luaconfig.h"

namespace {

struct SettingName {
  const char* name;
  uint32_t bit;
};
constexpr SettingName kSettingNames[] = {
    {"spheremodifiers", TO_SphereModifiers},
    {"SelectionIcons", TO_SelectionIcons},
    {"distantTOs", TO_DistantTOs},
    {"friendly", TO_Friendly},
    {"enemy", TO_Enemy},
    {"resources", TO_Resources},
    {"noATIAtAll", TO_NoATIAtAll},
    {"feedbackmouseover", TO_OrderFeedbackMouseOver},
    {"feedbackselection", TO_OrderFeedbackSelection},
    {"feedbackalwayson", TO_OrderFeedbackAlwaysOn},
    {"RallyPointsSelected", TO_RallyPointsSelected},
    {"RallyPointsAll", TO_RallyPointsAll},
};

// Icon names become file names: anything that could leave the icon folder, or that the name
// buffer of the files could not hold, is refused before a path is made.
constexpr std::size_t kMaxIconName = 1024;

// Bytes from 0x80 up pass unchanged, so multi-byte characters stay whole. The cast to unsigned
// char matters because tolower is undefined for negative values.
std::string lowerAscii(const char* text) {
  std::string lower(text);
  for (char& c : lower) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) c = static_cast<char>(std::tolower(u));
  }
  return lower;
}

bool iconNameAllowed(const std::string& name) {
  if (name.empty() || name.size() >= kMaxIconName) return false;
  if (name.find_first_of("\\/:") != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

TacticalOverlay* s_tacticalOverlay = nullptr;

}  // namespace

uint32_t tacticalOverlaySettingBit(const char* name) {
  for (const SettingName& setting : kSettingNames)
    if (strcasecmp(setting.name, name) == 0) return setting.bit;
  return 0;
}

// ---- icons ----------------------------------------------------------------------------------------

TacticalIcon::TacticalIcon(std::string name, std::string displayName, std::unique_ptr<UIGraphic2D> graphic,
                           std::unique_ptr<UIGraphic2D> mouseOverGraphic)
    : m_name(std::move(name)),
      m_displayName(std::move(displayName)),
      m_graphic(std::move(graphic)),
      m_mouseOverGraphic(std::move(mouseOverGraphic)) {}

TacticalIcon::~TacticalIcon() = default;

// ---- the overlay ----------------------------------------------------------------------------------

TacticalOverlay::TacticalOverlay(const char* settingsFile) {
  LuaConfig config("TacticalOverlaySettings");
  if (config.LoadFile(settingsFile)) {
    // A missing stage is skipped without leaving a gap: a file with just stage0 and stage2 gives
    // the stage indices 0 and 1.
    for (int n = 0; n <= 9; ++n) {
      const std::string stage = "stage" + std::to_string(n);
      if (config.GetType(stage.c_str()) != LuaConfig::LT_TABLE) continue;
      uint32_t word = 0;
      config.PushTable(stage.c_str());
      LuaConfig::Iterator entry;
      // The bits of all entries are joined: "friendly" and "enemy" give 8 | 16 = 24. An unknown
      // name adds 0, so the rest of the stage still counts.
      while (config.NextEntry(entry)) {
        if (entry.type != LuaConfig::LT_TABLE) continue;
        config.PushTable(entry.key.c_str());
        std::string setting;
        if (config.GetString("setting", setting)) {
          const uint32_t bit = tacticalOverlaySettingBit(setting.c_str());
          if (bit == 0) dbTracef("%s: could not resolve %s into a TO setting", settingsFile, setting.c_str());
          word |= bit;
        }
        config.PopTable();
      }
      config.PopTable();
      m_stages.push_back(word);
    }
  } else {
    dbTracef("%s did not load; the tactical overlay has no stages", settingsFile);
  }
  // Added last, so a file's own first stage is still the one selected at the start; without any
  // stages from the file this becomes stage 0.
  if (CmdLine::Exist("NoATITOSetting")) m_stages.push_back(TO_NoATIAtAll);
  m_stageIndex = 0;
  m_settings = m_stages.empty() ? 0u : m_stages[0];
}

TacticalOverlay::~TacticalOverlay() = default;

TacticalOverlay* TacticalOverlay::i() {
  if (s_tacticalOverlay == nullptr) s_tacticalOverlay = new TacticalOverlay();
  return s_tacticalOverlay;
}

bool TacticalOverlay::exists() { return s_tacticalOverlay != nullptr; }

void TacticalOverlay::destroy() {
  delete s_tacticalOverlay;
  s_tacticalOverlay = nullptr;
}

void TacticalOverlay::incrementSetting() {
  if (m_stages.empty()) return;
  chooseSettingIndex(m_stageIndex + 1);
}

// An index past the end gives stage 0, which is how incrementSetting wraps: with three stages, 2 +
// 1 = 3 selects 0. Choosing a stage also discards whatever was written directly into m_settings.
void TacticalOverlay::chooseSettingIndex(uint32_t index) {
  if (m_stages.empty()) return;
  m_stageIndex = index < m_stages.size() ? index : 0u;
  m_settings = m_stages[m_stageIndex];
}

// The registry is searched before the name is checked as a file name, so an icon added through
// addTacticalIcon is found even under a name that would be refused for loading. A failed load is
// not remembered; the next request tries the file again.
TacticalIcon* TacticalOverlay::getTacticalIcon(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::strlen(name) >= kMaxIconName) {
    dbTracef("The tactical icon name beginning \"%.32s\" is too long", name);
    return nullptr;
  }
  const std::string lower = lowerAscii(name);
  auto found = m_icons.find(lower);
  if (found != m_icons.end()) return found->second.get();
  if (!iconNameAllowed(lower)) {
    dbTracef("The tactical icon name \"%s\" is refused: it names no file of %s", name, kIconFolder);
    return nullptr;
  }
  std::unique_ptr<TacticalIcon> icon = loadIcon(lower);
  if (icon == nullptr) return nullptr;
  // Copied out first: the order in which arguments are evaluated is not fixed, so reading the name
  // beside std::move(icon) could find the pointer already empty.
  const std::string registered = icon->getName();
  addTacticalIcon(registered.c_str(), std::move(icon));
  // A file that names another icon registers that one; the name asked for still has none.
  found = m_icons.find(lower);
  return found != m_icons.end() ? found->second.get() : nullptr;
}

// Replacing an icon destroys the old one, so a pointer that getTacticalIcon returned for it must
// not be used afterwards.
void TacticalOverlay::addTacticalIcon(const char* name, std::unique_ptr<TacticalIcon> icon) {
  m_icons[lowerAscii(name)] = std::move(icon);
}

std::unique_ptr<TacticalIcon> TacticalOverlay::loadIcon(const std::string& lowerName) const {
  const std::string path = std::string(kIconFolder) + "\\" + lowerName + ".ti";
  LuaConfig config("TacticalIcon");
  if (!config.LoadFile(path.c_str())) {
    dbTracef("Could not load tactical icon file %s", path.c_str());
    return nullptr;
  }
  std::string name, displayName;
  if (!config.GetString("name", name) || name.empty()) {
    dbTracef("%s: lw_CreateIcon : Invalid parameter for name", path.c_str());
    return nullptr;
  }
  if (!config.GetString("displayName", displayName) || displayName.empty()) {
    dbTracef("%s: lw_CreateIcon : Invalid parameter for displayed name", path.c_str());
    return nullptr;
  }
  const ATIGraphicMakers& makers = atiGraphicMakers();
  return std::make_unique<TacticalIcon>(name, displayName, atiMakeGraphic2D(config, "mesh", makers.mesh2D),
                                        atiMakeGraphic2D(config, "mouseOverMesh", makers.mesh2D));
}

// i() creates the instance when there is none, so this call is what starts the overlay.
bool toStartup() { return TacticalOverlay::i() != nullptr; }

bool toShutdown() {
  TacticalOverlay::destroy();
  return true;
}
