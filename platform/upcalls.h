#pragma once
// The platform layer's calls into higher layers and into parts not built yet: the application
// object the program entry runs, the sound library's binding and the game renderer's window
// size. An unfilled slot answers its neutral value and traces once (core/upcall.h): no
// application (which the entry reports as fatal), OpenAL bound, no size stored. The
// program's composition root fills what exists. Main thread only.

#include "core/upcall.h"

class AppInterface;

struct PlatformUpCalls {
  /// The application object the entry hands the run to; unfilled: none.
  UpCall<AppInterface*()> appInstance{"PlatformUpCalls.appInstance", nullptr};
  /// Binds OpenAL at run time, showing its own alert when it cannot; false then. Unfilled:
  /// bound.
  UpCall<bool()> bindOpenAL{"PlatformUpCalls.bindOpenAL", true};
  UpCall<void()> unbindOpenAL{"PlatformUpCalls.unbindOpenAL"};
  /// The game renderer's window size, in pixels, as the launcher chose it.
  UpCall<void(unsigned width)> setRenderWidth{"PlatformUpCalls.setRenderWidth"};
  UpCall<void(unsigned height)> setRenderHeight{"PlatformUpCalls.setRenderHeight"};
};
void setPlatformUpCalls(const PlatformUpCalls& calls);
const PlatformUpCalls& platformUpCalls();
