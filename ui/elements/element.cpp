/*
 * Builds the UI tree: elements own their children, copy them deeply, lay them out, turn events
 * into hooks, signals and Lua scripts, and draw themselves clipped to their parent. A size or
 * position change climbs to the parent through notices, which lay it out again, while resizes also
 * go down to children that stretch with it. An event runs sound, hook, signal callbacks and script
 * in that order, where the event has them. As callbacks and scripts may destroy elements, events
 * and drawing open a dispatch: Destroy then only marks the subtree and queues its root, and the
 * outermost dispatch deletes it at its end.
 */
#include "ui/elements/element.h"

#include <algorithm>
#include <cwchar>

#include "core/strings.h"
#include "lua/luaconfig.h"
#include "ui/elements/screen.h"
#include "ui/elements/stylesheet.h"
#include "ui/elements/upcalls.h"
#include "ui/render/graphic.h"
#include "ui/render/renderuiprim.h"
#include "ui/render/uisound.h"

namespace UI {

// Source of m_id, and only ever raised, so ids follow creation order from 0 and a clone gets its
// own. RemoveChildR and FindElement rely on ids being distinct.
uint32_t InterfaceElement::ms_count = 0;
KeyBinderFunc InterfaceElement::ms_keybinder = nullptr;

// Runs a script hook to its end before returning. An empty hook costs only the test, and without a
// global Lua state the hook is skipped silently, so callers need not check either case.
void RunLuaString(const std::string& text) {
  if (text.empty()) return;
  LuaConfig* state = LuaGetGlobalState();
  if (state == nullptr) return;
  // A copy: the script may change the very hook it runs from.
  const std::string chunk = text;
  state->RunString(chunk.c_str(), false);
}

namespace {

// Open dispatches (events, drawing); elements whose destruction is asked for meanwhile wait in
// the graveyard until the outermost one ends.
int s_dispatchDepth = 0;
std::vector<InterfaceElement*> s_graveyard;

void playSound(const std::string& name) {
  if (!name.empty()) UISoundManager::Instance()->PlaySound(name.c_str());
}

/// Calls each callback of signal connected before the call began and still connected when its
/// turn comes; stops when the element is doomed meanwhile. False when it was.
template <class Signal, class... Args>
bool callSignal(const Signal& signal, const bool& doomed, Args... args) {
  using Function = typename Signal::value_type;
  constexpr size_t kInline = 8;
  // The empty case leaves before the inline array is built, since most of the work here is copying
  // callables. Up to 8 callbacks are then copied onto the stack, and a ninth moves the whole
  // snapshot to the heap.
  const size_t count = signal.size();
  if (count == 0) return !doomed;
  Function inlineCopy[kInline];
  std::vector<Function> heapCopy;
  const Function* snapshot = inlineCopy;
  if (count <= kInline) {
    std::copy(signal.begin(), signal.end(), inlineCopy);
  } else {
    heapCopy.assign(signal.begin(), signal.end());
    snapshot = heapCopy.data();
  }
  // The loop walks the snapshot because a callback may connect or disconnect others, which would
  // invalidate iterators into signal. doomed is a reference, so a destruction asked for by one
  // callback is seen before the next one runs.
  for (size_t i = 0; i < count; ++i) {
    if (doomed) return false;
    // Looks the callback up in the live list again, so one that an earlier callback disconnected
    // is skipped. A callback connected twice is called twice as long as one of its entries
    // remains.
    if (std::find(signal.begin(), signal.end(), snapshot[i]) == signal.end()) continue;
    snapshot[i](args...);
  }
  return !doomed;
}

// Maps 0 to the near edge, 1 to the middle and 2 to the far edge. A child 100 wide in 300 of
// content leaves room 200, giving offsets 0, 100 and 200. An oversized child makes room negative
// and so sticks out at the near side for 1 and 2.
int alignOffset(int32_t align, int32_t room) {
  if (align == 1) return room / 2;
  if (align == 2) return room;
  return 0;
}

/// The help-tip text with the key name filled into its first "%s" only: every other per-cent
/// sign is doubled, so that localised text never acts as a format.
std::wstring keyFormat(const std::wstring& text) {
  // For example "100% %s %s" becomes "100%% %s %%s", which a formatter given the key name F5 turns
  // into "100% F5 %s".
  std::wstring format;
  bool placed = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'%') {
      format += text[i];
    } else if (!placed && i + 1 < text.size() && text[i + 1] == L's') {
      format += L"%s";
      placed = true;
      // Skips the s that was written together with its per-cent sign; the loop's own step passes
      // the sign.
      ++i;
    } else {
      format += L"%%";
    }
  }
  return format;
}

/// text through the key binder with hotKey, when both are set; at most 255 characters.
std::wstring withKeyName(const std::wstring& text, int32_t hotKey) {
  // Without a key or a binder the text is returned untouched, so a "%s" in it stays visible and
  // its per-cent signs are not doubled.
  if (hotKey == 0 || InterfaceElement::ms_keybinder == nullptr) return text;
  wchar_t buffer[256] = {};
  InterfaceElement::ms_keybinder(hotKey, keyFormat(text).c_str(), buffer, 255);
  // The binder is told of 255 characters, and the last slot is ended here whatever it wrote, so
  // reading the buffer as a string cannot run past it.
  buffer[255] = L'\0';
  return buffer;
}

}  // namespace

/// Counts an open dispatch; the outermost one deletes what waits in the graveyard.
class InterfaceElement::Dispatch {
 public:
  Dispatch() { ++s_dispatchDepth; }
  ~Dispatch() {
    // Inner dispatches only count down, because code further up the stack may still be using a
    // queued element.
    if (--s_dispatchDepth > 0) return;
    // Deleting an element calls out to the upcalls, which may queue more, hence the outer loop and
    // the swap that keeps the list being walked apart from the one being filled. The depth is
    // already 0 here, so the destructors delete their children at once instead of queueing them.
    while (!s_graveyard.empty()) {
      std::vector<InterfaceElement*> dead;
      dead.swap(s_graveyard);
      for (InterfaceElement* element : dead) delete element;
    }
  }
  Dispatch(const Dispatch&) = delete;
  Dispatch& operator=(const Dispatch&) = delete;
};

