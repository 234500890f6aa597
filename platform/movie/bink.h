#pragma once
// The run-time binding of the movie library. The entry binds it once at start-up and unbinds
// it at the end; in between, movies call the library through the six calls below. Binding
// loads the FFmpeg libraries, and fails when they cannot be loaded or are not the major
// versions the library was built for. Main thread binds and unbinds; the calls may come from a movie's decoder thread.

#include <cstddef>
#include <cstdint>

#include "platform/movie/movielib.h"

/// Binds the movie library: true when it is usable; false (nothing bound) otherwise.
bool BinkCFM_Init();
/// Forgets the library's calls; calling one afterwards is a fatal error. Safe when not bound.
void BinkCFM_DeInit();

/// Test seam: where BinkCFM_Init reads the loaded libraries' versions (null: the libraries).
void BinkSetRunningVersionsForTests(movielib::Versions (*source)());

// The library's calls, forwarded unchanged (movielib.h says what each does). Each is a fatal
// error while the library is not bound.

/// Opens the movie at the host path; null on failure.
HBINK BinkMacOpen(const char* path, uint32_t flags);
/// Opens the movie held in size bytes at data, which must outlive it; null on failure.
HBINK BinkOpenMemory(const void* data, std::size_t size, uint32_t flags);
/// Nonzero while the current frame is not yet due.
int32_t BinkWait(HBINK movie);
/// Decodes the current frame.
int32_t BinkDoFrame(HBINK movie);
/// Copies the picture as 32-bit pixels; 0 on success.
int32_t BinkCopyToBuffer(HBINK movie, void* dest, int32_t pitch, uint32_t destHeight, uint32_t x, uint32_t y,
                         uint32_t flags);
/// Moves to the next frame.
void BinkNextFrame(HBINK movie);
/// Closes the movie.
void BinkClose(HBINK movie);
