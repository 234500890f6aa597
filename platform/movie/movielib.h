#pragma once
// The movie library: plays any movie that FFmpeg's libavformat and libavcodec read, one
// picture at a time, converted to 32-bit pixels (bytes blue, green, red, alpha) with
// libswscale. The FFmpeg libraries are loaded at run time, the first time a movie opens or
// their versions are read, and stay loaded; a program that plays none never loads them. The program reaches it only through the run-time binding (platform/movie/bink.h);
// the fuzz target calls it directly.
//
// A movie is read only through the library's own reader over a file or a memory block: names
// inside a movie file never make it open anything else. Damaged or truncated movies fail to
// open (null) or stop yielding pictures; nothing here crashes on them or reports them.
//
// One movie is used by one thread at a time (the player serialises its calls).

#include <cstddef>
#include <cstdint>

struct MovieDecoder;

/// The movie record; the program reads these fields, the library alone writes them.
struct BINK {
  uint32_t Width;         ///< picture width in pixels
  uint32_t Height;        ///< picture height in pixels
  uint32_t Frames;        ///< number of frames, at least 1
  uint32_t FrameNum;      ///< the current frame, 1 to Frames
  uint32_t FrameRate;     ///< frames per second is FrameRate / FrameRateDiv
  uint32_t FrameRateDiv;
  MovieDecoder* decoder;  ///< the library's own state
};
using HBINK = BINK*;

/// Copy flags: 32-bit pixels, and the whole picture rather than its changed parts.
inline constexpr uint32_t BINKSURFACE32 = 0x00000004;
inline constexpr uint32_t BINKSURFACEMASK = 0x0000000F;
inline constexpr uint32_t BINKCOPYALL = 0x80000000;

namespace movielib {

/// Versions of the four FFmpeg libraries (each as libavutil's AV_VERSION_INT packs them).
struct Versions {
  unsigned avformat;
  unsigned avcodec;
  unsigned swscale;
  unsigned avutil;
};
/// The versions the library was built against.
Versions BuiltVersions();
/// The versions of the libraries loaded in the process (loading them); all 0 when they cannot
/// be loaded.
Versions RunningVersions();
/// Whether the loaded libraries have the major versions the library was built against.
bool VersionsMatch(const Versions& built, const Versions& running);

/// Opens the movie file at path (a host path with slashes). Null when the libraries cannot be
/// loaded, the file is missing or is not a movie with a readable video stream of at most MAX_SIDE pixels a side.
HBINK OpenFile(const char* path, uint32_t flags);
/// As OpenFile over size bytes at data, which must stay unchanged until Close.
HBINK OpenMemory(const void* data, std::size_t size, uint32_t flags);
/// Nonzero while the current frame is not yet due. The movie's clock (the platform's
/// microsecond counter) starts at the first call, when frame 1 is due.
int Wait(HBINK movie);
/// Decodes the current frame into the movie's picture; a second call for the same frame does
/// nothing. When the stream ends early the picture stays the last one decoded. Returns 0.
int DoFrame(HBINK movie);
/// Copies the picture to dest at (x, y) with rows pitch bytes apart, clipped to destHeight rows
/// and pitch bytes a row. 0 on success; 1 for a null destination or flags other than
/// BINKSURFACE32 (optionally with BINKCOPYALL).
int CopyToBuffer(HBINK movie, void* dest, int32_t pitch, uint32_t destHeight, uint32_t x, uint32_t y,
                 uint32_t flags);
/// Moves to the next frame; on the last frame nothing changes.
void NextFrame(HBINK movie);
/// Closes the movie and frees everything it holds; null does nothing.
void Close(HBINK movie);

/// Largest accepted picture side, in pixels.
inline constexpr uint32_t MAX_SIDE = 4096;

}  // namespace movielib