// ---- construction ------------------------------------------------------------------------------

InterfaceElement::InterfaceElement(InterfaceElement* parent, const char* name) {
  // Init comes before anything else in each constructor, as it sets m_id back to 0 and empties the
  // child list that the later steps fill.
  Init();
  m_id = ms_count++;
  // The style sheet's default element serves as a template: its fields are copied first and its
  // children are cloned under this one. A missing sheet or default leaves the values from Init.
  if (StyleSheet* sheet = StyleSheet::Current(); sheet != nullptr && sheet->DefaultElementStyle() != nullptr) {
    CopyNoChildren(*sheet->DefaultElementStyle());
    adoptChildrenOf(*sheet->DefaultElementStyle());
  }
  // Set after the template, whose copy would otherwise overwrite the name. A null name keeps the
  // template's name, or "unnamed" without one.
  if (name != nullptr) m_name = name;
  // Joining the parent comes last, so that its layout sees the final size and children.
  if (parent != nullptr) parent->AddChildR(this);
}

InterfaceElement::InterfaceElement(LuaConfig& state) {
  Init();
  m_id = ms_count++;
  Load(state);
}

InterfaceElement::InterfaceElement(const InterfaceElement& other) {
  Init();
  m_id = ms_count++;
  CopyNoChildren(other);
  adoptChildrenOf(other);
}

// Takes over the other's settings and appends clones of its children; children already here stay
// in front of them. The id, parent and screen of this element are untouched. Self-assignment has
// to return early, or the element would double its own children.
InterfaceElement& InterfaceElement::operator=(const InterfaceElement& other) {
  if (this == &other) return *this;
  CopyNoChildren(other);
  adoptChildrenOf(other);
  return *this;
}

InterfaceElement::~InterfaceElement() {
  std::vector<InterfaceElement*> children;
  // Emptied before the children go, so that nothing reached during their destruction finds a
  // half-deleted child through this list.
  children.swap(m_children);
  for (InterfaceElement* child : children) destroyChild(child);
  // Tells the upcalls last. After a deferred destruction this is the second notice for the same
  // element, as doom already gave one, so the receiver has to accept repeats.
  elementsUpCalls().onElementDestruction(this);
}

// Deep copy: the copy constructor clones the children, and they clone theirs. The result has no
// parent or screen, and the caller owns it until it is added to a tree.
InterfaceElement* InterfaceElement::clone() const { return new InterfaceElement(*this); }

void InterfaceElement::adoptChildrenOf(const InterfaceElement& other) {
  // A copy of the list: other may be an ancestor of this element.
  const std::vector<InterfaceElement*> children = other.m_children;
  for (const InterfaceElement* child : children) AddChildR(child->clone());
}

// Brings the fields to a known start without releasing anything: children are dropped from the
// list, not destroyed. It therefore suits construction, not the reuse of an element that has
// children.
void InterfaceElement::Init() {
  m_children.clear();
  m_lines.clear();
  m_autoSize = false;
  m_visible = true;
  m_name = "unnamed";
  m_backgroundGraphicVisible = true;
  m_backgroundGraphic2Visible = false;
  m_backgroundGraphic.reset();
  m_backgroundGraphic2.reset();
  m_disabledGraphic.reset();
  m_backgroundGraphicHAlign = 0;
  m_backgroundGraphicVAlign = 0;
  m_backgroundColor = m_borderColor = m_disabledColor = m_disabledBorderColor = m_backgroundGraphicColor = Color_4b{};
  m_borderWidth = 0;
  m_outerBorderWidth = 0;
  m_position = {};
  m_size = {};
  m_customData = m_customData2 = m_customData3 = 0;
  m_backgroundRepeat = false;
  m_autoArrange = false;
  m_autoArrangeWidth = 0;
  m_autoArrangeSpace = 0;
  m_giveParentFocus = false;
  m_giveParentMouseInput = false;
  m_resizeToParent = false;
  m_minSize = m_maxSize = {};
  m_hasMinSize = m_hasMaxSize = false;
  m_marginWidth = m_marginHeight = 0;
  m_hotKeyID = 0;
  m_greyscale = false;
  m_hAlign = m_vAlign = 0;
  m_id = 0;
  m_clipRect = {};
  m_parent = nullptr;
  m_parentScreen = nullptr;
  m_helpTip.clear();
  m_disabledHelpTip.clear();
  m_helpTipTextLabel.clear();
  m_helpTipScreen.clear();
  m_radioItems.clear();
  for (UIMouseSignal* s : {&m_mouseMovedSignal, &m_mouseEnterSignal, &m_mouseExitSignal, &m_mousePressedSignal,
                           &m_mouseReleasedSignal, &m_mouseClickedSignal, &m_mouseDoubleClickedSignal})
    s->clear();
  for (UIKeySignal* s : {&m_keyPressedSignal, &m_keyReleasedSignal, &m_keyRepeatSignal}) s->clear();
  m_focusGainedSignal.clear();
  m_focusLostSignal.clear();
  for (std::string* s : {&m_onMouseMoved, &m_onMouseClicked, &m_onMouseEnter, &m_onMouseExit, &m_onMousePressed,
                         &m_onMouseReleased, &m_onMouseDoubleClicked, &m_onKeyPressed, &m_onKeyReleased,
                         &m_onKeyRepeat, &m_onResize, &m_onUpdate, &m_onLoad, &m_onDraw, &m_soundOnEnter,
                         &m_soundOnExit, &m_soundOnClicked, &m_soundOnPressed, &m_soundOnReleased, &m_soundOnKeyDown,
                         &m_soundOnKeyUp, &m_soundOnKeyRepeat})
    s->clear();
  m_mouseOver = false;
  m_allowDoubleClicks = false;
  // The hook runs before the field changes here and wherever the enabled state is set, so an
  // OnEnable that reads m_enabled sees the old state and gets the new one as its argument.
  OnEnable(true);
  m_enabled = true;
}

