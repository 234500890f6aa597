#pragma once
// The subtitles: spoken lines, location cards, messages and a running time counter shown as
// timed text cards in up to seven regions of the subtitle screen. Each region names the
// screen's elements it uses (a text, an icon, an alternative text for the narrow mode); each
// subtitle is drawn in one of 16 themes (a colour, fade times and speaker icons). Themes and
// regions come from "data:UI\subtitle.lua", run in a state of its own with "addTheme" and
// "addRegion". A subtitle may play its speech; the speech's length then sets its duration.
//
// One object (Subtitle::instance), started and ended by the start-up list's row "Subtitle".
// Main thread only; the heads-up drawing updates it every frame on the frame time of the timer
// on top of its stack (the game's frame time, or an animatic's own).
//
// The subtitle screen is any screen of the screen manager named SubtitleScreenView::NAME that
// implements SubtitleScreenView; while there is none, updates do nothing.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/tktimer.h"
#include "core/math/vector.h"

class Texture;
struct LuaUpCalls;

namespace UI {
class NewUIScreen;

/// What the subtitles ask of the subtitle screen.
class SubtitleScreenView {
 public:
  static constexpr const char* NAME = "SubtitleScreen";
  virtual ~SubtitleScreenView() = default;
  /// Shows text in the named text element in colour (0..1, alpha included); progress is the
  /// part of the card's time gone.
  virtual void SetText(const char* element, const wchar_t* text, const vector4& colour, float progress) = 0;
  virtual void SetIcon(const char* element, Texture* icon) = 0;
  virtual void HideText(const char* element) = 0;
  virtual void HideIcon(const char* element) = 0;
  virtual bool IsTextVisible(const char* element) = 0;
  virtual bool IsIconVisible(const char* element) = 0;
  /// Nothing of the screen is shown.
  virtual bool IsEmpty() = 0;
  /// callback runs when the screen shuts down.
  virtual void SetShutdownCallback(void (*callback)()) = 0;
};
}  // namespace UI

enum SubtitleMode : int32_t { SubtitleWide = 0, SubtitleNarrow = 1 };

struct Subtitle_Theme {
  static constexpr int kMaxIcons = 10;
  vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  std::array<Texture*, kMaxIcons> icons{};
  uint8_t iconCount = 0;
  uint8_t flag = 0;
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
};

struct Subtitle_Card {
  float elapsed = 0.0f;  ///< seconds
  float duration = 0.0f;
  float fadeIn = 0.0f;  ///< 0 once the fade-in is over
  float fadeOut = 0.0f;
  vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  const wchar_t* text = nullptr;  ///< not owned
};

struct Subtitle_Region {
  static constexpr size_t kTextCapacity = 2112;
  /// Rewrites the region's text before each draw (the time counter).
  class Updater {
   public:
    virtual ~Updater() = default;
    virtual void Update(Subtitle_Region& region) = 0;
  };

  float GetTextAlphaFactor() const { return textAlphaFactor; }
  void SetTextAlphaFactor(float factor) { textAlphaFactor = factor; }
  /// The current card, or null.
  Subtitle_Card* CardFirst() { return cards.empty() ? nullptr : &cards.front(); }
  /// Hides the region's three elements on screen.
  void Hide(UI::SubtitleScreenView* screen);

  bool defined = false;
  bool active = false;
  bool continuous = false;
  bool skippable = true;
  float textAlphaFactor = 1.0f;
  Texture* icon = nullptr;
  std::array<wchar_t, kTextCapacity> text{};
  Updater* updater = nullptr;  ///< not owned
  std::string textElement, iconElement, altTextElement;
  std::list<Subtitle_Card> cards;
};

/// Region numbers the program uses.
enum SubtitleRegionDef : int32_t {
  SubtitleRegionSpeech = 1,
  SubtitleRegionLocation = 3,
  SubtitleRegionCounter = 4,
  SubtitleRegionMessage = 5,
};

class Subtitle {
 public:
  static constexpr int kRegions = 7;
  static constexpr int kThemes = 16;
  static constexpr int kLocalizedCapacity = 4096;

  /// Makes the object once, resets the regions and runs the subtitle file. 1.
  static int startSystem();
  /// Frees the regions, themes and timers. 1.
  static int endSystem();
  /// The object; null before startSystem and after endSystem.
  static Subtitle* instance();

  /// Shows the localised text of locID in region in theme, for duration seconds or the length
  /// of speechFile (null or empty: none) when it plays.
  void add(int theme, const char* speechFile, const char* locID, float duration, int region);
  /// Replaces region's cards with count cards of texts, sharing duration (at least the
  /// shortest duration); iconIndex picks the theme's icon.
  void createSubtitleCards(int region, int theme, int count, const wchar_t* const* texts, int iconIndex,
                           float duration);
  /// Once per frame.
  void update();
  /// Advances region's current card by seconds and shows it.
  void draw(int region, float seconds);
  bool isdone(int theme, int region);
  void skip();
  void ResetContinuous();
  /// Empties every region and hides its elements.
  void reset();
  void addTimeCounter(Subtitle_Region::Updater* updater);
  void endTimeCounter();
  void SetMode(SubtitleMode mode);
  void TimerPush(TimerProxy* timer);
  /// Removes the top timer unless it is the last.
  void TimerPop();
  /// Region index, or null outside 0 to 6.
  Subtitle_Region* GetRegion(int index);
  Subtitle_Theme* GetTheme(int index);
  SubtitleMode GetMode() const { return m_mode; }
  size_t TimerCount() const { return m_timers.size(); }

  /// The tunables as script globals of the object-script state.
  static bool registerTweaks();
  /// Installs the start-up list's row.
  static void install();
  /// The tunables' registration in the object-script state.
  static void fillUpCalls(LuaUpCalls& lua);

 private:
  Subtitle();
  /// The subtitle screen; null while there is none.
  UI::SubtitleScreenView* screen();
  UI::NewUIScreen* screenUI();
  void stopSpeech();
  void loadConfig();

  std::array<Subtitle_Region, kRegions> m_regions;
  std::array<Subtitle_Theme, kThemes> m_themes;
  bool m_skipRequested = false;
  long m_speechHandle = -1;
  UI::NewUIScreen* m_screen = nullptr;
  SubtitleMode m_mode = SubtitleWide;
  std::vector<TimerProxy*> m_timers;
  std::unique_ptr<TimerProxy> m_defaultTimer;
};

/// The shortest time a subtitle stays, in seconds.
extern float subtitleTwkTitleShortest;
extern float subtitleTwkScrollDwellStart;
extern float subtitleTwkScrollDwellEnd;
extern float subtitleTwkScrollShortest;
