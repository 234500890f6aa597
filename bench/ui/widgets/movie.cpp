// A movie element's update on a 1280 x 720 clip (MPEG-4, written by the benchmark): each update
// decodes the next frame, turns it upright into the texture's byte order and copies it into the
// frame texture, against a plain memcpy of the same frame plus one texture upload. Both upload
// through the game window's OpenGL (Mesa's llvmpipe under a virtual X server); without a
// display the rows are skipped. The decoding here runs on the calling thread, one frame per
// update, so that every update has a new frame.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "base/tktimer.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/view/gamerender.h"
#include "lua/luaconfig.h"
#include "platform/entry.h"
#include "platform/movie/bink.h"
#include "platform/movie/video.h"
#include "render/core.h"
#include "render/rgltypes.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "tests/support/movie_clip.h"
#include "ui/widgets/movie.h"

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int FRAMES = 30;

/// Decodes one frame per GetFrame, starting the clip again after its last frame; frame numbers
/// keep growing so that the element always sees a new one.
class SteppedVideo final : public DivXVideo {
 public:
  explicit SteppedVideo(const char* path) : m_path(path) { m_movie = BinkMacOpen(path, 0); }
  ~SteppedVideo() override {
    if (m_movie) BinkClose(m_movie);
  }
  int Play(void* frameBuffer) override {
    m_buffer = frameBuffer;
    return m_movie ? 0 : 1;
  }
  int GetFrame(int, int* frame) override {
    if (m_movie->FrameNum == m_movie->Frames) {
      BinkClose(m_movie);
      m_movie = BinkMacOpen(m_path.c_str(), 0);
    }
    BinkDoFrame(m_movie);
    BinkCopyToBuffer(m_movie, m_buffer, WIDTH * 4, HEIGHT, 0, 0, BINKCOPYALL | BINKSURFACE32);
    BinkNextFrame(m_movie);
    *frame = ++m_count;
    return 0;
  }
  int Stop() override { return 0; }
  int Close() override { return 0; }
  int GetFrameSize(int* w, int* h) override {
    *w = WIDTH, *h = HEIGHT;
    return 0;
  }
  int GetFPS(double* fps) override {
    *fps = 30.0;
    return 0;
  }
  int GetNumFrames(int* n) override {
    *n = 1 << 30;
    return 0;
  }

 private:
  std::string m_path;
  HBINK m_movie = nullptr;
  void* m_buffer = nullptr;
  int m_count = 0;
};

class SteppedFactory final : public VideoInterface {
 public:
  std::unique_ptr<DivXVideo> CreateVideo(const char* name, void*, int) override {
    return std::make_unique<SteppedVideo>(name);
  }
  bool Initialize() override { return true; }
  bool DeInitialize() override { return true; }
};

/// The clip in a folder of its own mounted as "data", and the game window; made once.
class Stage {
 public:
  Stage() {
    m_folder = std::filesystem::temp_directory_path() / ("vr2_bench_moviewidget_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder);
    MovieClip clip;
    clip.width = WIDTH;
    clip.height = HEIGHT;
    clip.frames = FRAMES;
    clip.rateNum = 30;
    clip.encoder = "mpeg4";
    if (!writeMovieClip((m_folder / "clip.avi").string(), clip)) {
      m_error = "could not write the clip";
      return;
    }
    if (!BinkCFM_Init()) {
      m_error = "could not bind the movie library";
      return;
    }
    if (std::getenv("DISPLAY") == nullptr) {
      m_error = "no display";
      return;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    static const char* const argv[] = {"bench"};
    CmdLine::Setup(1, argv);
    g_fullscreen = false;
    g_windowWidth = WIDTH;
    g_windowHeight = HEIGHT;
    const unsigned int instance = 1, extra = 0;
    if (!gameRendererLoad(0) || !gameRendererOpenWindow(instance, "bench", extra))
      {
      m_error = "could not open the game window";
      return;
    }
    renderCoreStartup();
    FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(m_folder.string().c_str(), SM_Read));
    VideoInterface::SetInstanceForTests(std::make_unique<SteppedFactory>());
  }
  ~Stage() { std::filesystem::remove_all(m_folder); }
  const char* error() const { return m_error; }

 private:
  std::filesystem::path m_folder;
  const char* m_error = nullptr;
};

const Stage& stage() {
  static Stage s;
  return s;
}

int64_t g_now = 1;

void BM_MovieUpdate(benchmark::State& state) {
  if (stage().error() != nullptr) return state.SkipWithError(stage().error());
  LuaConfig config("");
  config.RunString("Root = { size = {800, 600}, filenameV = 'data:clip.avi', fixedAspectRatio = 0 }", false);
  config.PushTable("Root");
  UI::Movie movie(config);
  config.PopTable();
  tkSetTimeSource([] { return g_now; });
  movie.Play(UI::Movie::kNoNIS);
  if (movie.m_texture == nullptr) return state.SkipWithError("the movie did not start");
  for (auto _ : state) {
    g_now += 33333;
    movie.OnUpdate(33);
  }
  tkSetTimeSource(nullptr);
  movie.Stop();
  state.SetBytesProcessed(state.iterations() * int64_t{WIDTH} * HEIGHT * 4);
}
BENCHMARK(BM_MovieUpdate)->Unit(benchmark::kMillisecond);

void BM_MemcpyAndTextureUpload(benchmark::State& state) {
  if (stage().error() != nullptr) return state.SkipWithError(stage().error());
  std::vector<uint8_t> frame(static_cast<size_t>(WIDTH) * HEIGHT * 4, 7), copy(frame.size());
  TextureRegistry* registry = TextureRegistry::instance();
  Texture* texture = registry->createBlank(registry->genTextureName().c_str(), texture2DTarget, true, "def");
  texture->bind();
  std::vector<uint8_t> blank(2048u * 1024u * 4u, 0);
  texture->setTexture(rgba32, 0, 2048, 1024, 0, blank.data(), linearFilter, 0, clampToEdgeWrap);
  for (auto _ : state) {
    frame[0]++;
    std::memcpy(copy.data(), frame.data(), frame.size());
    texture->setSubData(rgba32, 0, 0, 0, 0, WIDTH, HEIGHT, 0, copy.data());
  }
  texture->release();
  state.SetBytesProcessed(state.iterations() * int64_t{WIDTH} * HEIGHT * 4);
}
BENCHMARK(BM_MemcpyAndTextureUpload)->Unit(benchmark::kMillisecond);

}  // namespace
