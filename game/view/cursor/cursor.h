#pragma once
// The game's own mouse cursor: a textured quad drawn on top of each frame while the system's
// pointer stays hidden. Each cursor type (what a click would do) has an image
// "data:UI/Cursors/<name>.tga" with an optional hotspot file beside it ("<name>.hotspot",
// lines " X = <n>" and " Y = <n>", texels from the image's left and top edges).
//
// The application row "Cursor" makes the one cursor (g_pCursor) and destroys it; the
// renderer front's post-draw draws it at the end of each frame. Cursor images are data: a
// missing one is traced with its file name and that type draws nothing; a type outside the
// table draws nothing either. Main thread only; nothing here is fatal.

#include <map>

#include "core/math/rect.h"
#include "core/math/vector.h"

class Texture;

namespace CursorNamespace {

/// The cursor types the interface sets; each has an entry of the image table.
inline constexpr int kCursorTypes = 28;
/// The type shown while a click would form a hyperspace gate.
inline constexpr int kCursorFormHyperspaceGate = 17;

class Cursor {
 public:
  struct CursorImage {
    Texture* texture = nullptr;  ///< one registry reference, released with the cursor
    int hotspotX = 0;
    int hotspotY = 0;
  };

  /// No images, visible, type 0; the rectangle's size from the window's aspect (1 without a
  /// window).
  Cursor();
  /// Releases every image's texture.
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  /// Loads "<baseName>.tga" through the texture registry with its hotspot file and stores it
  /// under type, replacing an earlier image; false (traced, nothing stored) when the image
  /// cannot be found.
  bool addImage(const char* baseName, int type);
  /// Keeps the system pointer hidden and, while visible, draws at the input's mouse position.
  void draw();
  /// Keeps the system pointer hidden and, while visible, draws the current type's image with
  /// its hotspot at (x, y) (normalised, y upwards); nothing for a type without an image.
  void draw(float x, float y);
  /// Null while hidden; otherwise the rectangle at the system input's mouse position.
  PrimRectangle* getMouseRectangle();
  /// Sets the visible flag and answers the previous one.
  bool setVisible(bool visible);
  int getType() const { return m_type; }
  void setType(int type) { m_type = type; }
  /// The image of a type, or null.
  const CursorImage* getImage(int type) const;

  /// Reads a hotspot file (an aliased path): later lines win, other lines change nothing; a
  /// missing file leaves x and y as they are. False when the file cannot be opened.
  static bool readHotspot(const char* path, int& x, int& y);

 private:
  /// The image's quad with its hotspot at (x, y), blended; tw × th the texture's size.
  void drawQuad(const CursorImage& image, float x, float y, float tw, float th);

  std::map<int, CursorImage> m_images;
  PrimRectangle m_rectangle;
  bool m_visible = true;
  int m_type = 0;
};

/// The base name of a type's image ("data:UI/Cursors/normal"), or null outside the table.
const char* cursorImageName(int type);

}  // namespace CursorNamespace

/// The one cursor; null outside its application row.
extern CursorNamespace::Cursor* g_pCursor;

/// Creates the cursor with every image of the table (a missing image is traced and that type
/// draws nothing), type 0, and hides the system pointer; 1.
int cursorStartup();
/// Destroys the cursor (when there is one) and shows the system pointer; 1.
int cursorShutdown();

/// Installs the row "Cursor" ("cursorStartup", "cursorShutdown") and the named calls
/// "CursorNamespace::Cursor::draw" and "Cursor::SetType".
void cursorInstall();

/// Replaces the window's pointer switch (null: the window interface's again), for tests.
void cursorSetShowMouseForTests(void (*showMouse)(bool show));
