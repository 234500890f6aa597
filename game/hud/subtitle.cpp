/*
 * Turns requests for spoken lines and messages into timed cards, queued by region, and paints the
 * front card of each active region every frame. The start-up call comes first: it makes the single
 * object, runs the script that fills themes and regions, and then activates the regions the script
 * defined. A request is localised, may start speech, and becomes cards; the frame update then ages
 * them, fades them and removes them when they expire or are skipped. Cards point at text kept
 * elsewhere, normally in their region's buffer, so that text must outlive them.
 */
#include "game/hud/subtitle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "app/appsystems.h"
#include "base/defaulttimer.h"
#include "core/debug.h"
#include "core/localizer.h"
#include "game/hud/screens/speechrecall.h"
#include "game/world/universe.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"
#include "lua/luaerror.h"
#include "lua/sct.h"
#include "lua/sctglobals.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "ui/render/soundview.h"
#include "ui/screens/screen.h"
#include "ui/screens/screenmanager.h"
#include "lua/upcalls.h"

// These four are plain variables, not constants, because registerTweaks passes their addresses to
// the script state.
float subtitleTwkTitleShortest = 1.2f;
float subtitleTwkScrollDwellStart = 0.7f;
float subtitleTwkScrollDwellEnd = 0.5f;
float subtitleTwkScrollShortest = 0.25f;

namespace {

std::unique_ptr<Subtitle> s_instance;
constexpr const char* kInputScreen = "SubtitleInputScreen";
constexpr const char* kConfigFile = "data:UI\\subtitle.lua";
constexpr const char* kIconFolder = "Data:UI/SpeechIcons/";

UI::NewUIScreenManager* manager() { return UI::NewUIScreenManager::i(); }

/// The state running the subtitle file, for the errors of its functions.
LuaConfig* s_loading = nullptr;

// Called by the subtitle script while loadConfig runs, so both s_loading and the instance must
// exist by then. The checks come before the first write: a rejected call leaves the theme as it
// was.
void addTheme(int index, vector3 colour, float fadeIn, float fadeOut, int flag, const char* iconFormat,
              int iconCount) {
  lua_State* L = s_loading->GetState();
  if (index < 0 || index >= Subtitle::kThemes) LuaRaiseError(L, "addTheme: theme %d is not 0 to 15", index);
  if (iconCount < 0 || iconCount > Subtitle_Theme::kMaxIcons)
    LuaRaiseError(L, "addTheme: %d icons (at most 10)", iconCount);
  if (std::strstr(iconFormat, "..") != nullptr) LuaRaiseError(L, "addTheme: icon format %s leaves the data", iconFormat);
  Subtitle_Theme& theme = *Subtitle::instance()->GetTheme(index);
  // Scripts give colours from 0 to 255, so {255, 128, 0} becomes about {1.0, 0.5, 0.0}. The alpha
  // is only a start value, since draw sets its own.
  theme.colour = {colour.x / 255.0f, colour.y / 255.0f, colour.z / 255.0f, 1.0f};
  theme.fadeIn = fadeIn;
  theme.fadeOut = fadeOut;
  theme.flag = static_cast<uint8_t>(flag);
  theme.iconCount = static_cast<uint8_t>(iconCount);
  for (int i = 0; i < iconCount; ++i) {
    std::string name = std::string(kIconFolder) + iconFormat;
    // The search starts behind the folder name, so only a '#' of the format counts, and only the
    // first is replaced. One digit is enough because there are at most 10 icons: "face#" with 3
    // icons asks for face0, face1 and face2. Without a '#' each icon gets the same name.
    const size_t hash = name.find('#', std::strlen(kIconFolder));
    if (hash != std::string::npos) name[hash] = static_cast<char>('0' + i);
    // A theme may be defined again, so the texture held in this slot is given back before it is
    // overwritten.
    if (theme.icons[i] != nullptr) theme.icons[i]->release();
    theme.icons[i] = TextureRegistry::instance()->find(name.c_str(), true, true, false, "def");
  }
}

void addRegion(int index, const char* textElement, const char* iconElement, const char* altTextElement) {
  if (index < 0 || index >= Subtitle::kRegions)
    LuaRaiseError(s_loading->GetState(), "addRegion: region %d is not 0 to 6", index);
  Subtitle_Region& region = *Subtitle::instance()->GetRegion(index);
  // This only notes that the script named the region. startSystem turns it into active after the
  // script has run, and update passes over regions that are not active.
  region.defined = true;
  region.textElement = textElement;
  region.iconElement = iconElement;
  region.altTextElement = altTextElement;
}

}  // namespace

