#pragma once
// The interface's renderer: draws every call at once through the rendering table and the font
// system, and keeps per-frame counts and times per kind of primitive, shared by all instances.

#include <string>
#include <vector>

#include "model/text/fontsystem.h"
#include "ui/render/uirenderproxy.h"

class CompoundStateBlock;

class UIDirectRenderer final : public UIRenderProxy {
 public:
  struct StatEntry {
    std::string name;
    int count = 0;
    float time = 0.0f;  ///< milliseconds
  };
  /// The kinds, in the order of the statistics.
  enum StatType { UntexQuad, TexQuad, WCharText, WCharTextFancy, CharText, Line, Custom, StatTypeCount };
  static const char* const s_statTypeNames[StatTypeCount];
  static const char* const s_shaderNames[ShaderTypeCount];

  UIDirectRenderer();
  ~UIDirectRenderer() override = default;
  /// The interface's normalised screen on the rendering table: 0 to 1 across, 0 at the bottom,
  /// without depth test, culling or lighting; for tools and tests that draw the interface alone.
  static void SetUpScreen();
  UIDirectRenderer(const UIDirectRenderer&) = delete;
  UIDirectRenderer& operator=(const UIDirectRenderer&) = delete;

  void RenderBegin() override;
  void RenderEnd() override {}
  void RenderQuad(FatVertex* vertices) override;
  void RenderQuad(FatVertex* vertices, Texture* texture) override;
  void RenderQuad(FatVertex* vertices, Texture* texture, ShaderType shader) override;
  void RenderText(const UI::TextStyleView& text, unsigned long label) override;
  void RenderText(float x, float y, const char* string, UIText& style) override;
  void RenderLine(FatVertex* vertices) override;
  void RenderCustom(const UICustom* custom) override;
  void EnableClipping(const vector4& rectangle) override;
  void DisableClipping() override { m_clippingEnabled = false; }

  bool ClippingEnabled() const { return m_clippingEnabled; }
  static const std::vector<StatEntry>& GetStat();

 private:
  void texturedQuad(FatVertex* vertices, Texture* texture);

  bool m_clippingEnabled = false;
  ClipRectNamespace::ClipRect m_clipRect;
  CompoundStateBlock* m_shaderBlocks[ShaderTypeCount] = {};
};

/// Zeroes every entry of the statistics.
void ClearStats();
