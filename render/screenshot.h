#pragma once
// ScreenShot: saves the current view to a numbered file in the screenshot folder ("screen:"),
// as a TGA or a JPEG file, in colour, in black and white or both. It can hide listed menu
// screens while it captures, leave out the interface screens, stamp the logo in the bottom
// right corner, and capture above window size (poster factor) or anti-aliased (super-sampling
// factor) by rendering the view again in tiles and averaging blocks of pixels.
//
// The camera window, the main screen, 2-D drawing and the screen manager live in higher
// layers and are reached through the application's named calls: "g_pCameraCommand" (whether
// a camera exists), "Camera::setWindow", "Draw::begin2D", "Draw::end2D",
// "MainUI::drawMainScreen", "UI::NewUIScreenManager::FindScreen" (loaded, and active into the
// flag), "...::ActivateScreen", "...::DeactivateScreen", "...::Flush", "...::DrawFunction" and
// "UICoord::s_xOffset"/"UICoord::s_yOffset". Until those systems exist, InstallStandInScene
// fills them with a scene that draws a known pattern.
//
// A capture that cannot be made (no camera, no window, an unresolvable or full screenshot
// folder, a file that cannot be written, a failed compression) writes nothing, leaves no file
// behind and reports nothing. Main thread only.

#include <string>
#include <vector>

class LuaConfig;
class LuaLibrary;

/// Renders the tiles of a capture and reads them back.
class ScreenShotTiles {
 public:
  virtual ~ScreenShotTiles() = default;
  /// The window's size in pixels; false when nothing can be captured now.
  virtual bool begin(int& width, int& height) = 0;
  /// Renders the part {left, right, bottom, top} (fractions of the whole view) and reads the
  /// window's pixels into rgb (width × height × 3 bytes, red, green, blue, bottom row first);
  /// with ui the interface screens are drawn, with logo the logo.
  virtual void renderTile(const float window[4], bool ui, bool logo, unsigned char* rgb) = 0;
  /// Back to the whole view.
  virtual void end() = 0;
};

class ScreenShot {
 public:
  static constexpr const char* k_BaseAlias = "screen:";
  static constexpr const char* k_BaseName = "ss";
  static constexpr const char* k_BaseNameWild = "ss*";
  /// Bounds of the super-sampling and poster factors.
  static constexpr int kMinFactor = 1;
  static constexpr int kMaxFactor = 8;

  /// JPEG (true) or TGA files.
  static bool g_useCompression;
  /// Super-sampling and poster factors, kept within kMinFactor to kMaxFactor.
  static int g_superSample;
  static int g_posterRes;
  static bool s_bColour;
  static bool s_bBlackAndWhite;
  static bool s_bRenderUI;
  static bool s_bRenderLogo;

  /// A menu screen hidden during captures, and whether it was active.
  struct HiddenMenu {
    std::string name;
    bool wasActive = false;
  };
  static std::vector<HiddenMenu> s_menusToHide;

  /// Reads "-ssBW" (black and white only), else "-ssBoth"; "-ssTGA", else "-ssJPG";
  /// "-ssNoLogo". True.
  static bool Initialize();
  /// Takes a screenshot with the current settings.
  static void Capture();
  /// Hides the listed menu screens (false) or shows again those that were active (true).
  static void setMenusVisible(bool visible);
  /// Binds screenshot, ssSetSuperSample, ssSetPosterRes, ssSetCompression, ssSetMode, ssTGA,
  /// ssJPG, ssLogo and ssUI into config, kept by library.
  static void BindToLua(LuaLibrary& library, LuaConfig& config);

  /// 1 + the highest number following "ss" in the names of the screenshot folder that end
  /// in extension; 0 when there is none.
  static int getFirstFreeNumber(const char* extension);
  /// Captures to path (aliased), grey with grey; whether the file was written.
  static bool captureToFile(const char* path, bool grey);
  /// Draws the logo "Data:UI/logo.tga" at the interface's bottom right, size × 20 units wide;
  /// nothing when it cannot be loaded.
  static void renderLogo(float size);

  /// The tile renderer of captures; null restores the game's.
  static void SetTiles(ScreenShotTiles* tiles);
  /// Installs the stand-in scene for each named call above that has no system yet: a camera
  /// that exists, 2-D drawing over the camera window, and a main screen that fills the view
  /// with an 8 × 8 grid whose cell (i, j), i from the left and j from the bottom, has red
  /// 16 + 32 i, green 16 + 32 j and blue 96.
  static void InstallStandInScene();
};

/// 1 + the highest number that follows prefix (lower case) in the lower-cased names matching
/// the aliased pattern; 0 when there is none. Numbers of nine digits or more are not counted.
int firstFreeFileNumber(const char* pattern, const char* prefix);
/// Replaces each pixel's red, green and blue (count pixels of 3 bytes) by
/// 0.3 red + 0.59 green + 0.11 blue in single precision, truncated.
void screenshotGrey(unsigned char* rgb, long count);
/// Reduces a width × height tile of rgb bytes by blocks of s × s (each channel the float sum
/// times the float reciprocal of s², truncated) into (width / s) × (height / s) pixels packed
/// as red × 65536 + green × 256 + blue, written at column x0 of out, whose rows are stride
/// pixels long. Columns and rows of the tile past the last whole block are left out.
void downsampleBuffer(const unsigned char* rgb, int width, int height, int s, unsigned int* out, long x0,
                      long stride);