// Accepts a null screen, so callers can pass the result of screen() untested. Element names may be
// empty when a region has no such element.
void Subtitle_Region::Hide(UI::SubtitleScreenView* screen) {
  if (screen == nullptr) return;
  if (!textElement.empty()) screen->HideText(textElement.c_str());
  if (!iconElement.empty()) screen->HideIcon(iconElement.c_str());
  if (!altTextElement.empty()) screen->HideText(altTextElement.c_str());
}

// The default timer forms the bottom of the stack and is never popped, so update can read the top
// timer without testing for an empty stack.
Subtitle::Subtitle() : m_defaultTimer(std::make_unique<DefaultTimer>()) { m_timers.push_back(m_defaultTimer.get()); }

// A second call keeps the object, but resets the region flags and runs the script again.
int Subtitle::startSystem() {
  if (!s_instance) s_instance.reset(new Subtitle());
  Subtitle& s = *s_instance;
  s.m_speechHandle = -1;
  // The flags must be reset before loadConfig, because addRegion sets defined while the script
  // runs.
  for (Subtitle_Region& region : s.m_regions) {
    region.defined = region.active = region.continuous = false;
    region.skippable = true;
    region.icon = nullptr;
    region.updater = nullptr;
    region.textAlphaFactor = 1.0f;
  }
  s.loadConfig();
  for (Subtitle_Region& region : s.m_regions)
    if (region.defined) region.active = true;
  return 1;
}

int Subtitle::endSystem() {
  if (s_instance)
    for (Subtitle_Theme& theme : s_instance->m_themes)
      for (Texture*& icon : theme.icons)
        if (icon != nullptr) {
          // All icon slots are tested, not just the first iconCount, so textures left by an
          // earlier, longer definition are released too. This has to happen before the object
          // goes, since the themes hold plain pointers.
          icon->release();
          icon = nullptr;
        }
  s_instance.reset();
  return 1;
}

Subtitle* Subtitle::instance() { return s_instance.get(); }

void Subtitle::loadConfig() {
  LuaConfig state("");
  // Points at a local state, so it is valid only during this call and is cleared again below.
  s_loading = &state;
  bool ran = false;
  {
    // The bindings must stay alive while the file runs and must end before the state they are
    // bound to; the inner scope ensures both.
    LuaBinding::Obj theme =
        LuaBinding::Bind(&state, "addTheme", &addTheme,
                         "addTheme(index, {red, green, blue}, fadeIn, fadeOut, flag, iconFormat, iconCount)");
    LuaBinding::Obj region =
        LuaBinding::Bind(&state, "addRegion", &addRegion, "addRegion(index, textElement, iconElement, altTextElement)");
    ran = state.LoadFile(kConfigFile);
  }
  s_loading = nullptr;
  // A failed load is only traced. Start-up still succeeds, with whatever themes and regions were
  // defined up to that point.
  if (!ran) dbTracefAux("Can't load subtitle config file!\n");
}

Subtitle_Region* Subtitle::GetRegion(int index) {
  return index >= 0 && index < kRegions ? &m_regions[static_cast<size_t>(index)] : nullptr;
}

Subtitle_Theme* Subtitle::GetTheme(int index) {
  return index >= 0 && index < kThemes ? &m_themes[static_cast<size_t>(index)] : nullptr;
}

