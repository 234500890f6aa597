/*
 * Posts SDL's quit event for a shutdown request and reads file times; the URL and program name
 * calls return false and 0.
 */
#include <SDL.h>
#include <sys/stat.h>

#include "base/tkstring.h"
#include "platform/platimpl.h"

void platPostQuitEvent() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

void SysUtilImpl::shutdownMessagePost(uint32_t) { platPostQuitEvent(); }

uint32_t SysUtilImpl::getFileTimeStamp(const char* path) {
  char host[2048];
  // 0 means no time: the path has no host form or stat failed.
  if (!tkHostPath(path, host, sizeof host)) return 0;
  struct stat status;
  if (stat(host, &status) != 0) return 0;
  return static_cast<uint32_t>(status.st_mtime);
}

bool SysUtilImpl::internetCrackURL(const char*, char*, char*) { return false; }
unsigned long SysUtilImpl::getExeFilename(char*, unsigned long) { return 0; }