// Copies settings, scripts and sounds by plain assignment. The id, parent, screen, children, hot
// key, radio items and connected signals are left alone, so callbacks on the original do not fire
// for the copy. Apart from OnEnable no hook or notice runs: size and position change without the
// parent laying out again.
void InterfaceElement::CopyNoChildren(const InterfaceElement& o) {
  m_lines = o.m_lines;
  m_autoSize = o.m_autoSize;
  m_visible = o.m_visible;
  OnEnable(o.m_enabled);
  m_enabled = o.m_enabled;
  m_name = o.m_name;
  m_backgroundGraphicVisible = o.m_backgroundGraphicVisible;
  m_backgroundGraphic2Visible = o.m_backgroundGraphic2Visible;
  m_backgroundGraphic = o.m_backgroundGraphic;
  m_backgroundGraphic2 = o.m_backgroundGraphic2;
  m_disabledGraphic = o.m_disabledGraphic;
  m_backgroundGraphicHAlign = o.m_backgroundGraphicHAlign;
  m_backgroundGraphicVAlign = o.m_backgroundGraphicVAlign;
  m_backgroundColor = o.m_backgroundColor;
  m_borderColor = o.m_borderColor;
  m_disabledColor = o.m_disabledColor;
  m_disabledBorderColor = o.m_disabledBorderColor;
  m_backgroundGraphicColor = o.m_backgroundGraphicColor;
  m_borderWidth = o.m_borderWidth;
  m_outerBorderWidth = o.m_outerBorderWidth;
  m_position = o.m_position;
  m_size = o.m_size;
  m_customData = o.m_customData;
  m_customData2 = o.m_customData2;
  m_customData3 = o.m_customData3;
  m_backgroundRepeat = o.m_backgroundRepeat;
  m_autoArrange = o.m_autoArrange;
  m_autoArrangeWidth = o.m_autoArrangeWidth;
  m_autoArrangeSpace = o.m_autoArrangeSpace;
  m_giveParentFocus = o.m_giveParentFocus;
  m_giveParentMouseInput = o.m_giveParentMouseInput;
  m_resizeToParent = o.m_resizeToParent;
  m_minSize = o.m_minSize;
  m_maxSize = o.m_maxSize;
  m_hasMinSize = o.m_hasMinSize;
  m_hasMaxSize = o.m_hasMaxSize;
  m_marginWidth = o.m_marginWidth;
  m_marginHeight = o.m_marginHeight;
  m_greyscale = o.m_greyscale;
  m_hAlign = o.m_hAlign;
  m_vAlign = o.m_vAlign;
  m_helpTip = o.m_helpTip;
  m_disabledHelpTip = o.m_disabledHelpTip;
  m_helpTipTextLabel = o.m_helpTipTextLabel;
  m_helpTipScreen = o.m_helpTipScreen;
  m_onMouseMoved = o.m_onMouseMoved;
  m_onMouseClicked = o.m_onMouseClicked;
  m_onMouseEnter = o.m_onMouseEnter;
  m_onMouseExit = o.m_onMouseExit;
  m_onMousePressed = o.m_onMousePressed;
  m_onMouseReleased = o.m_onMouseReleased;
  m_onMouseDoubleClicked = o.m_onMouseDoubleClicked;
  m_onKeyPressed = o.m_onKeyPressed;
  m_onKeyReleased = o.m_onKeyReleased;
  m_onKeyRepeat = o.m_onKeyRepeat;
  m_onResize = o.m_onResize;
  m_onUpdate = o.m_onUpdate;
  m_onLoad = o.m_onLoad;
  m_onDraw = o.m_onDraw;
  m_soundOnEnter = o.m_soundOnEnter;
  m_soundOnExit = o.m_soundOnExit;
  m_soundOnClicked = o.m_soundOnClicked;
  m_soundOnPressed = o.m_soundOnPressed;
  m_soundOnReleased = o.m_soundOnReleased;
  m_soundOnKeyDown = o.m_soundOnKeyDown;
  m_soundOnKeyUp = o.m_soundOnKeyUp;
  m_soundOnKeyRepeat = o.m_soundOnKeyRepeat;
  m_mouseOver = o.m_mouseOver;
  m_allowDoubleClicks = o.m_allowDoubleClicks;
}

// ---- the tree ----------------------------------------------------------------------------------

namespace {
void doom(InterfaceElement* element, bool& flag) {
  // The flag goes up before the upcall, so any handler of this element still on the stack stops
  // even if the upcall itself runs more UI code.
  flag = true;
  elementsUpCalls().onElementDestruction(element);
}
}  // namespace

// The parent link is cut first because the child may outlive this element in the graveyard, where
// a dangling parent pointer would be followed by key forwarding or layout. Callers have already
// taken the child out of m_children.
void InterfaceElement::destroyChild(InterfaceElement* child) {
  if (child == nullptr) return;
  child->m_parent = nullptr;
  Destroy(child);
}

// Deletes at once when nothing is being dispatched, else defers to the end of the outermost
// dispatch. The element is not removed from its parent's list here, so a child must be detached
// first, as destroyChild's callers and RemoveChildR do.
void InterfaceElement::Destroy(InterfaceElement* element) {
  if (element == nullptr) return;
  if (s_dispatchDepth == 0) {
    delete element;
    return;
  }
  // A second request must not queue the element again, which would delete it twice. A child doomed
  // with its ancestor also stops here and is deleted by that ancestor's destructor.
  if (element->m_doomed) return;
  // Its subtree may be dispatching too: every element in it stops and leaves the screens now.
  std::vector<InterfaceElement*> pending{element};
  while (!pending.empty()) {
    InterfaceElement* e = pending.back();
    pending.pop_back();
    doom(e, e->m_doomed);
    pending.insert(pending.end(), e->m_children.begin(), e->m_children.end());
  }
  // Cuts the whole subtree off from its screen, so no key or help-tip lookup reaches the screen
  // through it while it waits.
  element->SetParentNewUIScreen(nullptr);
  // Only the root is queued; the descendants are still in its child list and go with it.
  s_graveyard.push_back(element);
}

