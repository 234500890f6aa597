/*
 * Each drawing call goes straight to the rendering table or the installed font, with no queue in
 * between. Scoped helpers wrap the work: StatTimer charges the elapsed time to one entry of the
 * statistics, and TextState brackets the font's settings. Quads also open and close the clip
 * rectangle while clipping is enabled; text, lines and custom callbacks do not. RenderBegin starts
 * a frame by zeroing the shared statistics and switching clipping off.
 */
#include "ui/render/uidirectrenderer.h"

#include "base/tktimer.h"
#include "render/rndtable.h"
#include "render/stateblock.h"
#include "render/stateblockmanager.h"
#include "render/texture.h"
#include "ui/render/fontview.h"
#include "ui/render/renderuiprim.h"
#include "ui/render/textstyle.h"
#include "ui/render/uifont.h"

const char* const UIDirectRenderer::s_statTypeNames[StatTypeCount] = {
    "untex quad", "tex quad", "wchar text", "wchar text fancy", "char text", "line", "custom"};
const char* const UIDirectRenderer::s_shaderNames[ShaderTypeCount] = {"blackAndWhite"};

namespace {

std::vector<UIDirectRenderer::StatEntry> s_stats;

// Entries are pushed in the order of StatType, so a type's value is also its index in s_stats. A
// filled list is left alone, which makes repeated calls harmless.
void fillStats() {
  if (!s_stats.empty()) return;
  for (const char* name : UIDirectRenderer::s_statTypeNames) s_stats.push_back({name, 0, 0.0f});
}

constexpr unsigned int kColourFormat = vcPosition3 | vcColour;
constexpr unsigned int kTexturedFormat = vcPosition3 | vcColour | vcUV0;

/// Times one drawing operation into its statistics entry.
class StatTimer {
 public:
  explicit StatTimer(UIDirectRenderer::StatType type) : m_type(type) { m_timer.start(); }
  // Runs on every way out of the drawing call, early returns included. The list is filled before
  // indexing, so the entry exists whatever ran earlier.
  ~StatTimer() {
    float elapsed = m_timer.getElapsedTimeReal();
    fillStats();
    s_stats[m_type].count += 1;
    s_stats[m_type].time += elapsed;
  }
  StatTimer(const StatTimer&) = delete;
  StatTimer& operator=(const StatTimer&) = delete;

 private:
  UIDirectRenderer::StatType m_type;
  Timer m_timer{Timer::eMilliseconds};
};

void drawQuad(FatVertex* vertices, unsigned int format) {
  if (gl.renderPrimitive != nullptr) gl.renderPrimitive(quadList, 4, vertices, format);
}

/// Saves the text settings and sets up the text render state for its lifetime.
class TextState {
 public:
  explicit TextState(UIFontView& font) : m_font(font) {
    m_font.stateSaver(true);
    m_font.setAll(true);
  }
  // Undoes the constructor in reverse order: the text render state goes first, then the saved
  // settings come back.
  ~TextState() {
    m_font.setAll(false);
    m_font.stateSaver(false);
  }
  TextState(const TextState&) = delete;
  TextState& operator=(const TextState&) = delete;

 private:
  UIFontView& m_font;
};

}  // namespace

// Only the numbers are reset; names and entries stay, so a reference obtained from GetStat remains
// usable.
void ClearStats() {
  for (UIDirectRenderer::StatEntry& entry : s_stats) {
    entry.count = 0;
    entry.time = 0.0f;
  }
}

const std::vector<UIDirectRenderer::StatEntry>& UIDirectRenderer::GetStat() { return s_stats; }

// Calls the table's entries without the null checks used when drawing, so they must be filled in
// beforehand. Both matrices are replaced and not restored.
void UIDirectRenderer::SetUpScreen() {
  gl.setCap(depthbufferCap, false);
  gl.setCap(cullCap, false);
  gl.setCap(lightingCap, false);
  gl.setMatrixMode(projectionMatrix);
  gl.setIdentity();
  gl.multOrthographic(0, 1, 0, 1, -1, 1);
  gl.setMatrixMode(modelviewMatrix);
  gl.setIdentity();
}

// The statistics are shared, so making a second renderer also zeroes what the first has counted.
// Without a state block manager the shader blocks stay null and shaded quads are drawn plain.
UIDirectRenderer::UIDirectRenderer() {
  fillStats();
  ClearStats();
  if (StateBlockManager* manager = StateBlockManager::i())
    m_shaderBlocks[BlackAndWhite] = manager->findCompoundStateBlock(s_shaderNames[BlackAndWhite], nullptr);
}

void UIDirectRenderer::RenderBegin() {
  fillStats();
  ClearStats();
  m_clippingEnabled = false;
}

