#pragma once
// UI::NewScrollBar: the scroll bar and slider ("ScrollBar" in descriptions). An integer position
// within a range, shown by a thumb sliding in a track between two step buttons, vertical or
// horizontal. Step buttons and the wheel move by a step, a press on the track beside the thumb
// by a page, dragging the thumb sets the position directly. Handlers of m_scrollSignal hear
// every change; "sliderTextLabel" names a text label of the bar's screen that shows it.
//
// UI::ScrollBarTrackButton: the thumb, a button that holds the screen manager's mouse lock
// while it is dragged.
//
// Main thread only. Nothing here fails: a bad "orientation" warns and keeps the old one; a
// step of 0 or less and an empty range never divide.

#include <string>

#include "ui/elements/frame.h"
#include "ui/widgets/button.h"

namespace UI {

class NewScrollBar;

enum ScrollBarOrientation : int32_t { eVertical = 0, eHorizontal = 1 };

class ScrollBarTrackButton : public NewButton {
 public:
  /// A named thumb without parent and without bar.
  ScrollBarTrackButton(InterfaceElement* parent, const char* name) : NewButton(parent, name) {}
  /// A thumb loaded from the description on top of state, without bar.
  explicit ScrollBarTrackButton(LuaConfig& state) : NewButton(state) {}
  ScrollBarTrackButton(const ScrollBarTrackButton& other) = default;
  ~ScrollBarTrackButton() override = default;

  InterfaceElement* clone() const override { return new ScrollBarTrackButton(*this); }
  /// Centres the background graphic in the thumb for this drawing only.
  void Draw2(const Vector_2i& position, const Rect_i& clip) override;
  void OnMousePressed(const Vector_2i& position, const MouseButton& button) override;
  void OnMouseMoved(const Vector_2i& position, const MouseButton& button) override;
  void OnMouseReleased(const Vector_2i& position, const MouseButton& button) override;

  NewScrollBar* m_scrollBar = nullptr;
  Vector_2i m_grabPoint;  ///< the press point within the thumb while dragging
};

class NewScrollBar : public InterfaceElement {
 public:
  /// Init, then Load.
  explicit NewScrollBar(LuaConfig& state);
  /// Named name under parent, Init, then the default scroll-bar style when the sheet has one.
  NewScrollBar(InterfaceElement* parent, const char* name);
  NewScrollBar(const NewScrollBar& other);
  /// The settings and the parts' settings; the parts are connected to this bar.
  NewScrollBar& operator=(const NewScrollBar& other);
  ~NewScrollBar() override;

  InterfaceElement* clone() const override { return new NewScrollBar(*this); }
  void Load(LuaConfig& state);

  void SetOrientation(ScrollBarOrientation orientation);
  ScrollBarOrientation GetOrientation() const { return m_orientation; }
  /// A maximum below the minimum is raised to it; the position is kept in the range.
  void SetRange(int minimum, int maximum);
  void GetRange(int& minimum, int& maximum) const {
    minimum = m_rangeMin;
    maximum = m_rangeMax;
  }
  /// Clamps, places the thumb, updates the slider label, then OnScroll and the handlers.
  void SetScrollPosition(int position);
  int GetScrollPosition() const { return m_scrollPosition; }
  void SetScalarScrollPosition(float fraction);
  /// The position's share of the range from its minimum; 0 for an empty range.
  float GetScalarPosition() const;
  /// The position the thumb placed at position (bar coordinates) stands for.
  void SetScrollButtonPosition(const Vector_2i& position);
  void UpdateTrackButton();
  void SetScrollBarEnabled(bool enabled);
  int GetScrollButtonWidth() const { return m_btnIncrease != nullptr ? m_btnIncrease->GetWidth() : 0; }
  int GetScrollButtonHeight() const { return m_btnIncrease != nullptr ? m_btnIncrease->GetHeight() : 0; }
  int GetMinScrollBarSize() const;

  static void OnStepDownClicked(InterfaceElement* button);
  static void OnStepUpClicked(InterfaceElement* button);

  void OnMousePressed(const Vector_2i& position, const MouseButton& button) override;
  void OnResize(int oldWidth, int oldHeight) override;
  void OnMouseWheelUp() override;
  void OnMouseWheelDown() override;
  /// Called on every position change before the handlers.
  virtual void OnScroll(int position);

  NewButton* m_btnIncrease = nullptr;
  NewButton* m_btnDecrease = nullptr;
  ScrollBarTrackButton* m_btnTrack = nullptr;
  int32_t m_scrollPosition = 0;
  int32_t m_rangeMax = 100;
  int32_t m_rangeMin = 0;
  int32_t m_stepSize = 5;
  int32_t m_pageSize = 20;
  bool m_resizeToParent = true;
  ScrollBarOrientation m_orientation = eVertical;
  NewButton* m_btnUp = nullptr;
  NewButton* m_btnDown = nullptr;
  NewButton* m_btnRight = nullptr;
  NewButton* m_btnLeft = nullptr;
  ScrollBarTrackButton* m_btnTrackVer = nullptr;
  ScrollBarTrackButton* m_btnTrackHorz = nullptr;
  NewFrame* m_frmTrack = nullptr;
  std::string m_sliderTextLabel;
  UIIntSignal m_scrollSignal;  ///< (bar, position) after each change
  UISignal m_releaseSignal;    ///< (bar) when a dragged thumb is let go
  std::string m_soundOnPage;

 private:
  /// The defaults and the parts; the parts are connected at once.
  void Init();
  /// Each step button to its handler exactly once, each thumb to this bar.
  void connectParts();
  /// Takes the current decrease button, increase button and thumb out of the children.
  void detachCurrentParts();
  /// Replaces part by the one built from the description table key, when there is one.
  template <class Part>
  void replacePart(LuaConfig& state, const char* key, Part*& part);
  /// Moves by delta, clamped to the range.
  void stepBy(int delta);
  /// Bar length less both step buttons, and the button length b.
  int trackLength() const;
  int buttonLength() const;
  int along(const Vector_2i& point) const { return m_orientation == eVertical ? point.y : point.x; }
};

}  // namespace UI
