/*
 * Replaces the interface calls with functions that write what was asked into one shared log. Each
 * line goes through record, which traces it and appends it, so the log keeps the order of the
 * calls. FrontEndInstallStandIns has to run before the front end starts, or its first requests are
 * not recorded.
 */
#include "app/frontendstandin.h"

#include "app/appcalls.h"
#include "app/playerprofileman.h"
#include "core/debug.h"

namespace {

std::vector<std::string> s_log;

void record(std::string line) {
  // Traced before the move, which leaves line without its text.
  dbTracef("FE -- %s", line.c_str());
  s_log.push_back(std::move(line));
}

std::string text(const char* value) { return value ? value : "(none)"; }

// The messages of the stand-ins are ASCII; anything else shows as "?".
std::string narrow(const wchar_t* value) {
  std::string out;
  // A null text reads as empty. Line feeds are kept, but other control characters such as tabs
  // become "?" too.
  for (const wchar_t* p = value ? value : L""; *p; ++p) out += (*p >= 32 && *p < 127) || *p == L'\n' ? static_cast<char>(*p) : '?';
  return out;
}

}  // namespace

void FrontEndInstallStandIns() {
  AppCall::ScreenMapLoad.install([](const ScreenMap& map) { record("load map of " + std::to_string(map.size()) + " screens"); });
  AppCall::ScreenMapUnload.install([](const ScreenMap& map) { record("unload map of " + std::to_string(map.size()) + " screens"); });
  AppCall::ScreenMapActivate.install([](const ScreenMap& map) {
    for (const ScreenMapEntry& entry : map) {
      // Logs only the entries flagged as activated, in the same form as a direct activation.
      if (entry.activated) record("activate " + entry.name);
    }
  });
  AppCall::ScreenUnloadAll.install([] { record("unload all"); });
  AppCall::ScreenPopAll.install([] { record("pop all"); });
  // Flushes leave no line, so they do not show up in the record.
  AppCall::ScreenFlush.install([] {});
  AppCall::ScreenActivate.install([](const char* name) { record("activate " + text(name)); });
  AppCall::ScreenSetReturn.install(
      [](const char* screen, const char* back) { record("return " + text(screen) + " -> " + text(back)); });
  AppCall::StatsSetLastGameType.install([](int type) { record("stats last game type " + std::to_string(type)); });
  AppCall::NewProfileEnableCancel.install([](bool on) { record(std::string("NewProfile cancel ") + (on ? "on" : "off")); });
  AppCall::ErrorMessageShow.install([](const wchar_t* message, int style, const char* id) {
    record("error " + std::to_string(style) + " " + text(id) + ": " + narrow(message));
  });
  AppCall::ErrorMessageDisconnectSlots.install([] {});
  AppCall::AnimaticStart.install([](const char* file, int, bool, bool, bool, AnimaticDoneFunc done) {
    record("animatic " + text(file));
    // Runs inside the start call itself. At application start the log therefore gets "front-end
    // music" right after the animatic's line, before AnimaticStart returns.
    if (done) done();
  });
  AppCall::MusicStartFE.install([] { record("front-end music"); });
  AppCall::LoadingScreenShow.install([](const char* level) { record("loading screen " + text(level)); });
  AppCall::LoadingScreenShowWithTitle.install([](const char* level, const wchar_t* title, const wchar_t* subtitle) {
    record("loading screen " + text(level) + " '" + narrow(title) + "' '" + narrow(subtitle) + "'");
  });
  // The profile screens' choice: the first profile found.
  AppCall::SetFirstProfileCurrent.install([] {
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    // With no profiles the current one stays as it is.
    if (profiles && profiles->ProfileGetCount() > 0) profiles->SetCurrentProfile(profiles->ProfileGetAt(0));
  });
}

// Returns the live log, so a held reference sees later lines and the clearing below.
const std::vector<std::string>& FrontEndStandInLog() { return s_log; }
void FrontEndStandInClear() { s_log.clear(); }
