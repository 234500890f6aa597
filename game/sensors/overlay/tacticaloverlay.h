#pragma once
// The tactical overlay: the player's choice of how much overlay information the game shows.
// It holds a cycle of predefined settings (stages, read from "data:UI\TacticalOverlaySettings.lua"
// as the globals "stage0" to "stage9"), the current setting word the drawing code reads, and the
// registry of tactical icons (the small per-type icons drawn at a distance), loaded on demand from
// "data:UI\TacticalIcons\<name>.ti".
//
// One instance, reached through TacticalOverlay::i (created on first use), started and stopped by
// the application's start-up row "TacticalOverlay" (toStartup / toShutdown). Main thread only.
// Failures are data errors: a missing settings file leaves no stages and the word 0; an unknown
// setting name is skipped with a trace; an icon name that could leave its folder, a missing or
// broken icon file answers no icon with a trace. Nothing here is fatal.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class UIGraphic2D;

/// The setting bits of the overlay word.
enum TacticalOverlaySetting : uint32_t {
  TO_SphereModifiers = 1,
  TO_SelectionIcons = 2,
  TO_DistantTOs = 4,
  TO_Friendly = 8,
  TO_Enemy = 16,
  TO_Resources = 32,
  TO_NoATIAtAll = 64,
  TO_OrderFeedbackMouseOver = 128,
  TO_OrderFeedbackSelection = 256,
  TO_OrderFeedbackAlwaysOn = 512,
  TO_RallyPointsSelected = 1024,
  TO_RallyPointsAll = 2048,
};

/// The bit of a setting name (any case); 0 for a name that is no setting.
uint32_t tacticalOverlaySettingBit(const char* name);

class TacticalIcon {
 public:
  TacticalIcon(std::string name, std::string displayName, std::unique_ptr<UIGraphic2D> graphic,
               std::unique_ptr<UIGraphic2D> mouseOverGraphic);
  ~TacticalIcon();
  TacticalIcon(const TacticalIcon&) = delete;
  TacticalIcon& operator=(const TacticalIcon&) = delete;

  const std::string& getName() const { return m_name; }
  const std::string& getDisplayName() const { return m_displayName; }
  /// Either may be null when its table was absent or its graphic failed.
  UIGraphic2D* getGraphic() const { return m_graphic.get(); }
  UIGraphic2D* getMouseOverGraphic() const { return m_mouseOverGraphic.get(); }

 private:
  std::string m_name;
  std::string m_displayName;
  std::unique_ptr<UIGraphic2D> m_graphic;
  std::unique_ptr<UIGraphic2D> m_mouseOverGraphic;
};

class TacticalOverlay {
 public:
  /// The settings file the instance reads.
  static constexpr const char* kSettingsFile = "data:UI\\TacticalOverlaySettings.lua";
  /// The folder of the icon files.
  static constexpr const char* kIconFolder = "data:UI\\TacticalIcons";

  /// Reads the stages from settingsFile; with the command-line option "NoATITOSetting" one more
  /// stage of word 64 follows them. Selects stage 0.
  explicit TacticalOverlay(const char* settingsFile = kSettingsFile);
  ~TacticalOverlay();
  TacticalOverlay(const TacticalOverlay&) = delete;
  TacticalOverlay& operator=(const TacticalOverlay&) = delete;

  /// The instance, created on first use.
  static TacticalOverlay* i();
  /// Whether the instance exists (without creating it).
  static bool exists();
  /// Destroys the instance (and its icons); the next i() makes a new one.
  static void destroy();

  /// The next stage, wrapping to stage 0; the word becomes that stage's. Nothing without stages.
  void incrementSetting();
  /// Selects stage index (at or past the end: stage 0); nothing without stages.
  void chooseSettingIndex(uint32_t index);
  uint32_t getSettingIndex() const { return m_stageIndex; }
  const std::vector<uint32_t>& getStages() const { return m_stages; }

  /// The current setting word, which its users may also write directly.
  uint32_t m_settings = 0;

  /// The icon of name (any case), loading "<kIconFolder>\<lower-cased name>.ti" on the first
  /// request; null when the name is refused or the file does not give an icon of that name.
  TacticalIcon* getTacticalIcon(const char* name);
  /// Registers icon under its lower-cased name (replacing one of the same name).
  void addTacticalIcon(const char* name, std::unique_ptr<TacticalIcon> icon);

 private:
  std::unique_ptr<TacticalIcon> loadIcon(const std::string& lowerName) const;

  std::unordered_map<std::string, std::unique_ptr<TacticalIcon>> m_icons;
  uint32_t m_stageIndex = 0;
  std::vector<uint32_t> m_stages;
};

/// The entries of the start-up row "TacticalOverlay": create the instance (true when it exists)
/// and destroy it (true).
bool toStartup();
bool toShutdown();
