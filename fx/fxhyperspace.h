#pragma once
// The effects' hyperspace window (STYLE_HYPERSPACE): a textured rectangle standing in space,
// framed by two passes of glowing outline, through which a ship enters or leaves hyperspace.
// The ship visuals place it with the ship's frame, set its width by the object's scale, its
// height by SetHeight and its travel by the object's length, and read the offset back to clip
// the ship at the window's plane. Size, colours and position along its axes follow curves.
//
// Each type owns one Renderer, made on its first precache and dropped by a flush with no window
// alive; it draws the surfaces of one display in batches of at most 64 quads per texture change,
// then every outline, once per outline texture.
//
// Main thread only. A texture that does not load, and an empty "Texture", draw the surface
// untextured with the type's blend; an empty or missing outline texture draws that pass
// untextured with the outline's blend.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "fx/fxmanager.h"
#include "fx/fxprop.h"
#include "fx/fxrenderedtype.h"
#include "render/rgltypes.h"

class FXShader;
class Texture;
class TextureAnim;

namespace FXHyperspace {

class Renderer;

class Type final : public FXRenderedType<Type, Renderer> {
 public:
  /// Every property at its default, no renderer.
  explicit Type(const char* name);
  ~Type() override;

  FXManager::Style GetStyle() const override { return FXManager::STYLE_HYPERSPACE; }
  float GetMaximumDuration() const override { return m_duration; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }

  std::vector<FXTimeFloat> m_width;
  std::vector<FXTimeFloat> m_height;
  std::vector<FXTimeVector3> m_offset;
  std::vector<FXTimeFloat> m_lineWidth;
  std::vector<FXTimeFloat> m_edgeUOffset;
  std::vector<FXTimeFloat> m_edgeURepeat;
  std::vector<FXTimeFloat> m_edge2UOffset;
  std::vector<FXTimeFloat> m_edge2URepeat;
  std::vector<FXTimeColour> m_colour;
  std::vector<FXTimeColour> m_edgeColour;
  float m_duration = 5.0f;
  int32_t m_blending = BLEND_ALPHA;
  std::string m_texture;
  std::string m_edgeTexture;
  std::string m_edgeTexture2;

 private:
  void SetDefaults();
  void SetProperties();
};

class Obj final : public FXManager::Object {
 public:
  Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument);
  ~Obj() override;

  /// Ends at once when stopped.
  bool Update(float dt) override;
  void Display(float fade) override;
  bool GetOffset(vector3& offset) const override;
  /// Stored until the next update reads the "Offset" curve over it.
  bool SetOffset(const vector3& offset) override;
  float GetHeight() const override { return m_objectHeight; }
  bool SetHeight(float height) override;

  float GetAge() const { return m_age; }
  const vector4& GetColour() const { return m_colour; }
  const vector4& GetEdgeColour() const { return m_edgeColour; }
  float GetWidth() const { return m_width; }
  float GetWindowHeight() const { return m_height; }
  float GetLineWidth() const { return m_lineWidth; }

 private:
  friend class Renderer;
  const Type& WindowType() const { return *static_cast<const Type*>(m_type); }

  float m_age = 0.0f;
  vector4 m_colour{0.0f, 0.0f, 0.0f, 0.0f};
  vector4 m_edgeColour{0.0f, 0.0f, 0.0f, 0.0f};
  float m_width = 1.0f;
  float m_height = 1.0f;
  float m_objectHeight = 1.0f;
  vector3 m_offset;
  float m_edgeUOffset[2] = {0.0f, 0.0f};
  float m_edgeURepeat[2] = {1.0f, 1.0f};
  float m_lineWidth = 1.0f;
};

/// A type's drawing resources and the windows of the display under way.
class Renderer {
 public:
  /// One queued window.
  struct Parms {
    matrix4 frame;  ///< the object's axes, translated to the window's centre
    vector4 colour;
    vector4 edgeColour;
    float time = 0.0f;
    float width = 0.0f;   ///< half width
    float height = 0.0f;  ///< half height
    float edgeUOffset[2] = {0.0f, 0.0f};
    float edgeURepeat[2] = {1.0f, 1.0f};
    float lineWidth = 1.0f;
  };

  /// Quads per surface batch, and the vertices they take.
  static constexpr int kBatchQuads = 64;
  static constexpr int kBatchVertices = kBatchQuads * 6;

  explicit Renderer(const Type& type);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void RenderBegin() { m_parms.clear(); }
  /// Queues the window of object with its colours after the display fade; nothing for a
  /// negative (or no-number) size.
  void DisplayHyperspace(const Obj& object, const vector4& colour, const vector4& edgeColour);
  /// Draws the surfaces, then the outlines, and empties the queue.
  void RenderEnd();

  /// The six vertices (two triangles) of a window's surface.
  static void SetupQuad(const Parms& window, FatVertex* vertices);

  FXShader* GetShader() const { return m_shader.get(); }
  FXShader* GetEdgeShader(int pass) const { return pass == 0 ? m_edgeShader.get() : m_edgeShader2.get(); }
  const std::vector<Parms>& GetQueue() const { return m_parms; }

 private:
  void RenderHyperspaceWindow();
  void RenderHyperspaceOutline();
  void RenderOutline(const Parms& window, const vector4& colour, float uStart, float uRepeat, bool textured);
  void FlushBatch(Texture* texture, int quads);

  const Type& m_type;
  Texture* m_texture = nullptr;
  Texture* m_edgeTexture = nullptr;
  Texture* m_edgeTexture2 = nullptr;
  std::unique_ptr<TextureAnim> m_textureAnim;
  std::unique_ptr<FXShader> m_shader;
  std::unique_ptr<FXShader> m_edgeShader;
  std::unique_ptr<FXShader> m_edgeShader2;
  std::vector<Parms> m_parms;
  std::unique_ptr<FatVertex[]> m_batch;
};

/// The style's maker.
std::unique_ptr<FXManager::Type> Make(const char* name);

}  // namespace FXHyperspace
