/*
 * Shows part of a larger contents frame and moves that frame when a scroll bar moves. Init builds
 * the frame and both bars as direct children and connects the bars' signals; a moved bar then
 * calls OnScrollHorz or OnScrollVert, which store the offset and run placeContents. Changes of
 * rectangle, size or visibility go the other way, through UpdateScrollBars, which sets the bars'
 * places and ranges. Both ways share m_quietBars: while it is true the bars' signals are ignored,
 * so setting up a bar does not alter the offsets.
 */
#include "ui/widgets/scrollview.h"

#include <algorithm>
#include <string>
#include <utility>

#include "lua/luaconfig.h"
#include "ui/elements/stylesheet.h"
#include "ui/render/graphic.h"

namespace UI {

namespace {

/// Style names: shorter than this, or ignored.
constexpr unsigned long kScrollviewNameCapacity = 255;

}  // namespace

ScrollView::ScrollView(LuaConfig& state) {
  Init();
  UpdateScrollBars();
  Load(state);
}

ScrollView::ScrollView(InterfaceElement* parent, const char* name) : InterfaceElement(parent, name) {
  Init();
  UpdateScrollBars();
  applyDefaultStyle();
}

// Starts from an empty base, not a base copy, which would clone other's bars and frame as extra
// children beside those Init makes. Init must come before the assignment, since that writes
// through the part pointers.
ScrollView::ScrollView(const ScrollView& other) : InterfaceElement() {
  Init();
  UpdateScrollBars();
  applyDefaultStyle();
  *this = other;
}

void ScrollView::Init() {
  // The parts are the view's own children, in drawing order: its AddChildR hands others to the
  // contents frame.
  m_contents = new NewFrame(nullptr, "m_contents");
  InterfaceElement::AddChildR(m_contents);
  m_sbarHorz = new NewScrollBar(nullptr, "m_sbarHorz");
  InterfaceElement::AddChildR(m_sbarHorz);
  m_sbarVert = new NewScrollBar(nullptr, "m_sbarVert");
  InterfaceElement::AddChildR(m_sbarVert);
  keepParts();
  // The handlers find their view through the bar's m_parent, so a bar has to stay a direct child
  // of the view for its signal to work.
  m_sbarHorz->m_scrollSignal.push_back(OnScrollHorz);
  m_sbarVert->m_scrollSignal.push_back(OnScrollVert);
}

// Run after anything has been assigned to the parts: a style or description can bring in other
// names, orientations or resize flags, and this puts back the ones the view relies on.
void ScrollView::keepParts() {
  m_contents->m_name = "m_contents";
  m_sbarHorz->m_name = "m_sbarHorz";
  m_sbarVert->m_name = "m_sbarVert";
  m_quietBars = true;
  m_sbarHorz->SetOrientation(eHorizontal);
  m_sbarVert->SetOrientation(eVertical);
  m_quietBars = false;
  // Placed by the view: a resize of the view must not stretch them over it.
  for (InterfaceElement* part : {static_cast<InterfaceElement*>(m_contents), static_cast<InterfaceElement*>(m_sbarHorz),
                                 static_cast<InterfaceElement*>(m_sbarVert)})
    part->m_resizeToParent = false;
}

void ScrollView::applyDefaultStyle() {
  StyleSheet* sheet = StyleSheet::Current();
  const auto* style = sheet != nullptr ? static_cast<const ScrollView*>(sheet->DefaultStyle(StyleSheet::kScrollView))
                                       : nullptr;
  if (style == nullptr || style == this) return;
  // The assignment below brings the style's name along with its properties, so the view's own is
  // held here and put back.
  const std::string given = m_name;
  *this = *style;
  m_name = given;
}

ScrollView& ScrollView::operator=(const ScrollView& other) {
  if (this == &other) return *this;
  CopyNoChildren(other);
  m_scrollHorz = other.m_scrollHorz;
  m_scrollVert = other.m_scrollVert;
  m_contentsRect = other.m_contentsRect;
  m_scrollX = other.m_scrollX;
  m_scrollY = other.m_scrollY;
  // The bars are written into, not replaced, so the pointers and the child list stay valid.
  // Without the flag, a signal sent during the copy could overwrite the offsets just taken from
  // other.
  m_quietBars = true;
  *m_sbarVert = *other.m_sbarVert;
  *m_sbarHorz = *other.m_sbarHorz;
  m_quietBars = false;
  static_cast<InterfaceElement&>(*m_contents) = *other.m_contents;
  keepParts();
  UpdateScrollBars();
  return *this;
}

// Goes from general to specific, so later sources override earlier ones: the named style, the
// description's own entries, then the tables for the bars and the frame. The bars are laid out
// last because those tables may change their buttons.
void ScrollView::Load(LuaConfig& state) {
  char name[kScrollviewNameCapacity];
  if (state.GetString("scrollViewStyle", name, sizeof name)) {
    StyleSheet* sheet = StyleSheet::Current();
    if (const ScrollView* style = sheet != nullptr ? sheet->FindScrollViewStyle(state, name) : nullptr) {
      const std::string given = m_name;
      *this = *style;
      m_name = given;
    }
  }
  LoadNoChildren(state);
  state.GetBool("scrollHorz", m_scrollHorz);
  state.GetBool("scrollVert", m_scrollVert);
  int rect[4];
  const int n = state.GetIntArray("contentsRect", rect, 4);
  int32_t* parts[4] = {&m_contentsRect.x, &m_contentsRect.y, &m_contentsRect.width, &m_contentsRect.height};
  // Only the numbers read are stored: with n = 2, x and y are replaced while width and height keep
  // their earlier values.
  for (int i = 0; i < n; ++i) *parts[i] = rect[i];
  // Taken now, applied at the next placement.
  ReadPair(state, "scrollPosition", m_scrollX, m_scrollY);

  for (auto [key, bar] : {std::pair{"VertScrollBar", m_sbarVert}, std::pair{"HorzScrollBar", m_sbarHorz}}) {
    if (state.GetType(key) != LuaConfig::LT_TABLE) continue;
    // The temporary bar reads from the table pushed here. The pop comes right after, so that later
    // keys are looked up in the view's own table again.
    state.PushTable(key);
    auto* built = new NewScrollBar(state);
    state.PopTable();
    m_quietBars = true;
    *bar = *built;
    m_quietBars = false;
    Destroy(built);
  }
  if (state.GetType("ContentsFrame") == LuaConfig::LT_TABLE) {
    state.PushTable("ContentsFrame");
    auto* built = new NewFrame(state);
    state.PopTable();
    static_cast<InterfaceElement&>(*m_contents) = *built;
    Destroy(built);
  }
  keepParts();
  UpdateScrollBars();
}

void ScrollView::AddChildR(InterfaceElement* child) { m_contents->AddChildR(child); }

InterfaceElement* ScrollView::RemoveChildR(InterfaceElement* child) { return m_contents->RemoveChildR(child); }

void ScrollView::ClearContents() { m_contents->DestroyAllChildren(); }

Rect_i ScrollView::GetViewRect() const {
  const int vbar = m_sbarVert->m_visible ? m_sbarVert->GetWidth() : 0;
  const int hbar = m_sbarHorz->m_visible ? m_sbarHorz->GetHeight() : 0;
  return Rect_i(0, 0, m_size.width - vbar, m_size.height - hbar);
}

void ScrollView::placeContents() {
  const Rect_i view = GetViewRect();
  m_contents->Move(-m_scrollX, -m_scrollY);
  // Adding the offset keeps the right and lower edges in place while the origin moves out of view:
  // contents 500 wide in a view of 200, scrolled by 50, give a frame at -50 that is 250 wide and
  // so ends at 200.
  m_contents->Resize(std::min(m_contentsRect.width, view.width) + m_scrollX,
                     std::min(m_contentsRect.height, view.height) + m_scrollY);
}

void ScrollView::SetContentsRect(const Rect_i& rect) {
  m_scrollX = m_scrollY = 0;
  m_contentsRect = rect;
  placeContents();
  UpdateScrollBars();
  // The bars show the offsets: back at their starts.
  m_quietBars = true;
  // Set after UpdateScrollBars, so that the positions meet the new ranges and not the old ones.
  m_sbarHorz->SetScrollPosition(0);
  m_sbarVert->SetScrollPosition(0);
  m_quietBars = false;
}

void ScrollView::EnableHorizontalScrollbar(bool enable) {
  m_scrollX = 0;
  // Changed before the calls below, as both go through GetViewRect, which leaves room only for a
  // visible bar.
  m_sbarHorz->m_visible = enable;
  placeContents();
  UpdateScrollBars();
  m_quietBars = true;
  m_sbarHorz->SetScrollPosition(0);
  m_quietBars = false;
}

void ScrollView::UpdateScrollBars() {
  // Each bar lies along its edge, as thick as its step buttons; the other bar's thickness is
  // taken from its buttons too, so the result does not depend on which bar is sized first.
  const int horzHeight = m_sbarHorz->GetScrollButtonHeight();
  const int vertWidth = m_sbarVert->GetScrollButtonWidth();
  // A hidden bar takes no room: in a view 300 wide with buttons 16 wide, the horizontal bar is 284
  // wide beside a visible vertical bar and 300 beside a hidden one.
  const int vbar = m_sbarVert->m_visible ? vertWidth : 0;
  const int hbar = m_sbarHorz->m_visible ? horzHeight : 0;
  m_sbarHorz->Move(0, m_size.height - horzHeight);
  m_sbarHorz->Resize(m_size.width - vbar, horzHeight);
  m_sbarVert->Move(m_size.width - vertWidth, 0);
  m_sbarVert->Resize(vertWidth, m_size.height - hbar);
  // Asked for only now, because GetViewRect reads the bar sizes that the Resize calls above have
  // just set.
  const Rect_i view = GetViewRect();
  // A new range re-announces the bars' positions; the offsets change only when one is moved.
  m_quietBars = true;
  // The range ends where the last part of the contents fills the view: contents from 0, 500 wide,
  // in a view of 200 give 0 to 300.
  m_sbarHorz->SetRange(m_contentsRect.x, m_contentsRect.x + m_contentsRect.width - view.width);
  m_sbarVert->SetRange(m_contentsRect.y, m_contentsRect.y + m_contentsRect.height - view.height);
  m_quietBars = false;
}

void ScrollView::OnResize(int, int) { UpdateScrollBars(); }

void ScrollView::Draw2(const Vector_2i& position, const Rect_i& clip) {
  m_contents->m_backgroundColor = m_backgroundColor;
  InterfaceElement::Draw2(position, clip);
}

void ScrollView::OnScrollHorz(InterfaceElement* bar, int position) {
  // The handler is static, so the view is found from the bar; a bar without a ScrollView as parent
  // is ignored.
  auto* view = bar != nullptr ? dynamic_cast<ScrollView*>(bar->m_parent) : nullptr;
  if (view == nullptr || view->m_quietBars) return;
  view->m_scrollX = position;
  view->placeContents();
}

void ScrollView::OnScrollVert(InterfaceElement* bar, int position) {
  auto* view = bar != nullptr ? dynamic_cast<ScrollView*>(bar->m_parent) : nullptr;
  if (view == nullptr || view->m_quietBars) return;
  view->m_scrollY = position;
  view->placeContents();
}

}  // namespace UI
