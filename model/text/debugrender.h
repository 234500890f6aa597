#pragma once
// Debug drawing: any part of the program queues simple shapes and texts into named channels
// and the back end draws them once per frame. Each channel can be shown or hidden and can
// empty itself after every display (both on when the channel is made, which queuing, SetDisplay
// and SetAutoClear do; the channel "" exists from the start). Channels are drawn in name order.
//
// `DebugRender` is the static front end: it forwards to the one registered back end and does
// nothing without one. `DebugRenderProxyImp` is the back end that stores the elements and
// draws them through the render core's table (render/core.h), restoring every state it
// changes. 2-D positions are screen units (0 to 1 across and up); 3-D positions are world
// coordinates.
//
// Elements own what they draw: texts are copied (127 characters and a terminator) with their
// font names, dupe-vertex records their vertices and indices, and a textured quad holds a
// registry reference of its texture until the element is cleared. A record the back end
// cannot draw (a dupe-vertex count beyond its array, an index outside its vertices) is refused
// with a trace. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "model/text/fontsystem.h"
#include "render/core.h"
#include "render/rgltypes.h"

class Texture;

class DebugRenderProxy;

class DebugRender {
 public:
  /// Characters a text keeps, its terminator included.
  static constexpr int kTextSize = 128;

  struct Point2D {
    float x = 0.0f, y = 0.0f;
    vector4 colour;
  };
  struct Line2D {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    vector4 colour;
    float width = 1.0f;
  };
  /// Lines over the first `count` vertices of its own array, two vertices a line.
  struct Lines2DDupeVerts {
    int32_t count = 0;
    std::vector<FatVertex> vertices;
  };
  struct Tri2D {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    vector4 colour;
  };
  /// Triangles over the first `indexCount` indices, each below `vertexCount`.
  struct Tris2DDupeVerts {
    int32_t vertexCount = 0;
    std::vector<FatVertex> vertices;
    int32_t indexCount = 0;
    std::vector<int32_t> indices;
  };
  struct RectOutline {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    vector4 colour;
  };
  struct OvalOutline {
    float centreX = 0.0f, centreY = 0.0f, radiusX = 0.0f, radiusY = 0.0f;
    vector4 colour;
    float width = 1.0f;
  };
  /// The texture is the caller's; the queued element holds a registry reference of it.
  struct Texture2D {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    Texture* texture = nullptr;
    vector4 colour;
  };
  /// An empty font name draws in the font "default".
  struct Text2D {
    float x = 0.0f, y = 0.0f;
    char text[kTextSize] = {};
    vector4 colour;
    FontSystem::Justification justification = 0;
    std::string font;
    /// Copies up to 127 bytes of s and a terminator.
    void setText(const char* s);
  };
  struct WText2D {
    float x = 0.0f, y = 0.0f;
    wchar_t text[kTextSize] = {};
    vector4 colour;
    FontSystem::Justification justification = 0;
    std::string font;
    bool dropShadow = false;
    float shadowDx = 0.0f, shadowDy = 0.0f;
    void setText(const wchar_t* s);
  };
  struct Point {
    vector3 position;
    vector4 colour;
  };
  struct Line {
    vector3 p0, p1;
    vector4 colour;
  };
  struct Tri {
    vector3 p0, p1, p2;
    vector4 colour;
  };
  struct Sphere {
    vector3 centre;
    float radius = 0.0f;
    vector4 colour;
  };
  /// c0 to c3 go around one face, c4 to c7 around the opposite one, c(i+4) facing ci.
  struct Cube {
    vector3 corners[8];
    vector4 colour;
  };
  struct Cylinder {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float radiusX = 0.0f, radiusZ = 0.0f;
    float height = 0.0f;
    vector4 colour;
    uint32_t segments = 0;
  };
  /// Printed at the screen position of `position`, `offset` higher.
  struct Text3D {
    vector3 position;
    char text[kTextSize] = {};
    vector4 colour;
    float offset = 0.0f;
    FontSystem::Justification justification = 0;
    std::string font;
    void setText(const char* s);
  };
  struct WText3D {
    vector3 position;
    wchar_t text[kTextSize] = {};
    vector4 colour;
    float offset = 0.0f;
    FontSystem::Justification justification = 0;
    std::string font;
    void setText(const wchar_t* s);
  };

  /// The back end every call goes to (not owned), or null.
  static DebugRenderProxy* s_pProxy;

  static void Register(DebugRenderProxy* proxy);
  /// Forgets the registered back end.
  static void Unregister(DebugRenderProxy* proxy);
  static void Display();
  /// Empties the named channel; the empty name empties every channel.
  static void Clear(const char* channel);
  static void SetAutoClear(const char* channel, bool on);
  static void SetDisplay(const char* channel, bool on);

  static void Draw(const Point2D& element, const char* channel);
  static void Draw(const Line2D& element, const char* channel);
  static void Draw(const Lines2DDupeVerts& element, const char* channel);
  static void Draw(const Tri2D& element, const char* channel);
  static void Draw(const Tris2DDupeVerts& element, const char* channel);
  static void Draw(const RectOutline& element, const char* channel);
  static void Draw(const OvalOutline& element, const char* channel);
  static void Draw(const Point& element, const char* channel);
  static void Draw(const Line& element, const char* channel);
  static void Draw(const Tri& element, const char* channel);
  static void Draw(const Cube& element, const char* channel);
  static void Draw(const Sphere& element, const char* channel);
  static void Draw(const Text2D& element, const char* channel);
  static void Draw(const WText2D& element, const char* channel);
  static void Draw(const Texture2D& element, const char* channel);
  static void Draw(const Text3D& element, const char* channel);
  static void Draw(const WText3D& element, const char* channel);
  static void Draw(const Cylinder& element, const char* channel);
};