// A handle of -1 means that no speech is held. The handle is dropped even without a sound view, so
// repeated calls do nothing.
void Subtitle::stopSpeech() {
  if (m_speechHandle == -1) return;
  if (UISoundView* sound = UISoundView::instance()) sound->SpeechStop(m_speechHandle);
  m_speechHandle = -1;
}

// An unknown region or theme ends the call before anything is played or recorded. Otherwise the
// new line replaces the cards already waiting in the region.
void Subtitle::add(int themeIndex, const char* speechFile, const char* locID, float duration, int regionIndex) {
  Subtitle_Region* region = GetRegion(regionIndex);
  Subtitle_Theme* theme = GetTheme(themeIndex);
  if (region == nullptr || theme == nullptr) return;
  std::array<wchar_t, kLocalizedCapacity> text{};
  Localizer::ConvertLocIDToLocalized(locID != nullptr ? locID : "", text.data(), kLocalizedCapacity);
  bool continuous = false;
  for (size_t i = 0; i < text.size() && text[i] != L'\0'; ++i)
    if (text[i] == L'#' || text[i] == L'\\') {
      // The first '#' or backslash ends the visible text, and a '+' right behind it makes the line
      // continuous: "Hold#+" shows "Hold", which stays on screen after its card has run out.
      continuous = i + 1 < text.size() && text[i + 1] == L'+';
      text[i] = L'\0';
      break;
    }
  region->icon = theme->icons[0];
  const bool universeSkip = universe != nullptr && universe->isSkipping();
  UISoundView* sound = UISoundView::instance();
  if (speechFile != nullptr && speechFile[0] != '\0' && !universeSkip && sound != nullptr) {
    // Only one speech handle is kept, so the earlier speech must stop before its handle is
    // overwritten.
    stopSpeech();
    m_speechHandle = sound->SpeechPlaySubtitled(speechFile);
    // If the speech does not start, the caller's duration stands. Very short lengths are raised
    // later by createSubtitleCards.
    if (m_speechHandle != -1) duration = sound->ChannelGetLength(m_speechHandle);
  } else {
    m_speechHandle = -1;
  }
  UI::NewUIScreen* recall = manager() != nullptr ? manager()->FindScreen(UI::SpeechRecall::NAME, false) : nullptr;
  // This comes before the skip test, so lines passed over while the universe is skipping still
  // reach the recall screen.
  if (auto* lines = dynamic_cast<UI::SpeechRecall*>(recall)) lines->AddString(text.data(), theme->icons[0]);
  if (universeSkip) return;
  // A localised text may be longer than the region holds: it is cut.
  const size_t length = std::min(std::wcslen(text.data()), Subtitle_Region::kTextCapacity - 1);
  // The card keeps only a pointer, and the local buffer ends with this call, so the text must move
  // into the region first. At most 2111 characters fit, plus the terminator.
  std::copy_n(text.data(), length, region->text.data());
  region->text[length] = L'\0';
  const wchar_t* texts[] = {region->text.data()};
  createSubtitleCards(regionIndex, themeIndex, 1, texts, 0, duration);
  // Set after the cards are made, because createSubtitleCards leaves these flags alone. This also
  // clears what addTimeCounter may have left: a region that cannot be skipped and has an updater.
  region->continuous = continuous;
  region->skippable = true;
  region->updater = nullptr;
}

