/*
 * Keeps an integer position in a range and turns clicks, wheel turns, track presses and thumb
 * drags into changes of it. Each of these ends in SetScrollPosition, which clamps, places the
 * thumb, writes the label and then tells OnScroll and the handlers. The bar owns two step buttons
 * and a thumb for either orientation, but only the current three are its children; SetOrientation
 * swaps them. The thumb reports drags through its pointer to the bar, so connectParts has to run
 * whenever parts are made or replaced.
 */
#include "ui/widgets/scrollbar.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "ui/elements/screen.h"
#include "ui/elements/stylesheet.h"
#include "ui/render/graphic.h"
#include "ui/screens/screenmanager.h"
#include "ui/widgets/text.h"
#include "ui/widgets/widgetsound.h"

namespace UI {

namespace {

constexpr unsigned long kScrollbarNameCapacity = 256;

// The edges count as outside: a part at 16 with length 144 is hit from 17 to 159.
bool strictlyInside(const Rect_i& r, const Vector_2i& p) {
  return r.x < p.x && r.y < p.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// connectParts runs several times over the same buttons; a handler entered twice would move the
// bar two steps per click.
void connectOnce(UISignal& signal, void (*handler)(InterfaceElement*)) {
  if (std::find(signal.begin(), signal.end(), handler) == signal.end()) signal.push_back(handler);
}

// Null for a button without a parent or under something other than a scroll bar, in which case the
// click handlers do nothing.
NewScrollBar* barOf(InterfaceElement* part) { return part != nullptr ? dynamic_cast<NewScrollBar*>(part->m_parent) : nullptr; }

}  // namespace

// ---- UI::ScrollBarTrackButton --------------------------------------------------------------------

void ScrollBarTrackButton::Draw2(const Vector_2i& position, const Rect_i& clip) {
  if (!m_backgroundGraphic) {
    NewButton::Draw2(position, clip);
    return;
  }
  // Centred for this drawing only: the graphic may be shared with other elements.
  const std::shared_ptr<Graphic> graphic = m_backgroundGraphic;
  // Put back after the drawing. A thumb 16 wide with a graphic 9 wide gives 3.5, cut to an offset
  // of 3; a graphic larger than the thumb gets a negative offset and sticks out on both sides.
  const Vector_2i saved = graphic->m_position;
  graphic->m_position = {static_cast<int>((m_size.width - graphic->m_size.width) * 0.5),
                         static_cast<int>((m_size.height - graphic->m_size.height) * 0.5)};
  NewButton::Draw2(position, clip);
  graphic->m_position = saved;
}

void ScrollBarTrackButton::OnMousePressed(const Vector_2i& position, const MouseButton& button) {
  NewButton::OnMousePressed(position, button);
  if ((button.m_buttons & 1) == 0) return;
  // OnMouseMoved drags only while the thumb holds this lock, so a press without it moves nothing.
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->LockMouseInput(this);
  m_grabPoint = position;
}

void ScrollBarTrackButton::OnMouseMoved(const Vector_2i& position, const MouseButton& button) {
  if ((button.m_buttons & 1) == 0 || m_scrollBar == nullptr || NewUIScreenManager::GetMouseInputLock() != this) return;
  // Both points are relative to the thumb, so their difference is how far it has to move. A thumb
  // at 40 grabbed at 5 with the mouse now at 12 asks for 47.
  m_scrollBar->SetScrollButtonPosition(
      {m_position.x + position.x - m_grabPoint.x, m_position.y + position.y - m_grabPoint.y});
}

void ScrollBarTrackButton::OnMouseReleased(const Vector_2i& position, const MouseButton& button) {
  NewButton::OnMouseReleased(position, button);
  if (m_scrollBar != nullptr) {
    // A copy, so that a handler may change the signal while the loop runs. The handlers run on
    // each release that reaches the thumb, whether or not it was moved.
    const UISignal handlers = m_scrollBar->m_releaseSignal;
    for (auto handler : handlers) handler(m_scrollBar);
  }
  m_grabPoint = {0, 0};
}

// ---- UI::NewScrollBar ----------------------------------------------------------------------------

NewScrollBar::NewScrollBar(LuaConfig& state) {
  Init();
  Load(state);
}

NewScrollBar::NewScrollBar(InterfaceElement* parent, const char* name) : InterfaceElement(parent, name) {
  Init();
  StyleSheet* sheet = StyleSheet::Current();
  if (const auto* style = sheet != nullptr ? static_cast<const NewScrollBar*>(sheet->DefaultStyle(StyleSheet::kScrollBar))
                                           : nullptr) {
    // Assigning the style takes over its name too, so the given one is kept aside.
    const std::string given = m_name;
    *this = *style;
    m_name = given;
  }
}

// The base is built empty and Init makes new parts before the assignment, because each bar
// destroys its own six buttons and must not share them.
NewScrollBar::NewScrollBar(const NewScrollBar& other) : InterfaceElement() {
  Init();
  *this = other;
}

void NewScrollBar::Init() {
  m_btnUp = new NewButton(nullptr, "m_btnUp");
  m_btnDown = new NewButton(nullptr, "m_btnDown");
  m_btnRight = new NewButton(nullptr, "m_btnRight");
  m_btnLeft = new NewButton(nullptr, "m_btnLeft");
  m_btnTrackVer = new ScrollBarTrackButton(nullptr, "m_btnTrackVer");
  m_btnTrackHorz = new ScrollBarTrackButton(nullptr, "m_btnTrackHorz");
  m_frmTrack = new NewFrame(this, "m_frmTrack");
  m_frmTrack->m_giveParentMouseInput = true;
  m_btnDecrease = m_btnUp;
  m_btnIncrease = m_btnDown;
  m_btnTrack = m_btnTrackVer;
  // A bar is usable without a style: its parts are children and connected from the start.
  connectParts();
  AddChildR(m_btnDecrease);
  AddChildR(m_btnIncrease);
  AddChildR(m_btnTrack);
}

NewScrollBar::~NewScrollBar() {
  // The current three leave the child list before they are destroyed, so that the list keeps no
  // pointer to them. The other three are not children, which is why the bar has to destroy all six
  // itself.
  detachCurrentParts();
  for (NewButton* part : {m_btnUp, m_btnDown, m_btnRight, m_btnLeft, static_cast<NewButton*>(m_btnTrackVer),
                          static_cast<NewButton*>(m_btnTrackHorz)})
    Destroy(part);
}

void NewScrollBar::connectParts() {
  connectOnce(m_btnUp->m_clickSignal, OnStepDownClicked);
  connectOnce(m_btnLeft->m_clickSignal, OnStepDownClicked);
  connectOnce(m_btnDown->m_clickSignal, OnStepUpClicked);
  connectOnce(m_btnRight->m_clickSignal, OnStepUpClicked);
  m_btnTrackVer->m_scrollBar = this;
  m_btnTrackHorz->m_scrollBar = this;
}

// Has to run before the three current pointers are changed; afterwards the old parts could no
// longer be found and would stay children.
void NewScrollBar::detachCurrentParts() {
  for (InterfaceElement* part : {static_cast<InterfaceElement*>(m_btnDecrease), static_cast<InterfaceElement*>(m_btnIncrease),
                                 static_cast<InterfaceElement*>(m_btnTrack)})
    if (part != nullptr) RemoveChildR(part);
}

NewScrollBar& NewScrollBar::operator=(const NewScrollBar& other) {
  if (this == &other) return *this;
  // The signals of this bar are not assigned: its handlers stay, and the SetScrollPosition at the
  // end calls them.
  CopyNoChildren(other);
  m_scrollPosition = other.m_scrollPosition;
  m_rangeMax = other.m_rangeMax;
  m_rangeMin = other.m_rangeMin;
  m_stepSize = other.m_stepSize;
  m_pageSize = other.m_pageSize;
  m_resizeToParent = other.m_resizeToParent;
  m_orientation = other.m_orientation;
  m_sliderTextLabel = other.m_sliderTextLabel;
  *m_btnUp = *other.m_btnUp;
  *m_btnDown = *other.m_btnDown;
  *m_btnRight = *other.m_btnRight;
  *m_btnLeft = *other.m_btnLeft;
  // Assigned as plain buttons, so that m_scrollBar is left alone; a full assignment would make
  // this thumb drag the other bar.
  static_cast<NewButton&>(*m_btnTrackVer) = *other.m_btnTrackVer;
  static_cast<NewButton&>(*m_btnTrackHorz) = *other.m_btnTrackHorz;
  m_frmTrack->CopyNoChildren(*other.m_frmTrack);
  m_frmTrack->m_giveParentMouseInput = true;
  m_soundOnPage = other.m_soundOnPage;
  connectParts();
  // The order matters: the orientation picks the parts, OnResize places them by the final size,
  // and only then can the thumb be put at the clamped position.
  SetOrientation(m_orientation);
  OnResize(m_size.width, m_size.height);
  SetScrollPosition(m_scrollPosition);
  return *this;
}

template <class Part>
void NewScrollBar::replacePart(LuaConfig& state, const char* key, Part*& part) {
  // Without a table under the key, the part from the style or from Init stays.
  if (state.GetType(key) != LuaConfig::LT_TABLE) return;
  state.PushTable(key);
  auto* fresh = new Part(state);
  state.PopTable();
  RemoveChildR(part);
  // The current pointers may refer to the old part, so they are moved to the new one before it is
  // destroyed. The new part is not yet a child; the SetOrientation call later in Load adds it.
  if (m_btnIncrease == part) m_btnIncrease = fresh;
  if (m_btnDecrease == part) m_btnDecrease = fresh;
  // Only a thumb can be the current track button; for a plain button the assignment would not
  // compile.
  if constexpr (std::is_same_v<Part, ScrollBarTrackButton>) {
    if (m_btnTrack == part) m_btnTrack = fresh;
  }
  Destroy(part);
  part = fresh;
}

void NewScrollBar::Load(LuaConfig& state) {
  char name[kScrollbarNameCapacity];
  StyleSheet* sheet = StyleSheet::Current();
  const NewScrollBar* style = nullptr;
  if (sheet != nullptr) {
    style = state.GetString("scrollBarStyle", name, sizeof name)
                ? sheet->FindScrollBarStyle(state, name)
                : static_cast<const NewScrollBar*>(sheet->DefaultStyle(StyleSheet::kScrollBar));
  }
  // The style comes first, so that the description's own keys override it.
  if (style != nullptr) *this = *style;

  std::vector<int> range;
  if (state.GetIntArray("range", range) && range.size() >= 2) {
    m_rangeMin = range[0];
    // Corrected as SetRange corrects it.
    m_rangeMax = std::max(range[0], range[1]);
  }
  int value = 0;
  // Stored unclamped; the SetScrollPosition at the end of Load brings it into the range.
  if (state.GetInt("scrollPosition", value)) m_scrollPosition = value;
  if (state.GetInt("stepSize", value)) m_stepSize = value;
  if (state.GetInt("pageSize", value)) m_pageSize = value;
  state.GetBool("resizeToParent", m_resizeToParent);
  state.GetString("sliderTextLabel", m_sliderTextLabel);

  replacePart(state, "UpButton", m_btnUp);
  replacePart(state, "DownButton", m_btnDown);
  replacePart(state, "RightButton", m_btnRight);
  replacePart(state, "LeftButton", m_btnLeft);
  replacePart(state, "TrackVertButton", m_btnTrackVer);
  replacePart(state, "TrackHorzButton", m_btnTrackHorz);
  if (state.GetType("TrackFrame") == LuaConfig::LT_TABLE) {
    state.PushTable("TrackFrame");
    // The frame is a temporary whose settings are copied, so the track frame itself remains the
    // same child, with its own name and mouse flag.
    NewFrame frame(state);
    state.PopTable();
    const std::string given = m_frmTrack->m_name;
    m_frmTrack->CopyNoChildren(frame);
    m_frmTrack->m_name = given;
    m_frmTrack->m_giveParentMouseInput = true;
  }
  // Parts built from this bar's own tables are connected like the ones they replace.
  connectParts();

  state.GetString("soundOnPage", m_soundOnPage);
  if (state.GetString("orientation", name, sizeof name)) {
    if (std::string(name) == "Vertical") {
      m_orientation = eVertical;
    } else if (std::string(name) == "Horizontal") {
      m_orientation = eHorizontal;
    } else {
      // The description's own name is read further on; the warning names it already.
      std::string described = m_name;
      state.GetString("name", described);
      dbWarningfAux(0, "Invalid orientation in %s style, must be Vertical or Horizontal", described.c_str());
    }
  }
  SetOrientation(m_orientation);
  LoadNoChildren(state);
  // Repeated because LoadNoChildren reads the element's own keys, after which the bar has to be
  // fitted to its parent again.
  SetOrientation(m_orientation);
  OnResize(m_size.width, m_size.height);
  SetScrollPosition(m_scrollPosition);
}

void NewScrollBar::SetOrientation(ScrollBarOrientation orientation) {
  detachCurrentParts();
  m_orientation = orientation;
  const bool vertical = orientation == eVertical;
  m_btnDecrease = vertical ? m_btnUp : m_btnLeft;
  m_btnIncrease = vertical ? m_btnDown : m_btnRight;
  m_btnTrack = vertical ? m_btnTrackVer : m_btnTrackHorz;
  // The bar takes its length from the parent and its thickness from the increase button, so the
  // current buttons must be chosen before this.
  if (m_parent != nullptr && m_resizeToParent) {
    if (vertical)
      Resize(m_btnIncrease->GetWidth(), m_parent->GetHeight());
    else
      Resize(m_parent->GetWidth(), m_btnIncrease->GetHeight());
  }
  AddChildR(m_btnDecrease);
  AddChildR(m_btnIncrease);
  AddChildR(m_btnTrack);
}

void NewScrollBar::SetRange(int minimum, int maximum) {
  m_rangeMin = minimum;
  m_rangeMax = std::max(minimum, maximum);
  SetScrollPosition(m_scrollPosition);
}

void NewScrollBar::SetScrollPosition(int position) {
  // std::clamp needs its lower bound not to exceed the upper one; the inner max ensures that even
  // if the public range fields were written directly.
  m_scrollPosition = std::clamp(position, m_rangeMin, std::max(m_rangeMin, m_rangeMax));
  UpdateTrackButton();
  if (!m_sliderTextLabel.empty() && m_parentScreen != nullptr) {
    if (auto* label = dynamic_cast<NewTextLabel*>(m_parentScreen->FindNamedElement(m_sliderTextLabel.c_str()))) {
      // Enough for the longest int, 11 characters with its sign, and the terminator.
      wchar_t text[16];
      std::swprintf(text, 16, L"%d", m_scrollPosition);
      label->SetText(text, true);
    }
  }
  OnScroll(m_scrollPosition);
  // Handlers are called even if the position is the same as before. The position is read again for
  // each one, so if a handler moves the bar, those after it get the newer value.
  const UIIntSignal handlers = m_scrollSignal;
  for (auto handler : handlers) handler(this, m_scrollPosition);
}

void NewScrollBar::SetScalarScrollPosition(float fraction) {
  const double width = static_cast<double>(m_rangeMax) - m_rangeMin;
  // The added 0.5 rounds to the nearest position for fractions from 0 to 1: in a range of 0 to 10,
  // 0.36 gives 4.1, cut to 4.
  SetScrollPosition(m_rangeMin + static_cast<int>(0.5 + fraction * width));
}

float NewScrollBar::GetScalarPosition() const {
  const int64_t width = static_cast<int64_t>(m_rangeMax) - m_rangeMin;
  if (width <= 0) return 0.0f;
  return static_cast<float>(static_cast<int64_t>(m_scrollPosition) - m_rangeMin) / static_cast<float>(width);
}

// Only the increase button is measured; the layout takes the decrease button to be equally long.
int NewScrollBar::buttonLength() const {
  if (m_btnIncrease == nullptr) return 0;
  return m_orientation == eVertical ? m_btnIncrease->GetHeight() : m_btnIncrease->GetWidth();
}

int NewScrollBar::trackLength() const {
  // A height of 200 with margins of 2 and buttons of 16 leaves a track of 200 - 4 - 32 = 164.
  const int bar = m_orientation == eVertical ? m_size.height - 2 * m_marginHeight : m_size.width - 2 * m_marginWidth;
  return bar - 2 * buttonLength();
}

void NewScrollBar::UpdateTrackButton() {
  const int64_t range = static_cast<int64_t>(m_rangeMax) - m_rangeMin;
  const bool vertical = m_orientation == eVertical;
  const int b = buttonLength();
  // An empty range hides the thumb and disables the step buttons, and the thumb is parked at the
  // start of the track.
  m_btnTrack->m_visible = range > 0;
  if (m_btnIncrease != nullptr) m_btnIncrease->SetEnabled(range > 0);
  if (m_btnDecrease != nullptr) m_btnDecrease->SetEnabled(range > 0);
  if (range <= 0) {
    if (vertical)
      m_btnTrack->Move(0, b);
    else
      m_btnTrack->Move(b, 0);
    return;
  }
  const int track = trackLength();
  // A step of 0 or less gives no shrinking: the thumb takes the whole track.
  int length = track;
  if (m_stepSize > 0) {
    // The thumb gives up one pixel per step in the range: a track of 164, a range of 100 and a
    // step of 5 give 164 - 20 = 144. If the steps would use up the track, as with a range of 1000,
    // one pixel is left. The product is 64-bit so that it cannot overflow.
    length = range < static_cast<int64_t>(track) * m_stepSize
                 ? track - static_cast<int>(static_cast<float>(range) / static_cast<float>(m_stepSize))
                 : 1;
  }
  if (vertical)
    m_btnTrack->Resize(m_btnTrack->GetWidth(), length);
  else
    m_btnTrack->Resize(length, m_btnTrack->GetHeight());
  // Read back from the thumb, so that the offset fits the length it really has after Resize. With
  // 144 of 164 and position 50 of 0 to 100, the offset is 0.5 * 20 + 16 = 26.
  const int t = vertical ? m_btnTrack->GetHeight() : m_btnTrack->GetWidth();
  const float f = static_cast<float>(static_cast<int64_t>(m_scrollPosition) - m_rangeMin) / static_cast<float>(range);
  const int offset = static_cast<int>(f * static_cast<float>(track - t) + static_cast<float>(b));
  if (vertical)
    m_btnTrack->Move(0, offset);
  else
    m_btnTrack->Move(offset, 0);
}

void NewScrollBar::SetScrollButtonPosition(const Vector_2i& position) {
  const int t = m_orientation == eVertical ? m_btnTrack->GetHeight() : m_btnTrack->GetWidth();
  // The reverse of the offset in UpdateTrackButton: with 20 pixels free and buttons of 16, a thumb
  // at 26 gives 10 * 100 / 20 = 50. A thumb that fills the track has no room to move and gives the
  // minimum.
  const int64_t free = static_cast<int64_t>(trackLength()) - t;
  const int64_t d = static_cast<int64_t>(along(position)) - buttonLength();
  int64_t result = m_rangeMin;
  if (free > 0) {
    result = m_rangeMin + d * (static_cast<int64_t>(m_rangeMax) - m_rangeMin) / free;
    // Clamped while still 64-bit, since a drag far past either end may give a value that an int
    // cannot hold.
    result = std::clamp<int64_t>(result, m_rangeMin, std::max(m_rangeMin, m_rangeMax));
  }
  SetScrollPosition(static_cast<int>(result));
}

// Lasts until the next UpdateTrackButton, which sets the same three states from the range.
void NewScrollBar::SetScrollBarEnabled(bool enabled) {
  m_btnTrack->m_visible = enabled;
  if (m_btnIncrease != nullptr) m_btnIncrease->SetEnabled(enabled);
  if (m_btnDecrease != nullptr) m_btnDecrease->SetEnabled(enabled);
}

int NewScrollBar::GetMinScrollBarSize() const {
  const int t = m_orientation == eVertical ? m_btnTrack->GetHeight() : m_btnTrack->GetWidth();
  // Uses the thumb's present length, so the result changes with range and step.
  return t + 2 * buttonLength() + 2;
}

void NewScrollBar::stepBy(int delta) {
  // Added in 64 bits, so that a step near the ends of the int range is clamped instead of
  // overflowing.
  const int64_t moved = static_cast<int64_t>(m_scrollPosition) + delta;
  SetScrollPosition(static_cast<int>(std::clamp<int64_t>(moved, m_rangeMin, std::max(m_rangeMin, m_rangeMax))));
}

void NewScrollBar::OnStepDownClicked(InterfaceElement* button) {
  // The signal passes only the button, so the bar is found through its parent.
  if (NewScrollBar* bar = barOf(button)) bar->stepBy(-bar->m_stepSize);
}

void NewScrollBar::OnStepUpClicked(InterfaceElement* button) {
  if (NewScrollBar* bar = barOf(button)) bar->stepBy(bar->m_stepSize);
}

void NewScrollBar::OnMouseWheelUp() { stepBy(-m_stepSize); }
void NewScrollBar::OnMouseWheelDown() { stepBy(m_stepSize); }

void NewScrollBar::OnMousePressed(const Vector_2i& position, const MouseButton&) {
  // The press point is given from the bar's corner; its parts sit in its content box.
  const Vector_2i point{position.x - m_marginWidth, position.y - m_marginHeight};
  for (const InterfaceElement* part : {static_cast<InterfaceElement*>(m_btnTrack),
                                       static_cast<InterfaceElement*>(m_btnIncrease),
                                       static_cast<InterfaceElement*>(m_btnDecrease)})
    if (part != nullptr && strictlyInside(part->GetDimensions(), point)) return;
  // A press before the thumb's near edge pages towards the minimum, any other towards the maximum.
  // With the thumb at 26, a press at 20 goes back one page.
  stepBy(along(point) < along(m_btnTrack->GetPosition()) ? -m_pageSize : m_pageSize);
  PlayWidgetSound(m_soundOnPage);
}

void NewScrollBar::OnResize(int, int) {
  // A resize while the parts are being made (a parent laying out its new child) waits for them.
  if (m_frmTrack == nullptr || m_btnTrack == nullptr) return;
  // Everything is placed from m_size, and the old size passed in is ignored; this is why the bar
  // can call OnResize itself to lay out its parts.
  const int b = buttonLength();
  if (m_orientation == eVertical) {
    // Positions count from inside the margin, so both margins come off: 200 - 16 - 4 = 180 for the
    // far button.
    if (m_btnIncrease != nullptr) m_btnIncrease->Move(0, m_size.height - b - 2 * m_marginHeight);
    if (m_btnDecrease != nullptr) m_btnDecrease->Move(0, 0);
    m_frmTrack->Move(0, b);
    m_frmTrack->Resize(m_size.width, m_size.height - 2 * b - 2 * m_marginHeight);
  } else {
    if (m_btnIncrease != nullptr) m_btnIncrease->Move(m_size.width - b - 2 * m_marginWidth, 0);
    if (m_btnDecrease != nullptr) m_btnDecrease->Move(0, 0);
    m_frmTrack->Move(b, 0);
    m_frmTrack->Resize(m_size.width - 2 * b - 2 * m_marginWidth, m_size.height);
  }
  // The track length has changed, so the thumb's length and offset are worked out again.
  UpdateTrackButton();
}

// While a bar is being constructed, SetScrollPosition reaches this version even if a derived class
// overrides it.
void NewScrollBar::OnScroll(int) {}

}  // namespace UI
