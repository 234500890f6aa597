#pragma once
// The interface script library's calls into in-game screens built above it: the events screen
// ("EventsScreen") and the subtitle screen, whose root stays enabled when scripts disable the
// interface. An unfilled slot answers nothing or null and traces once (core/upcall.h); each
// screen fills its slots when it is built. Main thread only.

#include "core/upcall.h"

struct WidgetsUpCalls {
  /// Removes the events screen's entries.
  UpCall<void()> clearEventScreen{"WidgetsUpCalls.clearEventScreen"};
  /// Adds an entry with text and no position to the events screen.
  UpCall<void(const char* text)> addToEventScreen{"WidgetsUpCalls.addToEventScreen"};
  /// The name of the subtitle screen, or null.
  UpCall<const char*()> subtitleScreenName{"WidgetsUpCalls.subtitleScreenName", nullptr};
};
void setWidgetsUpCalls(const WidgetsUpCalls& calls);
const WidgetsUpCalls& widgetsUpCalls();