// Stores the text pointers without copying, so the caller must keep the texts alive as long as the
// cards. A count of 0 or less leaves the present cards in place.
void Subtitle::createSubtitleCards(int regionIndex, int themeIndex, int count, const wchar_t* const* texts,
                                   int iconIndex, float duration) {
  Subtitle_Region* region = GetRegion(regionIndex);
  Subtitle_Theme* theme = GetTheme(themeIndex);
  if (region == nullptr || theme == nullptr || count <= 0) return;
  // The minimum applies to the whole set and not to each card: with the default of 1.2, three
  // cards sharing 0.6 seconds get 1.2 in total, or 0.4 each.
  duration = std::max(duration, subtitleTwkTitleShortest);
  region->cards.clear();
  for (int i = 0; i < count; ++i) {
    Subtitle_Card card;
    card.duration = duration / static_cast<float>(count);
    card.fadeIn = theme->fadeIn;
    card.fadeOut = theme->fadeOut;
    card.colour = theme->colour;
    card.text = texts[i];
    region->cards.push_back(card);
  }
  region->icon = iconIndex >= 0 && iconIndex < theme->iconCount ? theme->icons[static_cast<size_t>(iconIndex)] : nullptr;
}

UI::NewUIScreen* Subtitle::screenUI() {
  // Looked up each time: a screen unloaded without its shut-down call leaves nothing dangling.
  UI::NewUIScreen* found = manager() != nullptr ? manager()->FindScreen(UI::SubtitleScreenView::NAME, false) : nullptr;
  auto* view = dynamic_cast<UI::SubtitleScreenView*>(found);
  if (view == nullptr) found = nullptr;
  // The callback is set only when the screen differs from the last one seen. It is a plain
  // function pointer and cannot capture, so it goes through s_instance, which may already be gone
  // when the screen shuts down.
  if (found != nullptr && found != m_screen)
    view->SetShutdownCallback([] {
      if (s_instance) s_instance->m_screen = nullptr;
    });
  m_screen = found;
  return m_screen;
}

// The view is a separate base class, so a sideways dynamic cast is needed; a null screen passes
// through as null.
UI::SubtitleScreenView* Subtitle::screen() { return dynamic_cast<UI::SubtitleScreenView*>(screenUI()); }

void Subtitle::update() {
  const float seconds = m_timers.back()->GetDelta();
  UI::NewUIScreen* ui = screenUI();
  UI::SubtitleScreenView* view = screen();
  if (ui == nullptr) return;
  // An emptied screen is closed here, one update after its last element was hidden. If a region
  // still has a card to draw, the loop below opens it again.
  if (ui->m_active && view->IsEmpty()) manager()->DeactivateScreen(ui);
  const bool universeSkip = universe != nullptr && universe->isSkipping();
  for (int r = 0; r < kRegions; ++r) {
    Subtitle_Region& region = m_regions[static_cast<size_t>(r)];
    if (!region.active || region.cards.empty()) continue;
    // A region that cannot be skipped is drawn even during a skip; the others are drawn only when
    // no skip is under way.
    if (!region.skippable || !(universeSkip || m_skipRequested)) {
      if (!ui->m_active) {
        manager()->ActivateScreen(ui, UI::ePopup);
        manager()->Flush();
        ui->m_rootElement->SetEnabled(false);
      }
      // Must run before draw: the card points at the region's buffer, so the new text then shows
      // in this same frame.
      if (region.updater != nullptr) region.updater->Update(region);
      draw(r, seconds);
    } else {
      // A skip removes one card per region and update. A single request therefore moves a queue of
      // three on to its second card, while a skipping universe drops another card each frame.
      region.cards.pop_front();
      region.Hide(view);
      stopSpeech();
    }
  }
  if (universeSkip) {
    // Continuous text can still be on screen after its last card has gone, where the loop above no
    // longer reaches it, so it is hidden separately.
    for (Subtitle_Region& region : m_regions)
      if (region.skippable && region.continuous) {
        region.Hide(view);
        region.continuous = false;
      }
    manager()->DeactivateScreen(kInputScreen);
  }
  // A request is good for one full update. Without a subtitle screen the function returns earlier,
  // and the request stays pending.
  m_skipRequested = false;
}