// Takes ownership of child. A child that sits in another parent must be removed there first, since
// its old parent's list is not touched and both would then delete it.
void InterfaceElement::AddChildR(InterfaceElement* child) {
  if (child == nullptr) return;
  child->m_parent = this;
  m_children.push_back(child);
  child->SetParentNewUIScreen(m_parentScreen);
  CalcAutoSize();
  // Done after the layout, so that the child stretches to the size this element has once the child
  // is counted in.
  if (child->m_resizeToParent) child->ParentResizeNotify();
}

// Hands the child back alive, without parent or screen, and ownership passes to the caller. The
// match is by id among direct children only; null means that it was not one of them.
InterfaceElement* InterfaceElement::RemoveChildR(InterfaceElement* child) {
  if (child == nullptr) return nullptr;
  auto it = std::find_if(m_children.begin(), m_children.end(),
                         [&](const InterfaceElement* c) { return c->m_id == child->m_id; });
  if (it == m_children.end()) return nullptr;
  InterfaceElement* found = *it;
  found->m_parent = nullptr;
  found->SetParentNewUIScreen(nullptr);
  m_children.erase(it);
  CalcAutoSize();
  return found;
}

void InterfaceElement::RemoveAllChildren() {
  // Works on a copy because RemoveChildR erases from m_children. The removed elements stay alive,
  // so someone else must hold pointers to them or they are lost; DestroyAllChildren is the one
  // that frees.
  const std::vector<InterfaceElement*> children = m_children;
  for (InterfaceElement* child : children) RemoveChildR(child);
}

void InterfaceElement::DestroyAllChildren() {
  std::vector<InterfaceElement*> children;
  // The list is emptied up front, so the layout at the end runs once, over no children, and an
  // auto-sized element shrinks to its smallest size.
  children.swap(m_children);
  for (InterfaceElement* child : children) destroyChild(child);
  CalcAutoSize();
}

// The order of children decides drawing order, automatic arrangement and which of two equal names
// is found, so all of these change with it. The children are taken out and added again, which
// redoes the layout in the new order. less must be a strict ordering; equal children keep their
// relative order.
void InterfaceElement::SortChildren(bool (*less)(const InterfaceElement*, const InterfaceElement*)) {
  std::vector<InterfaceElement*> children = m_children;
  for (InterfaceElement* child : children) RemoveChildR(child);
  std::stable_sort(children.begin(), children.end(), less);
  for (InterfaceElement* child : children) AddChildR(child);
}

// Compares as unsigned: a stored -1 counts as 4294967295 and sorts behind every other value.
bool InterfaceElement::CustomDataComp(const InterfaceElement* a, const InterfaceElement* b) {
  return static_cast<uint32_t>(a->m_customData) < static_cast<uint32_t>(b->m_customData);
}

bool InterfaceElement::CustomData2Comp(const InterfaceElement* a, const InterfaceElement* b) {
  return static_cast<uint32_t>(a->m_customData2) < static_cast<uint32_t>(b->m_customData2);
}

// Searches depth-first, this element included, and a child's whole subtree before its next
// sibling.
InterfaceElement* InterfaceElement::FindElement(unsigned long id) {
  if (m_id == id) return this;
  for (InterfaceElement* child : m_children)
    if (InterfaceElement* found = child->FindElement(id)) return found;
  return nullptr;
}

// Same walk as FindElement, but names need not be unique: the first match hides any later one.
// Asking for a name that this element has itself returns this element. A null name finds nothing.
InterfaceElement* InterfaceElement::FindNamedElement(const char* name) {
  if (name == nullptr) return nullptr;
  if (strimatch(m_name.c_str(), name)) return this;
  for (InterfaceElement* child : m_children)
    if (InterfaceElement* found = child->FindNamedElement(name)) return found;
  return nullptr;
}

// Reaches any depth, not just direct children, and does nothing when the name is not found.
void InterfaceElement::SetChildEnabled(const char* name, bool enabled) {
  if (InterfaceElement* element = FindNamedElement(name)) element->SetEnabled(enabled);
}

void InterfaceElement::SetChildVisible(const char* name, bool visible) {
  if (InterfaceElement* element = FindNamedElement(name)) element->m_visible = visible;
}

// Children keep their own flags; a disabled parent affects them only while drawing and in the
// choice of help tip.
void InterfaceElement::SetEnabled(bool enabled) {
  OnEnable(enabled);
  m_enabled = enabled;
}

void InterfaceElement::SetGiveParentMouseInputRecursive(bool give) {
  m_giveParentMouseInput = give;
  for (InterfaceElement* child : m_children) child->SetGiveParentMouseInputRecursive(give);
}

// Keeps the rule that a whole subtree points to the same screen as its root. It has to run on
// every attach and detach.
void InterfaceElement::SetParentNewUIScreen(ElementScreen* screen) {
  m_parentScreen = screen;
  for (InterfaceElement* child : m_children) child->SetParentNewUIScreen(screen);
}

void InterfaceElement::AddLine(const Line& line) { m_lines.push_back(line); }

// ---- layout ------------------------------------------------------------------------------------

void InterfaceElement::Move(int x, int y) {
  // Stopping when nothing changes keeps repeated layouts from sending notices for ever. Children
  // need no word of a move, as their positions are relative to this element.
  if (m_position.x == x && m_position.y == y) return;
  m_position = {x, y};
  if (m_parent != nullptr) m_parent->ChildMoveNotify();
}

void InterfaceElement::Resize(int width, int height) {
  // An auto-sized element takes its size from its children, so outside requests are ignored;
  // CalcAutoSize goes to ResizeInternal directly.
  if (m_autoSize) return;
  ResizeInternal(width, height);
}

