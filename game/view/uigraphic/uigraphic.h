#pragma once
// Interface graphics: small drawable items described by Lua tables, each with levels of detail
// chosen by a value the caller passes. 2-D graphics (a texture, a line of text, a flat mesh)
// draw into a screen rectangle by queuing debug-drawing elements in one channel for all of them
// (`setDebugRenderFrame`); the 3-D mesh graphic draws its mesh at once in the current 3-D state.
//
// Description keys: `LODs` (a flat list: threshold, name, threshold, name ...; "nothing" in any
// case is a level without a resource; textures and meshes are paths below "data:"),
// `renderFlags` (flag names in any case, read up to the first entry that is no string),
// `colour` (up to 4 numbers), `dropshadow`, `lineWeight` and `texture`.
//
// Failures: a description is data. One without levels, with a threshold not followed by a
// name, a name of 1,024 characters or more, a texture or mesh that cannot be loaded, fails the
// graphic: `failed()` is true and `failure()` says why; the `make…` functions trace that and
// answer null, and the caller skips the graphic. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vector.h"

class LuaConfig;
class SimpleMesh;
class TextureProxy;
struct PrimRectangle;

class UIGraphic {
 public:
  /// One level of detail: the resource (by subclass: a texture proxy, a font name or a simple
  /// mesh; none for "nothing"), extent and anchor (set by the 2-D mesh only) and threshold.
  struct LOD {
    TextureProxy* texture = nullptr;
    std::string font;
    SimpleMesh* mesh = nullptr;
    vector3 extent;
    vector3 anchor;
    float threshold = 0.0f;
  };

  virtual ~UIGraphic();
  UIGraphic(const UIGraphic&) = delete;
  UIGraphic& operator=(const UIGraphic&) = delete;

  /// Ascending order of thresholds.
  static bool LODGreater(const LOD& a, const LOD& b) { return a.threshold < b.threshold; }
  /// The channel all later 2-D draws queue into (copied).
  static void setDebugRenderFrame(const char* channel);
  static const char* debugRenderFrame() { return s_DebugRenderFrame.c_str(); }

  /// Reads the levels of `LODs` in the current table; false (with failure()) when it cannot.
  bool parseLODTextures(LuaConfig& config);
  bool parseLODFonts(LuaConfig& config);
  bool parseLODSimpleMeshes(LuaConfig& config);

  /// Steps from the current level to the one for value v and keeps it; null without levels
  /// (a graphic whose description failed).
  LOD* chooseLOD(float v);
  const std::vector<LOD>& levels() const { return m_LODs; }
  int currentLOD() const { return m_currentLOD; }
  bool failed() const { return !m_failure.empty(); }
  const std::string& failure() const { return m_failure; }

 protected:
  UIGraphic() = default;
  void fail(std::string message);

  std::vector<LOD> m_LODs;
  int m_currentLOD = 0;
  std::string m_failure;
  static std::string s_DebugRenderFrame;

 private:
  enum class Resource { texture, font, mesh };
  bool parseLODs(LuaConfig& config, Resource kind, const char* reader);
  void addLOD(const LOD& level);
};

class UIGraphic2D : public UIGraphic {
 public:
  enum RenderFlag : uint32_t {
    scaleX = 1u << 0,
    scaleY = 1u << 1,
    stretchX = 1u << 2,
    stretchY = 1u << 3,
    fromLeft = 1u << 4,
    fromRight = 1u << 5,
    fromTop = 1u << 6,
    fromBottom = 1u << 7,
    justifyLeft = 1u << 8,
    justifyRight = 1u << 9,
    justifyBottom = 1u << 10,
    justifyTop = 1u << 11,
    justifyHorizCentre = 1u << 12,
    justifyVertCentre = 1u << 13,
    clipTop = 1u << 14,
    clipBottom = 1u << 15,
    clipLeft = 1u << 16,
    clipRight = 1u << 17,
  };