void Subtitle::draw(int regionIndex, float seconds) {
  Subtitle_Region* region = GetRegion(regionIndex);
  if (region == nullptr || region->cards.empty()) return;
  UI::SubtitleScreenView* view = screen();
  Subtitle_Card& card = region->cards.front();
  card.elapsed += seconds;
  if (region->continuous && manager() != nullptr && !manager()->IsActive(kInputScreen))
    manager()->ActivateScreen(kInputScreen, UI::ePopup);
  // The call must end after the pop, because card refers to the removed entry. Time beyond the end
  // is not carried over: a 2.0 second card reaching 2.02 goes, and the next starts from 0 on the
  // following draw. A continuous region keeps its last text on screen.
  if (card.elapsed > card.duration) {
    region->cards.pop_front();
    if (region->cards.empty() && !region->continuous) region->Hide(view);
    return;
  }
  float opacity = 1.0f;
  if (card.fadeIn != 0.0f) {
    // With a fade-in of 0.5 seconds, 0.2 seconds elapsed give an opacity of 0.4. Once full opacity
    // is reached, fadeIn becomes 0 and the step is passed over from then on.
    opacity = card.elapsed / card.fadeIn;
    if (opacity >= 1.0f) {
      card.fadeIn = 0.0f;
      opacity = 1.0f;
    }
  }
  // Continuous text does not fade out, as it has to remain visible. For the rest this value
  // replaces the fade-in where both overlap: duration 3.0, fade-out 0.5 and elapsed 2.8 give 0.4.
  if (!region->continuous && card.fadeOut != 0.0f && card.elapsed >= card.duration - card.fadeOut) {
    opacity = (card.duration - card.elapsed) / card.fadeOut;
    if (opacity <= 0.0f) {
      card.fadeOut = 0.0f;
      opacity = 0.0f;
    }
  }
  vector4 colour = card.colour;
  colour.w = opacity * region->textAlphaFactor;
  // Tested only after the timing, so a direct call without a screen still ages and expires the
  // card.
  if (view == nullptr) return;
  const std::string& element =
      m_mode == SubtitleNarrow && !region->altTextElement.empty() ? region->altTextElement : region->textElement;
  // Expired cards have returned above, so the progress does not pass 1. For the time counter, with
  // its huge duration, it stays practically 0.
  if (!element.empty()) view->SetText(element.c_str(), card.text, colour, card.elapsed / card.duration);
  if (region->icon != nullptr && !region->iconElement.empty()) view->SetIcon(region->iconElement.c_str(), region->icon);
}

// The answer depends on the region alone. An unknown region counts as done, so a waiting caller is
// not held up. A continuous region is done only when it has no cards and none of its elements is
// visible.
bool Subtitle::isdone(int, int regionIndex) {
  Subtitle_Region* region = GetRegion(regionIndex);
  if (region == nullptr) return true;
  if (!region->cards.empty()) return false;
  if (!region->continuous) return true;
  UI::SubtitleScreenView* view = screen();
  if (view == nullptr) return true;
  const auto shown = [&](const std::string& name, bool icon) {
    return !name.empty() && (icon ? view->IsIconVisible(name.c_str()) : view->IsTextVisible(name.c_str()));
  };
  return !shown(region->textElement, false) && !shown(region->iconElement, true) &&
         !shown(region->altTextElement, false);
}

// Speech and screen stop at once, but the cards are removed by the next update, which reads the
// flag. Cards that remain after that open the screen again.
void Subtitle::skip() {
  m_skipRequested = true;
  stopSpeech();
  UI::NewUIScreen* ui = screenUI();
  if (ui != nullptr && ui->m_active) manager()->DeactivateScreen(ui);
}

// Regions that cannot be skipped are left alone. A card still running is kept, and from now on it
// fades out and hides like an ordinary one.
void Subtitle::ResetContinuous() {
  UI::SubtitleScreenView* view = screen();
  for (Subtitle_Region& region : m_regions) {
    if (!region.skippable) continue;
    if (region.continuous) region.Hide(view);
    region.continuous = false;
  }
  if (manager() != nullptr) manager()->DeactivateScreen(kInputScreen);
}