void InterfaceElement::ResizeInternal(int width, int height) {
  const int askedWidth = width, askedHeight = height;
  // The maximum is applied after the minimum and wins when the two conflict.
  if (m_hasMinSize) {
    width = std::max(width, m_minSize.width);
    height = std::max(height, m_minSize.height);
  }
  if (m_hasMaxSize) {
    width = std::min(width, m_maxSize.width);
    height = std::min(height, m_maxSize.height);
  }
  // Leaves at least one pixel of content between the margins, even beyond the maximum. With a
  // margin of 4 a width of 6 becomes 2 * 4 + 1 = 9.
  if (width <= 2 * m_marginWidth) width = 2 * m_marginWidth + 1;
  if (height <= 2 * m_marginHeight) height = 2 * m_marginHeight + 1;
  // This test ends the exchange of notices between parent and children: once a layout yields the
  // same size, nobody is told again.
  if (width == m_size.width && height == m_size.height) return;
  const Size old = m_size;
  // Stored before the hook and script run, so both read the new size from the element, while
  // OnResize gets the old one as arguments.
  m_size = {width, height};
  OnResize(old.width, old.height);
  RunLuaString(m_onResize);
  // A child reports to its parent. A root that sizes itself and is not a top-level element instead
  // makes its screen follow, and only when the size differs.
  if (m_parent != nullptr) {
    m_parent->ChildResizeNotify();
  } else if (m_parentScreen != nullptr && m_autoSize && !elementsUpCalls().isTopLevelElement(this)) {
    const Size screen = m_parentScreen->GetScreenSize();
    if (screen.width != askedWidth || screen.height != askedHeight) m_parentScreen->Resize(askedWidth, askedHeight);
  }
  // A copy, since each stretched child reports back and hooks may change the list meanwhile. A
  // child removed in between has no parent and ignores the notice.
  const std::vector<InterfaceElement*> children = m_children;
  for (InterfaceElement* child : children) child->ParentResizeNotify();
}

// Arranges the children in rows when asked, then fits this element around them when asked. With
// space 4 and width 100, three children of 40 by 20 land at (4,4), (48,4) and, because 92 + 40
// exceeds 100, at (4,28). The fitted size is then 92 by 52 plus the margins on both sides.
void InterfaceElement::CalcAutoSize() {
  // The children's move notices while arranging would lay them out again half-way.
  if (m_arranging) return;
  m_arranging = true;
  const int s = m_autoArrangeSpace;
  if (m_autoArrange) {
    int x = s, y = s, rowHeight = s;
    const std::vector<InterfaceElement*> children = m_children;
    for (InterfaceElement* child : children) {
      // The test for x != s lets a child wider than the whole row stay at the row's start, instead
      // of leaving an empty row before it. Hidden children take up room too.
      if (x != s && x + child->m_size.width > m_autoArrangeWidth) {
        y += rowHeight;
        x = s;
        rowHeight = s;
      }
      child->Move(x, y);
      x += s + child->m_size.width;
      if (child->m_size.height > rowHeight) rowHeight = s + child->m_size.height;
    }
  }
  if (m_autoSize) {
    // Starts at 1, so an element without children gets one pixel plus its margins, never zero.
    int w = 1, h = 1;
    for (const InterfaceElement* child : m_children) {
      w = std::max(w, s + child->m_position.x + child->m_size.width);
      h = std::max(h, s + child->m_position.y + child->m_size.height);
    }
    // Lowered before the resize, because children that stretch with this element report their new
    // sizes during it, and those notices have to be acted on.
    m_arranging = false;
    ResizeInternal(w + 2 * m_marginWidth, h + 2 * m_marginHeight);
    return;
  }
  m_arranging = false;
}

void InterfaceElement::ChildMoveNotify() { CalcAutoSize(); }
void InterfaceElement::ChildResizeNotify() { CalcAutoSize(); }

void InterfaceElement::ParentResizeNotify() {
  if (m_parent == nullptr || !m_resizeToParent) return;
  // Fills from the child's own position to the parent's far edge: at x 20 in a parent 300 wide the
  // width becomes 280. Resize ignores this for a child that sizes itself.
  Resize(m_parent->m_size.width - m_position.x, m_parent->m_size.height - m_position.y);
}

// Switching it off keeps the last computed size, which Resize can change from then on.
void InterfaceElement::SetAutoSize(bool on) {
  if (m_autoSize == on) return;
  m_autoSize = on;
  CalcAutoSize();
}

void InterfaceElement::SetAutoArrange(bool on) {
  if (m_autoArrange == on) return;
  m_autoArrange = on;
  // Switching it off leaves the children where the last arrangement put them, so there is nothing
  // to lay out.
  if (on) CalcAutoSize();
}

void InterfaceElement::SetAutoArrangeWidth(int width) {
  if (m_autoArrangeWidth == width) return;
  m_autoArrangeWidth = width;
  if (m_autoArrange) CalcAutoSize();
}

// point is measured like m_position, from the parent's content corner, so this element's own
// position is not added. With point (5,5), a parent at (10,20) with margins of 2 and a screen at
// (100,50) the result is (117,77).
Vector_2i InterfaceElement::GetAbsoluteFromLocal(const Vector_2i& point) const {
  Vector_2i result = point;
  bool belowTop = elementsUpCalls().isTopLevelElement(this);
  for (const InterfaceElement* a = m_parent; a != nullptr; a = a->m_parent) {
    result.x += a->m_position.x + a->m_marginWidth;
    result.y += a->m_position.y + a->m_marginHeight;
    // A top-level element at or above this one already stands in absolute coordinates, so the
    // screen's position is left out for everything below it.
    belowTop = belowTop || elementsUpCalls().isTopLevelElement(a);
  }
  if (m_parentScreen != nullptr && !belowTop) {
    const Vector_2i screen = m_parentScreen->GetScreenPosition();
    result.x += screen.x;
    result.y += screen.y;
  }
  return result;
}

Rect_i InterfaceElement::GetAbsoluteDimensions() const {
  const Vector_2i p = GetAbsolutePosition();
  return {p.x, p.y, m_size.width, m_size.height};
}

// ---- base event operations ---------------------------------------------------------------------