  ~UIGraphic2D() override;
  /// The natural size, for the caller's placement.
  virtual void getScale(vector2& scale) const;
  /// Queues the graphic into rectangle for the level-of-detail value v at time (seconds).
  virtual void render(const PrimRectangle* rectangle, float v, float time) = 0;

  /// Reads `renderFlags`; afterwards a colour component other than 0 sets use colour.
  void parseRenderFlags(LuaConfig& config);
  /// Draws in colour from now on (an overlay's bound colour).
  void setColour(const vector4& colour) {
    m_colour = colour;
    m_useColour = true;
  }

  bool hasFlag(RenderFlag flag) const { return (m_renderFlags & flag) != 0; }
  uint32_t renderFlags() const { return m_renderFlags; }
  bool useColour() const { return m_useColour; }
  bool hasTexture() const { return m_hasTexture; }
  const vector4& colour() const { return m_colour; }
  float lineWeight() const { return m_lineWeight; }
  /// The share of the rectangle a clip flag keeps (1 at creation).
  float fillFraction = 1.0f;

 protected:
  UIGraphic2D() = default;

  vector4 m_colour{0.0f, 0.0f, 0.0f, 0.0f};
  float m_lineWeight = 1.0f;
  uint32_t m_renderFlags = 0;
  bool m_useColour = false;
  bool m_hasTexture = false;
};

class UIGraphic3D : public UIGraphic {
 public:
  ~UIGraphic3D() override;
  /// Draws for the level-of-detail value v at time (seconds).
  virtual void render(float v, float time) = 0;
  /// Draws in colour from now on (an overlay's bound colour); nothing for a graphic without one.
  virtual void setColour(const vector4& colour) { (void)colour; }

 protected:
  UIGraphic3D() = default;
};

class UIGraphicTexture2D : public UIGraphic2D {
 public:
  explicit UIGraphicTexture2D(LuaConfig& config);
  ~UIGraphicTexture2D() override;
  /// Level 0's texture size; (0, 0) without one.
  void getScale(vector2& scale) const override;
  void render(const PrimRectangle* rectangle, float v, float time) override;
};

class UIGraphicText2D : public UIGraphic2D {
 public:
  explicit UIGraphicText2D(LuaConfig& config);
  ~UIGraphicText2D() override;
  void render(const PrimRectangle* rectangle, float v, float time) override;

  /// The text drawn (not owned; none draws nothing).
  const wchar_t* text = nullptr;
  bool dropShadow() const { return m_dropShadow; }

 private:
  bool m_dropShadow = false;
};

class UIGraphicMesh2D : public UIGraphic2D {
 public:
  explicit UIGraphicMesh2D(LuaConfig& config);
  ~UIGraphicMesh2D() override;
  void render(const PrimRectangle* rectangle, float v, float time) override;

 private:
  /// Each vertex's placed (x, z), reused from draw to draw.
  std::vector<vector2> m_placed;
};

class UIGraphicMesh : public UIGraphic3D {
 public:
  /// optimize: every level's mesh is optimised once read.
  UIGraphicMesh(LuaConfig& config, bool optimize);
  ~UIGraphicMesh() override;
  void render(float v, float time) override;
  void setColour(const vector4& colour) override {
    m_colour = colour;
    m_useColour = true;
  }

  bool useColour() const { return m_useColour; }
  bool hasTexture() const { return m_hasTexture; }
  const vector4& colour() const { return m_colour; }
  /// Read from the description; the mesh's lines are drawn at the current width.
  float lineWeight() const { return m_lineWeight; }

 private:
  vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
  float m_lineWeight = 1.0f;
  bool m_useColour = false;
  bool m_hasTexture = false;
};

/// The graphic of the description on top of config, or null with its failure traced.
UIGraphicTexture2D* makeUIGraphicTexture2D(LuaConfig& config);
UIGraphicText2D* makeUIGraphicText2D(LuaConfig& config);
UIGraphicMesh2D* makeUIGraphicMesh2D(LuaConfig& config);
UIGraphicMesh* makeUIGraphicMesh(LuaConfig& config, bool optimize);