// Region flags and any playing speech stay as they are.
void Subtitle::reset() {
  UI::SubtitleScreenView* view = screen();
  for (Subtitle_Region& region : m_regions) {
    region.cards.clear();
    region.Hide(view);
  }
}

// The updater is not owned: it must live until endTimeCounter or until another subtitle takes the
// region over.
void Subtitle::addTimeCounter(Subtitle_Region::Updater* updater) {
  Subtitle_Region& region = m_regions[SubtitleRegionCounter];
  std::wcscpy(region.text.data(), L"0.0");
  const wchar_t* texts[] = {region.text.data()};
  region.cards.clear();
  Subtitle_Card card;
  // This duration is never exceeded, and subtracting a fade-out of ordinary length does not change
  // it at float precision. The counter therefore neither expires nor fades out, and stays until it
  // is removed.
  card.duration = std::numeric_limits<float>::max();
  const Subtitle_Theme& theme = m_themes[13];
  card.fadeIn = theme.fadeIn;
  card.fadeOut = theme.fadeOut;
  card.colour = theme.colour;
  card.text = texts[0];
  region.cards.push_back(card);
  region.icon = nullptr;
  region.continuous = false;
  region.skippable = false;
  region.updater = updater;
}

void Subtitle::endTimeCounter() {
  Subtitle_Region& region = m_regions[SubtitleRegionCounter];
  region.cards.clear();
  region.Hide(screen());
  region.updater = nullptr;
}

// Hides only the element the new mode no longer uses; the next draw fills the other one. Regions
// without an alternative text are left alone, because draw uses their main text in both modes.
void Subtitle::SetMode(SubtitleMode mode) {
  if (mode == m_mode) return;
  m_mode = mode;
  UI::SubtitleScreenView* view = screen();
  if (view == nullptr) return;
  for (Subtitle_Region& region : m_regions) {
    if (mode == SubtitleNarrow && !region.altTextElement.empty() && !region.textElement.empty())
      view->HideText(region.textElement.c_str());
    if (mode == SubtitleWide && !region.altTextElement.empty()) view->HideText(region.altTextElement.c_str());
  }
}

void Subtitle::TimerPush(TimerProxy* timer) {
  // Null is refused because update uses the top timer untested. The stack does not own what is
  // pushed, so the caller must pop a timer before destroying it.
  if (timer != nullptr) m_timers.push_back(timer);
}

void Subtitle::TimerPop() {
  if (m_timers.size() > 1) m_timers.pop_back();
}

bool Subtitle::registerTweaks() {
  const int real = gpSctState != nullptr ? gpSctState->Tag(ST_REAL32) : 0;
  sctRegisterGlobal("subtitleTwkTitleShortest", &subtitleTwkTitleShortest, real, 0, "real32",
                    "Minimum duration of a subtitle event");
  sctRegisterGlobal("subtitleTwkScrollDwellStart", &subtitleTwkScrollDwellStart, real, 0, "real32",
                    "Time spent on the first card before scrolling");
  sctRegisterGlobal("subtitleTwkScrollDwellEnd", &subtitleTwkScrollDwellEnd, real, 0, "real32",
                    "Time spent on the last card after scrolling");
  sctRegisterGlobal("subtitleTwkScrollShortest", &subtitleTwkScrollShortest, real, 0, "real32",
                    "Minimum scroll duration");
  return true;
}

void Subtitle::install() {
  AppSystemInstall<bool()>(CallName::Subtitle_startSystem, [] { return startSystem() != 0; });
  AppSystemInstall<bool()>(CallName::Subtitle_endSystem, [] { return endSystem() != 0; });
}

// Only hands over the function; the tunables are registered when the script side calls it.
void Subtitle::fillUpCalls(LuaUpCalls& lua) { lua.registerSubtitleTweaks = &Subtitle::registerTweaks; }
