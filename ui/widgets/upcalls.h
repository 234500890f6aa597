#pragma once
// The widgets' calls into in-game screens and systems built above them: the events screen
// ("EventsScreen") and the subtitle screen, whose root stays enabled when scripts disable the
// interface, and the in-game cinematics that a movie starts near its end. An unfilled slot answers nothing or null and traces once (core/upcall.h); each
// screen fills its slots when it is built. Main thread only.

#include "core/upcall.h"

struct WidgetsUpCalls {
  /// Removes the events screen's entries.
  UpCall<void()> clearEventScreen{"WidgetsUpCalls.clearEventScreen"};
  /// Adds an entry with text and no position to the events screen.
  UpCall<void(const char* text)> addToEventScreen{"WidgetsUpCalls.addToEventScreen"};
  /// The name of the subtitle screen, or null.
  UpCall<const char*()> subtitleScreenName{"WidgetsUpCalls.subtitleScreenName", nullptr};
  /// The in-game cinematic id is the one playing; unfilled: none is.
  UpCall<bool(unsigned long id)> nisPlaying{"WidgetsUpCalls.nisPlaying", false};
  /// Starts the in-game cinematic id.
  UpCall<void(unsigned long id)> nisPlay{"WidgetsUpCalls.nisPlay"};
};
void setWidgetsUpCalls(const WidgetsUpCalls& calls);
const WidgetsUpCalls& widgetsUpCalls();
