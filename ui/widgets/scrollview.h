#pragma once
// UI::ScrollView: a window onto a larger area of elements ("ScrollView" in descriptions),
// scrolled by a vertical and a horizontal scroll bar. Its children live in an inner contents
// frame that it moves and sizes as the bars move; the bars draw over the contents.
//
// Main thread only. Nothing here fails: arrays of the wrong length in a description are
// ignored, and short ones leave the values they do not give unchanged.

#include "ui/elements/frame.h"
#include "ui/widgets/scrollbar.h"

namespace UI {

class ScrollView : public InterfaceElement {
 public:
  /// The parts, then Load; no default style.
  explicit ScrollView(LuaConfig& state);
  /// A named child of parent (null: none) with the sheet's default scroll-view style.
  ScrollView(InterfaceElement* parent, const char* name);
  /// The default style, then other's settings and parts.
  ScrollView(const ScrollView& other);
  /// Element properties without children, switches, contents rectangle, offsets, both bars and
  /// the contents frame (with clones of its children).
  ScrollView& operator=(const ScrollView& other);
  ~ScrollView() override = default;

  InterfaceElement* clone() const override { return new ScrollView(*this); }
  void Load(LuaConfig& state);

  /// Children go to (and come from) the contents frame.
  void AddChildR(InterfaceElement* child) override;
  InterfaceElement* RemoveChildR(InterfaceElement* child) override;
  /// Destroys the contents frame's children; the bars stay.
  void ClearContents();
  /// Both offsets to 0, the rectangle stored, the contents placed and the bars updated.
  void SetContentsRect(const Rect_i& rect);
  const Rect_i& GetContentsRect() const { return m_contentsRect; }
  /// (0, 0, width less a visible vertical bar, height less a visible horizontal bar).
  Rect_i GetViewRect() const;
  /// Horizontal offset to 0 and the horizontal bar shown or hidden.
  void EnableHorizontalScrollbar(bool enable);
  /// The bars' ranges from the contents rectangle, their places and sizes along the edges.
  void UpdateScrollBars();
  void OnResize(int oldWidth, int oldHeight) override;
  /// The contents frame takes the view's background colour, then the element draws.
  void Draw2(const Vector_2i& position, const Rect_i& clip) override;

  static void OnScrollHorz(InterfaceElement* bar, int position);
  static void OnScrollVert(InterfaceElement* bar, int position);

  NewScrollBar* m_sbarVert = nullptr;
  NewScrollBar* m_sbarHorz = nullptr;
  NewFrame* m_contents = nullptr;
  bool m_scrollHorz = false;
  bool m_scrollVert = false;
  Rect_i m_contentsRect;
  int32_t m_scrollX = 0;
  int32_t m_scrollY = 0;

 private:
  void Init();
  /// The parts' names and orientations after an assignment; the view places them itself.
  void keepParts();
  /// Moves the contents frame by the offsets and sizes it to the view.
  void placeContents();
  /// Applies the sheet's default scroll-view style, when there is one.
  void applyDefaultStyle();
  /// The bars' signals are the view's own doing and move nothing.
  bool m_quietBars = false;
};

}  // namespace UI