void InterfaceElement::OnMouseMoved(const Vector_2i&, const MouseButton&) {}
void InterfaceElement::OnMousePressed(const Vector_2i&, const MouseButton&) {}
void InterfaceElement::OnMouseReleased(const Vector_2i&, const MouseButton&) {}
void InterfaceElement::OnMouseClicked(const Vector_2i&, const MouseButton&) {}
void InterfaceElement::OnMouseDoubleClicked(const Vector_2i&, const MouseButton&) {}
void InterfaceElement::OnMouseEnter(const Vector_2i&, const MouseButton&) {}
void InterfaceElement::OnMouseExit(const Vector_2i&, const MouseButton&) {}
void InterfaceElement::OnResize(int, int) {}
void InterfaceElement::OnUpdate(unsigned long) {}
void InterfaceElement::OnMouseWheelUp() {}
void InterfaceElement::OnMouseWheelDown() {}
void InterfaceElement::OnFocus(bool) {}
void InterfaceElement::OnEnable(bool) {}

// A root element without a screen has nobody to give its keys to: they are dropped.
void InterfaceElement::forwardKey(KeyOp up, ScreenKeyOp screen, unsigned char key, const KeyModifier& modifier) {
  if (m_parent != nullptr)
    (m_parent->*up)(key, modifier);
  else if (m_parentScreen != nullptr)
    (m_parentScreen->*screen)(key, modifier);
}

// The base key hooks hand a key on to the parent's hook, then its parent's, and from the root to
// the screen. An override that does not call the base keeps the key. Only hooks run on the way up:
// the ancestors' sounds, signals and scripts stay silent.
void InterfaceElement::OnKeyPressed(unsigned char key, const KeyModifier& modifier) {
  forwardKey(&InterfaceElement::OnKeyPressed, &ElementScreen::OnKeyPressed, key, modifier);
}

void InterfaceElement::OnKeyReleased(unsigned char key, const KeyModifier& modifier) {
  forwardKey(&InterfaceElement::OnKeyReleased, &ElementScreen::OnKeyReleased, key, modifier);
}

void InterfaceElement::OnKeyRepeat(unsigned char key, const KeyModifier& modifier) {
  forwardKey(&InterfaceElement::OnKeyRepeat, &ElementScreen::OnKeyRepeat, key, modifier);
}

// ---- events ------------------------------------------------------------------------------------

bool InterfaceElement::runMouse(const UIMouseSignal& signal, const EventInfo& info) {
  return callSignal(signal, m_doomed, this, static_cast<int>(info.m_position.x), static_cast<int>(info.m_position.y),
                    static_cast<unsigned long>(info.m_button.m_buttons));
}

bool InterfaceElement::runKey(const UIKeySignal& signal, const EventInfo& info) {
  return callSignal(signal, m_doomed, this, static_cast<unsigned short>(info.m_key),
                    static_cast<int>(info.m_modifier.m_modifiers));
}

bool InterfaceElement::runFocus(const UISignal& signal) { return callSignal(signal, m_doomed, this); }

bool InterfaceElement::HandleEvent(EventType type, const EventInfo& info) {
  // A doomed element still exists but no longer reacts, so events sent to it after its destruction
  // was asked for fall away.
  if (m_doomed) return false;
  // Opened before any hook can run, which keeps this object alive to the end of the call. When it
  // is the outermost dispatch the element may be deleted on return, so a caller must not touch it
  // afterwards without a dispatch of its own.
  Dispatch dispatch;
  // Read once at the start, so a handler that changes the flag does not alter the answer for the
  // current event. With the flag set, presses, releases and clicks still run their handlers here
  // but report false; moves and wheel turns skip them.
  const bool consumes = !m_giveParentMouseInput;
  using MouseOp = void (InterfaceElement::*)(const Vector_2i&, const MouseButton&);
  // Each step stops the rest once the element has been doomed by an earlier one.
  auto mouse = [&](const std::string* sound, MouseOp op, const UIMouseSignal& signal, const std::string& script) {
    if (sound != nullptr) playSound(*sound);
    if (m_doomed) return;
    (this->*op)(info.m_position, info.m_button);
    if (m_doomed || !runMouse(signal, info)) return;
    RunLuaString(script);
  };
  auto key = [&](const std::string& sound, KeyOp op, const UIKeySignal& signal, const std::string& script) {
    playSound(sound);
    if (m_doomed) return;
    (this->*op)(info.m_key, info.m_modifier);
    if (m_doomed || !runKey(signal, info)) return;
    RunLuaString(script);
  };
  switch (type) {
    case eMouseMoved:
      if (m_giveParentMouseInput) return false;
      mouse(nullptr, &InterfaceElement::OnMouseMoved, m_mouseMovedSignal, m_onMouseMoved);
      return false;
    // The repeats of a quick second click count as ordinary ones unless double clicks are allowed;
    // then they are swallowed, and the double-click event speaks for them.
    case eMousePressedAgain:
    case eMouseReleasedAgain:
    case eMouseClickedAgain:
      if (m_allowDoubleClicks) return consumes;
      [[fallthrough]];
    case eMousePressed:
    case eMouseReleased:
    case eMouseClicked:
      if (type == eMousePressed || type == eMousePressedAgain)
        mouse(&m_soundOnPressed, &InterfaceElement::OnMousePressed, m_mousePressedSignal, m_onMousePressed);
      else if (type == eMouseReleased || type == eMouseReleasedAgain)
        mouse(&m_soundOnReleased, &InterfaceElement::OnMouseReleased, m_mouseReleasedSignal, m_onMouseReleased);
      else
        mouse(&m_soundOnClicked, &InterfaceElement::OnMouseClicked, m_mouseClickedSignal, m_onMouseClicked);
      return consumes;
    case eMouseDoubleClicked:
      if (m_allowDoubleClicks)
        mouse(nullptr, &InterfaceElement::OnMouseDoubleClicked, m_mouseDoubleClickedSignal, m_onMouseDoubleClicked);
      return consumes;
    case eMouseEnter:
    case eMouseExit: {
      // Each is sent once: a repeated enter or exit reports that it changed nothing.
      const bool enter = type == eMouseEnter;
      if (m_mouseOver == enter) return false;
      // Changed before the handlers run, so an enter or exit sent from inside one of them is
      // judged by the new state.
      m_mouseOver = enter;
      playSound(enter ? m_soundOnEnter : m_soundOnExit);
      if (m_doomed) return true;
      if (enter)
        OnMouseEnter(info.m_position, info.m_button);
      else
        OnMouseExit(info.m_position, info.m_button);
      if (m_doomed) return true;
      // The tip comes after the hook, which may thus still change its text, and before the
      // callbacks and script, which may overwrite the label.
      if (enter)
        ShowHelpTip();
      else
        HideHelpTip();
      if (m_doomed || !runMouse(enter ? m_mouseEnterSignal : m_mouseExitSignal, info)) return true;
      RunLuaString(enter ? m_onMouseEnter : m_onMouseExit);
      return true;
    }
    case eMouseWheelDown:
    case eMouseWheelUp:
      if (m_giveParentMouseInput) return false;
      if (type == eMouseWheelDown)
        OnMouseWheelDown();
      else
        OnMouseWheelUp();
      return true;
    case eKeyPressed:
      key(m_soundOnKeyDown, &InterfaceElement::OnKeyPressed, m_keyPressedSignal, m_onKeyPressed);
      return true;
    case eKeyReleased:
      key(m_soundOnKeyUp, &InterfaceElement::OnKeyReleased, m_keyReleasedSignal, m_onKeyReleased);
      return true;
    case eKeyRepeat:
      key(m_soundOnKeyRepeat, &InterfaceElement::OnKeyRepeat, m_keyRepeatSignal, m_onKeyRepeat);
      return true;
    // Updates report false whatever the handlers do.
    case eUpdate:
      OnUpdate(info.m_elapsed);
      if (!m_doomed) RunLuaString(m_onUpdate);
      return false;
    case eFocusGained:
      OnFocus(true);
      if (!m_doomed) runFocus(m_focusGainedSignal);
      return true;
    case eFocusLost:
      OnFocus(false);
      if (!m_doomed) runFocus(m_focusLostSignal);
      return true;
  }
  return false;
}

