#include "vr2/scriptedplay.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/appobj.h"
#include "app/gamesettings.h"
#include "app/task.h"
#include "base/cmdline.h"
#include "core/streams/diskfilestream.h"
#include "game/view/gamerender.h"
#include "platform/inputscript.h"
#include "render/image.h"
#include "render/rndtable.h"

namespace {

bool s_on = false;
InputScript s_script;
InputScriptStep s_held;
uint32_t s_frame = 0;
std::string s_folder;
int s_every = 1;
int s_from = 1;  // the first frame with a picture
float s_realTime = 0.0f;  // the tasks' fixed frame time before the script took over

// Each frame of a script advances the game's clock by this much, whatever the machine's load:
// the camera's pans and the interface's timings then show the same at each frame of every run.
constexpr float kFrameTime = 0.01f;
std::vector<unsigned char> s_pixels;

// After the frame is drawn and before it is shown: its picture, and the end of the script.
void frameDrawn() {
  if (s_frame == 0) return;
  if (!s_folder.empty() && s_frame >= static_cast<uint32_t>(s_from) && s_frame % static_cast<uint32_t>(s_every) == 0) {
    const int width = static_cast<int>(g_windowWidth), height = static_cast<int>(g_windowHeight);
    s_pixels.resize(size_t(width) * size_t(height) * 4);
    gl.getPixels(0, 0, width, height, rgbaPixels, 8, s_pixels.data());
    char name[32];
    std::snprintf(name, sizeof name, "frame%05u.tga", s_frame);
    const std::string path = s_folder + "/" + name;
    DiskFileStream file;
    if (!file.Open(path.c_str(), SM_Write) || !imageWriteTarga(file, width, height, s_pixels.data()))
      std::fprintf(stderr, "vr2: -frames: %s cannot be written\n", path.c_str());
  }
  if (s_frame >= s_script.lastFrame() && AppObj::Instance() != nullptr && !AppObj::Instance()->QuitPosted())
    AppObj::Instance()->Quit();
}

}  // namespace

bool scriptedPlaySetup(std::string& error) {
  std::string input, folder;
  const bool frames = CmdLine::Get("frames", folder);
  if (!CmdLine::Get("input", input)) {
    if (frames) error = "-frames needs -input";
    return !frames;
  }
  std::error_code ec;
  if (!s_script.load(std::filesystem::absolute(input, ec).string(), error)) return false;
  if (frames) {
    s_folder = std::filesystem::absolute(folder, ec).string();
    std::filesystem::create_directories(s_folder, ec);
    if (!CmdLine::Get("every", s_every) || s_every < 1) s_every = 1;
    if (!CmdLine::Get("from", s_from) || s_from < 1) s_from = 1;
  }
  // The set-up's random seed (a random start location's shuffle) would follow the clock and
  // how long the start-up took; a script plays the same match on every run.
  GameSettings::FixClockSeed(0);
  s_on = true;
  return true;
}

void scriptedPlayBegin() {
  if (!s_on) return;
  s_script.rewind();
  s_held = InputScriptStep{};
  s_frame = 0;
  s_realTime = taskSetFixedTimeElapsed(kFrameTime);
  gameRendererRegisterEndFrameCB(frameDrawn);
}

void scriptedPlayEnd() {
  if (!s_on) return;
  gameRendererUnregisterEndFrameCB(frameDrawn);
  taskSetFixedTimeElapsed(s_realTime);
}

void scriptedPlayFrame() {
  if (!s_on) return;
  ++s_frame;
  const InputScriptStep before = s_held;
  s_held = s_script.at(s_frame);
  inputScriptPost(before, s_held);
}