void UIDirectRenderer::EnableClipping(const vector4& rectangle) {
  m_clipRect.Set(rectangle.x, rectangle.y, rectangle.z, rectangle.w);
  m_clippingEnabled = true;
}

void UIDirectRenderer::RenderQuad(FatVertex* vertices) {
  StatTimer timer(UntexQuad);
  bool clip = m_clippingEnabled;
  if (clip) m_clipRect.ClipBegin();
  drawQuad(vertices, kColourFormat);
  if (clip) m_clipRect.ClipEnd();
}

// The texture unit's earlier setting is put back after the draw, so untextured quads that follow
// are unaffected. A null texture leaves the current binding in place.
void UIDirectRenderer::texturedQuad(FatVertex* vertices, Texture* texture) {
  bool previous = gl.setCap != nullptr && gl.setCap(texture0Cap, true);
  if (texture != nullptr) texture->bind();
  drawQuad(vertices, kTexturedFormat);
  if (gl.setCap != nullptr) gl.setCap(texture0Cap, previous);
}

void UIDirectRenderer::RenderQuad(FatVertex* vertices, Texture* texture) {
  StatTimer timer(TexQuad);
  bool clip = m_clippingEnabled;
  if (clip) m_clipRect.ClipBegin();
  texturedQuad(vertices, texture);
  if (clip) m_clipRect.ClipEnd();
}

void UIDirectRenderer::RenderQuad(FatVertex* vertices, Texture* texture, ShaderType shader) {
  StatTimer timer(TexQuad);
  bool clip = m_clippingEnabled;
  if (clip) m_clipRect.ClipBegin();
  // The range check protects the array index; an unknown shader is treated like one that was not
  // found.
  CompoundStateBlock* block = shader >= 0 && shader < ShaderTypeCount ? m_shaderBlocks[shader] : nullptr;
  if (block == nullptr) {
    // A data tree without the shader still shows the picture, in colour.
    texturedQuad(vertices, texture);
  } else {
    // The block receives the address of this function's own parameter, which is valid only until
    // the function returns.
    block->setVariable(0, &texture);
    uint32_t passes = block->getNumBlocks();
    // Each pass sets its state, draws the same four vertices again and then runs its inverse, so
    // no pass inherits state from the one before. A block with zero passes draws nothing.
    for (uint32_t pass = 0; pass < passes; ++pass) {
      if (std::shared_ptr<StateCommandBlock> commands = block->getBlock(pass)) commands->execute(nullptr);
      drawQuad(vertices, kTexturedFormat);
      if (std::shared_ptr<StateCommandBlock> inverse = block->getInvBlock(pass)) inverse->execute(nullptr);
    }
  }
  if (clip) m_clipRect.ClipEnd();
}

void UIDirectRenderer::RenderText(const UI::TextStyleView& text, unsigned long label) {
  UIFontView* font = UIFontView::instance();
  // Leaves before the timer is made, so a text without a font is not counted here, whereas the
  // overload for char strings counts it.
  if (font == nullptr) return;
  StatTimer timer(WCharText);
  TextState state(*font);
  Color_4b colour = text.GetColor();
  // Colour bytes become fractions of 1: 255 gives 1.0 and 51 gives 0.2.
  font->setColour(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
  font->setJustification(0);
  font->setDropShadow(text.GetDropShadow());
  // Offsets are in 800 x 600 virtual pixels with y down, hence the negated y: an offset of 2 and 3
  // becomes 0.0025 and -0.005.
  font->setDropShadowOffset(RenderUIPrim::GetDropShadowOffsetX() / 800.0f,
                            -RenderUIPrim::GetDropShadowOffsetY() / 600.0f);
  if (font->loadBitmapFont(text.GetFont())) font->setFont(text.GetFont().c_str());
  font->print(label);
}

void UIDirectRenderer::RenderText(float x, float y, const char* string, UIText& style) {
  StatTimer timer(CharText);
  UIFontView* font = UIFontView::instance();
  if (font == nullptr) return;
  TextState state(*font);
  // These defaults matter although ApplyFontStyle sets the same fields: it skips an out-of-range
  // justification or a font that fails to load, and the values set here then stand.
  font->setColour(1.0f, 1.0f, 1.0f, 1.0f);
  font->setFont("default");
  font->setJustification(0);
  UIFont::ApplyFontStyle(style);
  font->print(x, y, string);
}

void UIDirectRenderer::RenderLine(FatVertex* vertices) {
  StatTimer timer(Line);
  if (gl.renderPrimitive != nullptr) gl.renderPrimitive(lineList, 2, vertices, kColourFormat);
}

void UIDirectRenderer::RenderCustom(const UICustom* custom) {
  StatTimer timer(Custom);
  if (custom != nullptr && custom->function != nullptr) custom->function(custom->data);
}