void InterfaceElement::Click(const Vector_2i& position, const MouseButton& button) {
  EventInfo info;
  info.m_position = position;
  info.m_button = button;
  // The element may be doomed by the press; it stays alive until the outermost dispatch ends.
  Dispatch dispatch;
  // If the press dooms the element, the release and click return at once because HandleEvent tests
  // the mark.
  HandleEvent(eMousePressed, info);
  HandleEvent(eMouseReleased, info);
  HandleEvent(eMouseClicked, info);
}

// ---- drawing -----------------------------------------------------------------------------------

void InterfaceElement::Draw2(const Vector_2i& position, const Rect_i& clip) {
  if (!m_visible) return;
  const Rect_i r(position.x, position.y, m_size.width, m_size.height);
  if (!r.Collides(clip)) return;
  Dispatch dispatch;  // the draw script may change the tree
  DrawBackground(r, clip);
  const Rect_i content(r.x + m_marginWidth, r.y + m_marginHeight, r.width - 2 * m_marginWidth,
                       r.height - 2 * m_marginHeight);
  if (!content.Collides(clip)) return;
  // Children and lines are limited to the content area inside the margins as well as to the
  // caller's clip, so clips only get smaller on the way down the tree.
  const Rect_i inner = content.Intersection(clip);
  DrawChildren({content.x, content.y}, inner);
  DrawLines({content.x, content.y}, inner);
}

void InterfaceElement::DrawChildren(const Vector_2i& origin, const Rect_i& clip) {
  // By index: a child's draw script may change the list.
  for (size_t i = 0; i < m_children.size(); ++i) {
    InterfaceElement* child = m_children[i];
    // Stored for hidden and clipped children too, so the field holds the parent's current clip
    // even when the child is not drawn.
    child->m_clipRect = clip;
    if (!child->m_visible) continue;
    Rect_i r(origin.x + child->m_position.x, origin.y + child->m_position.y, child->m_size.width,
             child->m_size.height);
    // The offset comes on top of the child's position, which acts as a shift from the aligned
    // spot. It is worked out for drawing only and m_position stays as it was.
    r.x += alignOffset(child->m_hAlign, m_size.width - 2 * m_marginWidth - child->m_size.width);
    r.y += alignOffset(child->m_vAlign, m_size.height - 2 * m_marginHeight - child->m_size.height);
    if (!r.Collides(clip) || r.width <= 0 || r.height <= 0) continue;
    // A child that is disabled by itself takes the plain path, because the other one ends by
    // enabling the child.
    if (m_enabled || !child->m_enabled) {
      child->Draw2({r.x, r.y}, clip);
      continue;
    }
    // A disabled parent shows its subtree disabled without changing it.
    child->OnEnable(false);
    // While the flag is down the child's own DrawChildren does the same for the level below, so
    // the disabled look reaches the whole subtree.
    child->m_enabled = false;
    child->Draw2({r.x, r.y}, clip);
    child->OnEnable(true);
    child->m_enabled = true;
  }
}

void InterfaceElement::DrawLines(const Vector_2i& origin, const Rect_i& clip) {
  const Vector_2i offset{origin.x + m_marginWidth, origin.y + m_marginHeight};
  for (const Line& line : m_lines) {
    DrawLine(line.m_color, {line.m_p1.x + offset.x, line.m_p1.y + offset.y},
             {line.m_p2.x + offset.x, line.m_p2.y + offset.y}, line.m_width, clip, line.m_above);
  }
}

void InterfaceElement::DrawLine(const Color_4b& color, const Vector_2i& p1, const Vector_2i& p2, long width,
                                const Rect_i& clip, bool above) {
  UISolidColoredLine line;
  line.color = color;
  line.start[0] = static_cast<float>(p1.x);
  line.start[1] = static_cast<float>(p1.y);
  line.end[0] = static_cast<float>(p2.x);
  line.end[1] = static_cast<float>(p2.y);
  line.width = static_cast<float>(width);
  line.flip = above ? 0 : 1;
  RenderUIPrim::RenderLine(line, clip);
}

