#pragma once
// The application spine's calls into parts not built yet: the rules profiler, which times the
// timed rules of the script states. An unfilled slot answers nothing and the rule runs are not
// timed (the callers test filled() first, so an unfilled profiler costs no clock reads and
// writes no trace). Main thread only.

#include "core/upcall.h"

struct AppUpCalls {
  /// A run of one rule list begins.
  UpCall<void()> rulesProfilerPreUpdate{"AppUpCalls.rulesProfilerPreUpdate"};
  /// The rule of that name took milliseconds of real time.
  UpCall<void(const char* rule, float milliseconds)> rulesProfilerUpdate{"AppUpCalls.rulesProfilerUpdate"};
  /// The run ended after milliseconds of real time in its rules.
  UpCall<void(float milliseconds)> rulesProfilerPostUpdate{"AppUpCalls.rulesProfilerPostUpdate"};
};
void setAppUpCalls(const AppUpCalls& calls);
const AppUpCalls& appUpCalls();
