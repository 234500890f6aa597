/*
 * Plays a movie on two threads: a decoder thread advances frames by the clock, and the caller's
 * thread copies the current picture out. The two share the movie handle and its picture, and both
 * decoding and copying happen inside the decoder's critical section. Play needs an open movie, and
 * GetFrame needs a started decoder; Close undoes both in the reverse order. The factory at the end
 * hands out opened movies or null.
 */
#include "platform/movie/video.h"

#include <chrono>
#include <string>
#include <thread>

#include "base/tkstring.h"
#include "platform/movie/bink.h"

namespace {

constexpr uint32_t COPY_FLAGS = BINKCOPYALL | BINKSURFACE32;

void sleepOneMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace

TKVideoThread::TKVideoThread(void* buffer, HBINK* movie) : TKThread(0), m_buffer(buffer), m_movie(movie) {}

// Joins while this class's members still exist, as Main uses m_section until it returns.
TKVideoThread::~TKVideoThread() { StopAndJoin(); }

int TKVideoThread::Main() {
  while (!Terminated()) {
    m_section.Enter(TK_TIMEOUT_FOREVER);
    HBINK movie = *m_movie;
    // Waiting holds the section, so a frame copy never sees a half-decoded frame. A stop
    // request ends the wait, so that closing never waits for the next frame to fall due.
    while (BinkWait(movie)) {
      if (Terminated()) {
        m_section.Leave();
        return 0;
      }
      sleepOneMillisecond();
    }
    BinkDoFrame(movie);
    // On the last frame the number stays put, so later rounds decode nothing new and the picture
    // is held until a stop.
    if (movie->FrameNum != movie->Frames) BinkNextFrame(movie);
    m_section.Leave();
    // Sleeping outside the section gives GetFrame a chance to enter between rounds.
    sleepOneMillisecond();
  }
  return 0;
}

DivXVideo::~DivXVideo() { Close(); }

int DivXVideo::Open(const char* name, void* buffer, int size) {
  if (!name) return 1;
  std::string path = name;
  convertPathSeparator(path.data(), '/', '\\');
  m_movie = BinkMacOpen(path.c_str(), 0);
  return m_movie ? 0 : 1;
}

int DivXVideo::Play(void* frameBuffer) {
  if (!m_movie) return 1;
  m_frameBuffer = frameBuffer;
  // The thread keeps the address of m_movie, so this object must outlive it; Close ends the thread
  // before clearing the handle.
  auto decoder = std::make_unique<TKVideoThread>(frameBuffer, &m_movie);
  // A decoder that never started would never end: keep none, so Close has nothing to wait for.
  if (decoder->Run() != TK_STATUS_OK) return 1;
  m_decoder = std::move(decoder);
  return 0;
}

int DivXVideo::GetFrame(int ignored, int* frameNumber) {
  if (!m_decoder) return 1;
  TKCriticalSection& section = m_decoder->Section();
  // Can block while the decoder waits for its next frame to fall due, since that wait holds the
  // section.
  section.Enter(TK_TIMEOUT_FOREVER);
  BinkCopyToBuffer(m_movie, m_frameBuffer, static_cast<int32_t>(m_movie->Width * 4), m_movie->Height, 0, 0,
                   COPY_FLAGS);
  if (frameNumber) *frameNumber = static_cast<int>(m_movie->FrameNum);
  section.Leave();
  return 0;
}

int DivXVideo::Stop() { return 0; }

int DivXVideo::Close() {
  // The thread uses the movie, so it has to end before BinkClose frees it. The cleared members let
  // a repeated call do nothing, as when the destructor follows an explicit Close.
  if (m_decoder) {
    m_decoder->CleanTerminate();
    m_decoder->WaitForTermination(TK_TIMEOUT_FOREVER);
    m_decoder.reset();
  }
  if (m_movie) {
    BinkClose(m_movie);
    m_movie = nullptr;
  }
  m_frameBuffer = nullptr;
  return 0;
}

int DivXVideo::GetFrameSize(int* width, int* height) {
  if (!m_movie) return 1;
  if (width) *width = static_cast<int>(m_movie->Width);
  if (height) *height = static_cast<int>(m_movie->Height);
  return 0;
}

int DivXVideo::GetFPS(double* fps) {
  if (!m_movie) return 1;
  // The divisor is above zero, as opening refuses other rates; 30000 / 1001 gives about 29.97.
  if (fps) *fps = static_cast<double>(m_movie->FrameRate) / static_cast<double>(m_movie->FrameRateDiv);
  return 0;
}

int DivXVideo::GetNumFrames(int* frames) {
  if (!m_movie) return 1;
  if (frames) *frames = static_cast<int>(m_movie->Frames);
  return 0;
}

std::unique_ptr<VideoInterface> VideoInterface::s_instance;

std::unique_ptr<DivXVideo> VideoInterface::CreateVideo(const char* name, void* buffer, int size) { return nullptr; }
bool VideoInterface::Initialize() { return false; }
bool VideoInterface::DeInitialize() { return false; }

bool VideoInterface::InitInterface() {
  if (s_instance) return true;
  s_instance = std::make_unique<DivXVideoInterface>();
  return s_instance->Initialize();
}

VideoInterface* VideoInterface::GetInstance() { return s_instance.get(); }

bool VideoInterface::ExitInterface() {
  if (!s_instance) return true;
  const bool result = s_instance->DeInitialize();
  s_instance.reset();
  return result;
}

std::unique_ptr<VideoInterface> VideoInterface::SetInstanceForTests(std::unique_ptr<VideoInterface> factory) {
  // After the swap the parameter holds the old factory.
  std::swap(s_instance, factory);
  return factory;
}

std::unique_ptr<DivXVideo> DivXVideoInterface::CreateVideo(const char* name, void* buffer, int size) {
  auto movie = std::make_unique<DivXVideo>();
  if (movie->Open(name, buffer, size) != 0) return nullptr;
  return movie;
}

bool DivXVideoInterface::Initialize() { return true; }
bool DivXVideoInterface::DeInitialize() { return true; }