void InterfaceElement::FillRect(const Color_4b& color, const Rect_i& rect, const Rect_i& clip) {
  if (!rect.Collides(clip)) return;
  // The quad is cut here because RenderQuad takes no clip. A rectangle of 100 by 50 at (0,0) with
  // a clip that starts at (20,10) and reaches past it gives corners (20,10) and (100,50).
  const Rect_i v = rect.Intersection(clip);
  UIVertexColoredQuad quad;
  const float left = static_cast<float>(v.x), top = static_cast<float>(v.y);
  const float right = static_cast<float>(v.x + v.width), bottom = static_cast<float>(v.y + v.height);
  const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  for (int i = 0; i < 4; ++i) {
    quad.colors[i] = color;
    quad.corners[i][0] = corners[i][0];
    quad.corners[i][1] = corners[i][1];
  }
  RenderUIPrim::RenderQuad(quad);
}

void InterfaceElement::DrawBackground(const Rect_i& r, const Rect_i& clip) {
  // Runs before anything is painted, so changes the script makes to colours or graphics show in
  // this very frame. It may also resize the element, hence the visible part is computed from
  // m_size afterwards.
  RunLuaString(m_onDraw);
  const Rect_i rect(r.x, r.y, m_size.width, m_size.height);
  if (!rect.Collides(clip)) return;
  const Rect_i v = rect.Intersection(clip);
  // The border primitive paints the fill as well, so the separate fill is only for elements
  // without any border.
  if (m_borderWidth > 0 || m_outerBorderWidth > 0) {
    UISolidColoredBorderRect border;
    border.fillColor = m_enabled ? m_backgroundColor : m_disabledColor;
    border.borderColor = m_enabled ? m_borderColor : m_disabledBorderColor;
    border.left = static_cast<float>(r.x);
    border.top = static_cast<float>(r.y);
    border.right = static_cast<float>(r.x + r.width);
    border.bottom = static_cast<float>(r.y + r.height);
    border.innerBorderWidth = static_cast<float>(m_borderWidth);
    border.outerBorderWidth = static_cast<float>(m_outerBorderWidth);
    border.z = 1.0f;
    RenderUIPrim::RenderBorderRect(border, clip);
  } else if (m_backgroundColor.a != 0) {
    FillRect(m_enabled ? m_backgroundColor : m_disabledColor, r, v);
  }
  // The disabled graphic stands in for both background graphics; a disabled element without one
  // goes on to draw them.
  if (!m_enabled && m_disabledGraphic) {
    m_disabledGraphic->Draw(r, v, 0, 0);
    return;
  }
  if (m_backgroundGraphic && m_backgroundGraphicVisible) {
    Graphic& graphic = *m_backgroundGraphic;
    // Tint and greyscale are set on the graphic itself, so the colour is remembered and put back
    // after drawing; otherwise this element's tint would stay on the graphic for later draws. A
    // tint with alpha 0 means none.
    const Color_4b colour = graphic.m_color;
    if (m_greyscale) graphic.m_blackAndWhite = true;
    if (m_backgroundGraphicColor.a != 0) graphic.m_color = m_backgroundGraphicColor;
    if (m_backgroundRepeat)
      graphic.DrawRepeat({r.x, r.y}, Rect_i(r.x, r.y, m_size.width, m_size.height), v);
    else
      graphic.Draw(r, v, static_cast<unsigned long>(m_backgroundGraphicHAlign),
                   static_cast<unsigned long>(m_backgroundGraphicVAlign));
    graphic.m_color = colour;
    if (m_greyscale) graphic.m_blackAndWhite = false;
  }
  // Painted over the first graphic with the same repeat and alignment settings, but without tint
  // or greyscale.
  if (m_backgroundGraphic2 && m_backgroundGraphic2Visible) {
    if (m_backgroundRepeat)
      m_backgroundGraphic2->DrawRepeat({r.x, r.y}, Rect_i(r.x, r.y, m_size.width, m_size.height), v);
    else
      m_backgroundGraphic2->Draw(r, v, static_cast<unsigned long>(m_backgroundGraphicHAlign),
                                 static_cast<unsigned long>(m_backgroundGraphicVAlign));
  }
}

// ---- help tips ---------------------------------------------------------------------------------

namespace {

/// The label named by element's help-tip fields, or null.
InterfaceElement* helpTipLabel(const InterfaceElement& element) {
  // The label is looked up by name at every use and no pointer is kept, so it may be destroyed or
  // replaced between showing and hiding. An empty screen name means the element's own screen.
  if (element.m_helpTipTextLabel.empty()) return nullptr;
  ElementScreen* screen = element.m_helpTipScreen.empty() ? element.m_parentScreen
                                                          : elementsUpCalls().findScreen(element.m_helpTipScreen.c_str());
  if (screen == nullptr) return nullptr;
  return screen->FindNamedElement(element.m_helpTipTextLabel.c_str());
}

// An element counts as disabled when any ancestor is, which matches how DrawChildren shows it.
bool disabledHere(const InterfaceElement& element) {
  for (const InterfaceElement* e = &element; e != nullptr; e = e->m_parent)
    if (!e->m_enabled) return true;
  return false;
}

}  // namespace

void InterfaceElement::ShowHelpTip() {
  // m_helpTip is the switch for the whole feature: without it the disabled text is not shown
  // either.
  if (m_helpTip.empty()) return;
  const std::wstring& text = !m_disabledHelpTip.empty() && disabledHere(*this) ? m_disabledHelpTip : m_helpTip;
  InterfaceElement* label = helpTipLabel(*this);
  if (label == nullptr) return;
  elementsUpCalls().setTextLabelText(label, withKeyName(text, m_hotKeyID).c_str());
}

void InterfaceElement::HideHelpTip() {
  if (m_helpTip.empty() || m_helpTipTextLabel.empty()) return;
  InterfaceElement* label = helpTipLabel(*this);
  if (label == nullptr) return;
  // Hiding puts back the label's resting text, kept in the label's own m_helpTip and filled with
  // the label's own hot key. If that is empty the label is cleared.
  elementsUpCalls().setTextLabelText(label, withKeyName(label->m_helpTip, label->m_hotKeyID).c_str());
}

}  // namespace UI
