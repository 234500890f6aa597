// The entry's state that the application and the renderer read. It stands apart from the
// entry itself, so that a program which reads it without running the entry (a tool, a test)
// does not link the launcher, the display's video and the movie library the entry calls.
#include "platform/entry.h"

TKPath gAppPath;

bool g_fullscreen = true;
bool g_gameranger = false;
bool g_gamerangerHosting = false;
bool g_gamerangerJoining = false;
const char* g_gamerangerIP = nullptr;
bool g_gamerenderFailed = false;
bool g_sounderror = false;