/// The back end's interface. A null channel name is the channel "".
class DebugRenderProxy : public Core {
 public:
  virtual void Display() = 0;
  /// Replaces names by every channel's name but "", in name order.
  virtual void List(std::vector<std::string>& names) = 0;
  virtual void SetDisplay(const char* channel, bool on) = 0;
  /// False for a channel that does not exist.
  virtual bool GetDisplay(const char* channel) = 0;
  virtual void SetAutoClear(const char* channel, bool on) = 0;
  virtual bool GetAutoClear(const char* channel) = 0;
  /// Empties the named channel's elements (flags stay); null empties every channel.
  virtual void Clear(const char* channel) = 0;
  virtual void Draw(const DebugRender::Point2D& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Line2D& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Lines2DDupeVerts& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Tri2D& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Tris2DDupeVerts& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::RectOutline& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::OvalOutline& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Point& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Line& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Tri& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Cube& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Sphere& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Text2D& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::WText2D& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Texture2D& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Text3D& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::WText3D& element, const char* channel) = 0;
  virtual void Draw(const DebugRender::Cylinder& element, const char* channel) = 0;
};

class DebugRenderProxyImp : public DebugRenderProxy {
 public:
  /// A registry reference of a texture while a quad holds it (none for an unregistered one,
  /// which stays its owner's).
  class TextureHold {
   public:
    TextureHold() = default;
    explicit TextureHold(Texture* texture);
    ~TextureHold();
    TextureHold(TextureHold&& other) noexcept;
    TextureHold& operator=(TextureHold&& other) noexcept;
    TextureHold(const TextureHold&) = delete;
    TextureHold& operator=(const TextureHold&) = delete;

   private:
    Texture* m_texture = nullptr;
  };
  struct HeldTexture2D {
    DebugRender::Texture2D quad;
    TextureHold hold;
  };

  /// One channel's content.
  struct Frame {
    bool display = true;
    bool autoClear = true;
    std::vector<DebugRender::Point2D> point2D;
    std::vector<DebugRender::Line2D> line2D;
    std::vector<DebugRender::Lines2DDupeVerts> lines2DDupeVerts;
    std::vector<DebugRender::Tri2D> tri2D;
    std::vector<DebugRender::Tris2DDupeVerts> tris2DDupeVerts;
    std::vector<DebugRender::Point> point;
    std::vector<DebugRender::Line> line;
    std::vector<DebugRender::Tri> tri;
    std::vector<DebugRender::Sphere> sphere;
    std::vector<DebugRender::Text2D> text2D;
    std::vector<DebugRender::WText2D> wtext2D;
    std::vector<HeldTexture2D> texture2D;
    std::vector<DebugRender::Text3D> text3D;
    std::vector<DebugRender::WText3D> wtext3D;
    std::vector<DebugRender::Cylinder> cylinder;

    /// Empties every list; the lists keep their room.
    void clear();
  };

  /// The vertices of one batch at most (the scratch array's size is one more).
  static constexpr int kBatchVertices = 1279;
  /// The scratch array every batch is built in.
  static FatVertex s_vertex[kBatchVertices + 1];

  DebugRenderProxyImp();

  void Display() override;
  void List(std::vector<std::string>& names) override;
  void SetDisplay(const char* channel, bool on) override;
  bool GetDisplay(const char* channel) override;
  void SetAutoClear(const char* channel, bool on) override;
  bool GetAutoClear(const char* channel) override;
  void Clear(const char* channel) override;
  void Draw(const DebugRender::Point2D& element, const char* channel) override;
  void Draw(const DebugRender::Line2D& element, const char* channel) override;
  void Draw(const DebugRender::Lines2DDupeVerts& element, const char* channel) override;
  void Draw(const DebugRender::Tri2D& element, const char* channel) override;
  void Draw(const DebugRender::Tris2DDupeVerts& element, const char* channel) override;
  void Draw(const DebugRender::RectOutline& element, const char* channel) override;
  void Draw(const DebugRender::OvalOutline& element, const char* channel) override;
  void Draw(const DebugRender::Point& element, const char* channel) override;
  void Draw(const DebugRender::Line& element, const char* channel) override;
  void Draw(const DebugRender::Tri& element, const char* channel) override;
  void Draw(const DebugRender::Cube& element, const char* channel) override;
  void Draw(const DebugRender::Sphere& element, const char* channel) override;
  void Draw(const DebugRender::Text2D& element, const char* channel) override;
  void Draw(const DebugRender::WText2D& element, const char* channel) override;
  void Draw(const DebugRender::Texture2D& element, const char* channel) override;
  void Draw(const DebugRender::Text3D& element, const char* channel) override;
  void Draw(const DebugRender::WText3D& element, const char* channel) override;
  void Draw(const DebugRender::Cylinder& element, const char* channel) override;

  /// The channel's content, or null when it does not exist (for callers and tests).
  const Frame* find(const char* channel) const;

 private:
  Frame& channel(const char* name);
  void draw3DElements(const Frame& frame, const vector3& right, const vector3& up);
  void draw3DTexts(const Frame& frame);
  void Display2DElements(Frame& frame);

  // Ordered by name; a lookup by a C string makes no string.
  std::map<std::string, Frame, std::less<>> m_channels;
  // Reused by the texture grouping of each display.
  std::vector<Texture*> m_textureOrder;
  std::vector<std::pair<int, int>> m_quadOrder;
};
