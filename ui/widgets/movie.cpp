/*
 * Plays a video file as an interface element, with an optional separate sound track. Play opens
 * the video and track and creates the buffers and texture; OnUpdate then asks the decoder which
 * frame is due, uploads it, and calls end() when the movie is over or has been skipped; Draw2
 * draws the clipped, faded picture. The clock is the sound track's position when there is one,
 * otherwise the shared movieTimer. The decoder works on buffers owned by the movie, so the video
 * is closed before they are replaced.
 */
#include "ui/widgets/movie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/cmdline.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "game/view/gamerender.h"
#include "lua/luaconfig.h"
#include "platform/movie/video.h"
#include "render/rgltypes.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "ui/render/renderuiprim.h"
#include "ui/render/soundview.h"
#include "ui/widgets/upcalls.h"

namespace UI {

// One timer for all movies: each successful Play restarts it, also for another movie without sound
// that is still running.
Timer movieTimer(Timer::eMicroseconds);
// Set by Play when "noMovies" is given and not cleared here; OnUpdate and Draw2 then do nothing.
bool moviesDisabled = false;

namespace {

constexpr float kTrackFade = 0.3f;

// 640 gives 1024, 512 stays 512, and anything up to 1 gives 1.
int powerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// Answers -1 without a sound view; callers clamp it or test for a negative value.
float trackPosition(long handle) {
  UISoundView* sound = UISoundView::instance();
  return sound != nullptr ? sound->ChannelGetPosition(handle) : -1.0f;
}

}  // namespace

Movie::Movie(LuaConfig& state) : InterfaceElement(nullptr, nullptr) { Load(state); }

// Shares the texture but does not take over the video, the buffers or the sound handle.
Movie::Movie(const Movie& other)
    : InterfaceElement(other),
      m_texture(other.m_texture),
      m_uvBottom(other.m_uvBottom),
      m_uvTop(other.m_uvTop),
      m_uvLeft(other.m_uvLeft),
      m_uvRight(other.m_uvRight),
      m_elapsed(other.m_elapsed),
      m_skipping(other.m_skipping),
      m_callback(other.m_callback) {
  // The copy's own reference, given back by releaseTexture.
  if (m_texture != nullptr) m_texture->reference();
}

Movie::~Movie() {
  closeVideo();
  m_video.reset();
  releaseTexture();
  if (m_soundHandle != -1) stopTrack();
}

InterfaceElement* Movie::clone() const { return new Movie(*this); }

void Movie::Load(LuaConfig& state) {
  InterfaceElement::Load(state);
  char name[1024];
  m_filenameV = state.GetString("filenameV", name, sizeof name) ? name : "";
  m_filenameA = state.GetString("filenameA", name, sizeof name) ? name : "";
  state.GetFloat("fadeOutStart", m_fadeOutStart);
  state.GetFloat("fadeOutEnd", m_fadeOutEnd);
  state.GetFloat("abortFadeOutLength", m_abortFadeOutLength);
  bool fixed = true;
  // Only an explicit false keeps the configured width; a missing key applies the correction.
  if (state.GetBool("fixedAspectRatio", fixed) && !fixed) return;
  const float W = static_cast<float>(gameRendererGetWidth()), H = static_cast<float>(gameRendererGetHeight());
  if (W <= 0.0f) return;
  // Narrows the width to keep 4:3 proportions on a wider display. At 1920 x 1080, k is 1440 / 1920
  // = 0.75: a movie 800 wide at x 0 becomes 600 wide, and keeping its centre at 400 moves it to x
  // 100.
  const float k = H * 800.0f / 600.0f / W;
  const int width = static_cast<int>(k * static_cast<float>(m_size.width));
  const int centre = static_cast<int>(static_cast<float>(m_position.x) + static_cast<float>(m_size.width) * 0.5f);
  Resize(width, m_size.height);
  Move(static_cast<int>(static_cast<float>(centre) - static_cast<float>(width) * 0.5f), m_position.y);
}

void Movie::Play(unsigned long nisID) {
  if (CmdLine::Exist("noMovies")) {
    moviesDisabled = true;
    // A flow that waits for the end would wait for ever.
    if (m_callback != nullptr) m_callback();
    return;
  }
  closeVideo();
  m_video.reset();
  // stopTrack is not used, as it would switch the ambient sound on just before it is switched off
  // below.
  if (m_soundHandle != -1) {
    UISoundView* sound = UISoundView::instance();
    if (sound != nullptr) sound->StopPatch(m_soundHandle, kTrackFade);
    m_soundHandle = -1;
  }
  if (!VideoInterface::InitInterface()) return;

  char path[FILEPATH_SIZE];
  std::snprintf(path, sizeof path, "%s", m_filenameV.c_str());
  if (!FilePath::FileExists(path) || !FilePath::ConvertFromAlias(path, SM_Read)) {
    dbWarningfAux(0, "Unabled to find %s\n", path);
    return;
  }
  UISoundView* sound = UISoundView::instance();
  if (sound != nullptr) sound->EnableAmbientSound(false);
  m_useTimer = m_filenameA.empty();
  if (!m_useTimer) {
    const UISoundView::PatchID patch =
        sound != nullptr ? sound->LoadPatch(m_filenameA.c_str()) : UISoundView::kInvalidPatch;
    if (patch == UISoundView::kInvalidPatch) {
      dbTracefAux("Movie::Play : Unable to find sound file %s", m_filenameA.c_str());
      // Ambient sound would otherwise stay off for good.
      if (sound != nullptr) sound->EnableAmbientSound(true);
      return;
    }
    m_soundHandle = sound->MusicPlayMovieTrack(patch);
    // Only a warning: the handle stays -1, so the movie plays silently and GetElapsedTime falls
    // back to the timer.
    if (m_soundHandle == -1) dbWarningfAux(0, "Sound Manager could not create a handle to play %s", m_filenameA.c_str());
  }

  // The video keeps the sound buffer it is given: it is this play's own.
  m_soundBuffer.assign(kSoundBufferSize, 0);
  m_video = VideoInterface::GetInstance()->CreateVideo(path, m_soundBuffer.data(), kSoundBufferSize);
  int w = 0, h = 0;
  if (m_video == nullptr || m_video->GetFrameSize(&w, &h) != 0 || w <= 0 || h <= 0) {
    dbWarningfAux(0, "Movie::Play : %s is not a movie that can be played", path);
    m_video.reset();
    return;
  }
  m_frameBuffer.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  m_texels.assign(m_frameBuffer.size(), 0);

  // Gives back the texture of an earlier play before the pointer is overwritten.
  releaseTexture();
  // The texture has power-of-two sides and the frame fills only part of it. A 640 x 480 frame in
  // 1024 x 512 gives m_uvRight = 0.625 and m_uvTop = 0.9375.
  const int pw = powerOfTwoAtLeast(w), ph = powerOfTwoAtLeast(h);
  TextureRegistry* registry = TextureRegistry::instance();
  m_texture = registry->createBlank(registry->genTextureName().c_str(), texture2DTarget, true, "def");
  m_texture->bind();
  const std::vector<uint8_t> blank(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4, 0);
  m_texture->setTexture(rgba32, 0, pw, ph, 0, blank.data(), linearFilter, 0, clampToEdgeWrap);
  m_uvLeft = 0.0f;
  m_uvRight = 1.0f - static_cast<float>(pw - w) / static_cast<float>(pw);
  m_uvBottom = 0.0f;
  m_uvTop = 1.0f - static_cast<float>(ph - h) / static_cast<float>(ph);
  m_frameTimeout = 1000.0f;
  // The decoder is handed this address, so m_frameBuffer must not be resized while the video is
  // open.
  if (m_video->Play(m_frameBuffer.data()) != 0) {
    dbWarningfAux(0, "Movie::Play : the decoder of %s did not start", path);
    closeVideo();
    m_video.reset();
    return;
  }
  movieTimer.reset();
  movieTimer.start();
  SetEnabled(true);
  m_visible = true;
  m_nisID = static_cast<uint32_t>(nisID);
  m_fade = 1.0f;
}

// Unlike end(), it frees the video and texture, and neither calls the callback nor starts the NIS.
void Movie::Stop() {
  closeVideo();
  m_video.reset();
  SetEnabled(false);
  m_visible = false;
  releaseTexture();
  if (m_soundHandle != -1) stopTrack();
}

Movie::Callback Movie::SetCallback(Callback callback) {
  Callback previous = m_callback;
  m_callback = callback;
  return previous;
}

uint32_t Movie::GetElapsedTime() {
  // While skipping, the time stays at its last value.
  if (m_skipping) return m_elapsed;
  if (m_soundHandle == -1)
    m_elapsed = static_cast<uint32_t>(static_cast<int64_t>(movieTimer.getElapsedTimeReal()) / 1000);
  else
    m_elapsed = static_cast<uint32_t>(std::max(0.0f, std::trunc(1000.0f * trackPosition(m_soundHandle))));
  return m_elapsed;
}

void Movie::OnUpdate(unsigned long milliseconds) {
  if (moviesDisabled || !m_enabled) return;
  // Reached when Play failed or was not called. The callback lets a waiting flow go on; without
  // one the element hides itself.
  if (m_video == nullptr) {
    if (m_callback != nullptr) {
      m_callback();
    } else {
      dbWarningfAux(0, "Movie %s has no video and no end callback; hidden", m_name.c_str());
      SetEnabled(false);
      m_visible = false;
    }
    return;
  }
  int n = 0;
  m_video->GetNumFrames(&n);
  const uint32_t t = GetElapsedTime();
  // Stays at n while skipping, since the decoder is no longer asked for a frame.
  int c = n;
  if (!m_skipping) m_video->GetFrame(static_cast<int>(t), &c);
  if (m_skipping) {
    const float p = trackPosition(m_soundHandle);
    // Dims from the moment of the skip: start 10, length 2 and position 11 give half brightness,
    // 127. Without a track position it drops to 0 at once, which ends the movie.
    if (m_abortFadeOutLength > 0.0f && p >= 0.0f)
      m_brightness = static_cast<uint8_t>(255.0f * std::max(0.0f, 1.0f - (p - m_skipStart) / m_abortFadeOutLength));
    else
      m_brightness = 0;
  }
  // Brightness 0 ends the movie and a partly dimmed one goes on. At full brightness it needs a
  // frame other than n and no more than m_frameTimeout since the last upload.
  const auto goesOn = [&] {
    return m_brightness != 0 && (m_brightness != 255 || (m_timeSinceFrame <= m_frameTimeout && c != n));
  };
  if (static_cast<uint32_t>(c) != m_lastFrame && goesOn() && (t != 0 || n <= 30)) {
    m_lastFrame = static_cast<uint32_t>(c);
    int w = 0, h = 0;
    m_video->GetFrameSize(&w, &h);
    uploadFrame(w, h);
    m_timeSinceFrame = 0.0f;
    return;
  }
  m_timeSinceFrame += static_cast<float>(milliseconds);
  if (goesOn() && (t != 0 || n >= 30)) return;
  end();
}

void Movie::Draw2(const Vector_2i& position, const Rect_i& clip) {
  if (moviesDisabled || !m_visible) return;
  const Rect_i r{position.x, position.y, m_size.width, m_size.height};
  if (!m_enabled || m_texture == nullptr || !r.Collides(clip) || r.width == 0 || r.height == 0) return;
  const int vx = std::max(r.x, clip.x), vy = std::max(r.y, clip.y);
  const int vRight = std::min(r.x + r.width, clip.x + clip.width);
  const int vBottom = std::min(r.y + r.height, clip.y + clip.height);
  const float fw = static_cast<float>(r.width), fh = static_cast<float>(r.height);
  // Cuts the texture coordinates in step with the clipped edges. With 50 of 200 pixels hidden on
  // the left and m_uvRight 0.625, l is 0.15625.
  const float l = m_uvLeft + (m_uvRight - m_uvLeft) * static_cast<float>(vx - r.x) / fw;
  const float ri = m_uvRight - (m_uvRight - m_uvLeft) * static_cast<float>(r.x + r.width - vRight) / fw;
  const float t = m_uvTop - (m_uvTop - m_uvBottom) * static_cast<float>(vy - r.y) / fh;
  const float b = m_uvBottom + (m_uvTop - m_uvBottom) * static_cast<float>(r.y + r.height - vBottom) / fh;

  // The minimum stops the fade from rising again; Play sets it back to 1. ComputeFade can also
  // start the NIS, so drawing has that side effect.
  m_fade = std::min(m_fade, ComputeFade(static_cast<float>(GetElapsedTime()) / 1000.0f));

  UITexturedQuad quad;
  quad.color = {m_brightness, m_brightness, m_brightness, static_cast<uint8_t>(255.0f * m_fade)};
  quad.texture = m_texture;
  quad.SetRect(static_cast<float>(vx), static_cast<float>(vy), static_cast<float>(vRight), static_cast<float>(vBottom), l,
               t, ri, b);
  quad.z = 1.0f;
  quad.blackAndWhite = false;
  RenderUIPrim::RenderQuad(quad, false);
}

void Movie::OnKeyPressed(unsigned char key, const KeyModifier&) {
  // Space and escape.
  if (key != 32 && key != 27) return;
  m_skipping = true;
  // Later presses keep the first position, so the dimming does not start over.
  if (m_skipStart == 0.0f) m_skipStart = trackPosition(m_soundHandle);
  startNIS();
}

float Movie::ComputeFade(float s) {
  constexpr float kNone = std::numeric_limits<float>::max();
  if (m_fadeOutStart == kNone || m_fadeOutEnd == kNone) return 1.0f;
  // Starts the NIS one second before the fade and then forgets the id, so it is started once.
  if (m_nisID != kNoNIS && s >= m_fadeOutStart - 1.0f && !widgetsUpCalls().nisPlaying(m_nisID)) {
    widgetsUpCalls().nisPlay(m_nisID);
    m_nisID = kNoNIS;
  }
  if (s <= m_fadeOutStart) return 1.0f;
  // Equal limits are caught here, before they could divide by zero below. With limits 10 and 12,
  // second 11 gives 0.5.
  if (s > m_fadeOutEnd || m_fadeOutStart == m_fadeOutEnd) return 0.0f;
  return std::max(0.0f, 1.0f - (s - m_fadeOutStart) / (m_fadeOutEnd - m_fadeOutStart));
}

void Movie::uploadFrame(int width, int height) {
  if (m_texture == nullptr || width <= 0 || height <= 0 ||
      static_cast<size_t>(width) * static_cast<size_t>(height) * 4 > m_frameBuffer.size())
    return;
  // The decoder gives rows top first as blue, green, red, alpha; the texture's first row is its
  // bottom edge.
  const size_t pitch = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = m_frameBuffer.data() + static_cast<size_t>(y) * pitch;
    // Flips the rows: for height 480, row 0 goes to row 479.
    uint8_t* to = m_texels.data() + static_cast<size_t>(height - 1 - y) * pitch;
    for (size_t x = 0; x < pitch; x += 4) {
      to[x] = from[x + 2];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x];
      to[x + 3] = from[x + 3];
    }
  }
  m_texture->bind();
  // Replaces only the frame's area; the padding stays blank.
  m_texture->setSubData(rgba32, 0, 0, 0, 0, width, height, 0, m_texels.data());
}

// Callers check that the handle is not -1. It is cleared even without a sound view.
void Movie::stopTrack() {
  UISoundView* sound = UISoundView::instance();
  if (sound != nullptr) {
    sound->EnableAmbientSound(true);
    sound->StopPatch(m_soundHandle, kTrackFade);
  }
  m_soundHandle = -1;
}

// Leaves m_video set. After end() a later Play, Stop or destruction therefore stops and closes the
// same video again before dropping it.
void Movie::closeVideo() {
  if (m_video == nullptr) return;
  m_video->Stop();
  m_video->Close();
}

void Movie::releaseTexture() {
  if (m_texture == nullptr) return;
  m_texture->release();
  m_texture = nullptr;
}

// Keeps m_nisID, unlike ComputeFade; the check for a running NIS prevents a second start.
void Movie::startNIS() {
  if (m_nisID != kNoNIS && !widgetsUpCalls().nisPlaying(m_nisID)) widgetsUpCalls().nisPlay(m_nisID);
}

void Movie::end() {
  SetEnabled(false);
  m_visible = false;
  closeVideo();
  if (m_soundHandle != -1) stopTrack();
  startNIS();
  m_timeSinceFrame = 0.0f;
  m_lastFrame = 0;
  movieTimer.reset();
  // Comes last, so a callback that calls Play again does not have its new state undone here.
  if (m_callback != nullptr) m_callback();
}

}  // namespace UI
