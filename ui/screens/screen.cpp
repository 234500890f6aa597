/*
 * Loads, places, updates and draws one screen, and turns region-tree input into events for the
 * screen manager. Load fills the screen from a Lua section, setting position and size before the
 * alignment and elements that build on them. Moving, resizing and activating all go through
 * RebuildRegions, which drops the old input regions and allocates new ones from m_regionRects,
 * matched to m_regions index by index. The region callback does not pick a screen: it packs
 * cursor, modifiers and button or key into an EventInfo, and the manager finds the receiver. On
 * resizing and activation the virtual hook runs before the Lua script.
 */
#include "ui/screens/screen.h"

#include <cstring>
#include <string>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "lua/luatable.h"
#include "platform/platinterface.h"
#include "ui/region/region.h"
#include "ui/render/graphic.h"
#include "ui/render/uisound.h"
#include "ui/screens/screenmanager.h"

namespace UI {

namespace {

constexpr int kVirtualWidth = 800;
constexpr int kVirtualHeight = 600;
constexpr unsigned int kScreenRegionFilter = 0x1FFFFFFF;
// The region tree's wheel events.
constexpr unsigned int kWheelUp = 0x10;
constexpr unsigned int kWheelDown = 0x20;

void playSound(const std::string& name) {
  if (name.empty()) return;
  if (UISoundManager* sounds = UISoundManager::Instance()) sounds->PlaySound(name.c_str());
}

// Reads key as a string when present.
void readString(LuaConfig& state, const char* key, std::string& value) {
  // The value is assigned on success alone, so an absent key keeps what the member already held.
  std::string text;
  if (state.GetString(key, text)) value = text;
}

// An alignment key: the near edge, the middle ("Center" or "Middle") or the far edge of the
// virtual screen; other values leave coordinate as it is.
void readAlign(LuaConfig& state, const char* key, const char* nearName, const char* farName, int extent, int size,
               int32_t& coordinate) {
  char align[1025];
  if (!state.GetString(key, align, sizeof align)) return;
  if (std::strcmp(align, nearName) == 0) coordinate = 0;
  // For a width of 300 the middle is (800 - 300) * 0.5 = 250. Odd differences truncate: a width of
  // 301 gives 249.5, hence 249. A size beyond the extent gives a negative coordinate, so the
  // overhang is shared by both sides.
  if (std::strcmp(align, "Center") == 0 || std::strcmp(align, "Middle") == 0)
    coordinate = static_cast<int32_t>(static_cast<float>(extent - size) * 0.5f);
  if (std::strcmp(align, farName) == 0) coordinate = extent - size;
}

// The single input rectangle without a -1 follows the screen's size.
bool singleFixedRect(const std::vector<Rect_i>& rects) {
  // A width or height of -1 is left out because RebuildRegions replaces it with the screen's size
  // anyway. With several rectangles none is adjusted, as nothing says how they should share a new
  // size.
  return rects.size() == 1 && rects[0].width != -1 && rects[0].height != -1;
}

}  // namespace

// Looked up anew at each call and not cached, so callers must test for null each time.
InputInterface* NewUIScreen::Input() {
  // The input service as the platform's registry holds it, as the region tree reads it.
  NamedInterface* registry = NamedInterface::i();
  return registry != nullptr ? static_cast<InputInterface*>(registry->interfaceFind("input")) : nullptr;
}

// The test is purely textual and never asks the file system. "data:ui/../x" is refused for its
// ".." component, while "data:ui/a..b" passes, since only a component of exactly two dots counts.
// Both slash kinds separate components.
bool IsDataTreeName(const char* name) {
  if (name == nullptr || name[0] == '/' || name[0] == '\\') return false;
  // Past an alias ("data:"), the rest must not be absolute either.
  const char* rest = std::strchr(name, ':');
  // The first colon ends the alias, so "C:/x" is judged by its rest "/x" and refused as absolute.
  rest = rest != nullptr ? rest + 1 : name;
  if (rest[0] == '/' || rest[0] == '\\') return false;
  for (const char* p = rest; *p != '\0';) {
    const size_t length = std::strcspn(p, "/\\");
    if (length == 2 && p[0] == '.' && p[1] == '.') return false;
    p += length;
    // Steps over one separator but never past the terminator. Doubled separators give a component
    // of length 0, which passes.
    if (*p != '\0') ++p;
  }
  return true;
}

// The root has no parent element, and the link to this screen is set on it because the manager
// climbs from any element to the root to learn its screen. m_size is not set here, so Update can
// later find the root's size differing and take it over.
NewUIScreen::NewUIScreen(const char* name) : m_name(name != nullptr ? name : "") {
  m_rootElement = new NewFrame(nullptr, "NewUIScreen::m_rootElement");
  m_rootElement->Move(0, 0);
  m_rootElement->Resize(100, 100);
  m_rootElement->SetParentNewUIScreen(this);
}

// The regions hang under the manager's region and would stay in the tree if they were not deleted
// here.
NewUIScreen::~NewUIScreen() {
  deleteRegions();
  InterfaceElement::Destroy(m_rootElement);
}

// The script runs first, so changes it makes to elements show in the same frame. The rectangle
// passed on is the whole virtual screen, not the screen's own bounds.
void NewUIScreen::Draw() {
  RunLuaString(m_onDraw);
  m_rootElement->Draw2(m_position, Rect_i{0, 0, kVirtualWidth, kVirtualHeight});
}

// The onUpdate script runs even when the root is disabled or hidden; only the walk through the
// elements depends on those flags. The size check comes last, so that a resize made by the script
// or a handler is picked up in the same call.
void NewUIScreen::Update(unsigned long milliseconds) {
  RunLuaString(m_onUpdate);
  if (m_rootElement->m_enabled && m_rootElement->m_visible) {
    EventInfo info;
    info.m_elapsed = static_cast<uint32_t>(milliseconds);
    m_rootElement->HandleEvent(eUpdate, info);
    // A snapshot: an update script may change the children.
    const std::vector<InterfaceElement*> children = m_rootElement->m_children;
    for (InterfaceElement* child : children) UpdateChildren(child, milliseconds);
  }
  // Scripts and handlers can resize the root directly without going through Resize. Comparing with
  // m_size catches that, so the regions and onResize follow.
  const Size rootSize{m_rootElement->GetWidth(), m_rootElement->GetHeight()};
  // The root resized to its own size lets auto-sizing and the children settle.
  if (!(rootSize == m_size)) applySize(rootSize, rootSize);
}

void NewUIScreen::UpdateChildren(InterfaceElement* element, unsigned long milliseconds) {
  if (!element->m_enabled || !element->m_visible) return;
  EventInfo info;
  info.m_elapsed = static_cast<uint32_t>(milliseconds);
  element->HandleEvent(eUpdate, info);
  const std::vector<InterfaceElement*> children = element->m_children;
  for (InterfaceElement* child : children) UpdateChildren(child, milliseconds);
}

// The root may settle on a size other than the one requested, so m_size is read back from it. If
// 300 x 200 is requested with the same keep and the root settles on 320 x 200, m_size becomes 320
// x 200 while a single fixed rectangle gets 300 x 200. Size and rectangle must be set before
// RebuildRegions reads them, and hook and script come last so that they see the finished state.
void NewUIScreen::applySize(const Size& requested, const Size& keep) {
  const Size previous = m_size;
  m_rootElement->Resize(requested.width, requested.height);
  m_size = Size{m_rootElement->GetWidth(), m_rootElement->GetHeight()};
  if (singleFixedRect(m_regionRects)) {
    m_regionRects[0].width = keep.width;
    m_regionRects[0].height = keep.height;
  }
  RebuildRegions();
  OnResize(previous);
  RunLuaString(m_onResize);
}

// The early return also ends the recursion when an onResize script asks for the size the screen
// already has.
void NewUIScreen::Resize(const Size& size) {
  if (size == m_size) return;
  applySize(size, size);
}

// Regions are allocated at absolute positions, so they must be rebuilt. The root is not moved, as
// Draw passes m_position to it.
void NewUIScreen::Move(const Vector_2i& position) {
  if (position.x == m_position.x && position.y == m_position.y) return;
  m_position = position;
  RebuildRegions();
}

// A refused name or a file that does not run returns before any setting is read. A missing section
// only warns: the file name is still recorded and OnPostLoad still runs if asked for.
void NewUIScreen::Load(const char* file, const char* section, bool callPostLoad) {
  if (!IsDataTreeName(file)) {
    dbTracef("Screen file %s of screen %s is no data-tree name", file != nullptr ? file : "(null)", m_name.c_str());
    return;
  }
  LuaConfig state("");
  // The hook and the key defines act on the state before the file runs, so the file's script can
  // use what they put there.
  OnPreLoadFile(state);
  KeyBindingList::BindKeyDefines(state);
  if (!state.LoadFile(file)) return;
  if (state.GetType(section) != LuaConfig::LT_TABLE) {
    dbWarningf(0, "Section name %s does not exist for lua script file %s", section, file);
  } else {
    OnPreLoad(state);
    // From here to the matching PopTable, keys are looked up inside the section. Nested tables
    // must be popped again before the next section key is read.
    state.PushTable(section);
    if (state.GetType("Hotkeys") == LuaConfig::LT_TABLE) m_hotkeys.load(state, "Hotkeys");
    bool pixelCoords = false;
    const bool switchPixelCoords = state.GetBool("pixelUVCoords", pixelCoords);
    // This setting is shared by all graphics, so it is switched only while this section loads and
    // put back at the end. A return added in between would leave it switched for later loads.
    const bool pixelCoordsBefore = switchPixelCoords ? Graphic::SetUsePixelUVCoords(pixelCoords) : false;
    state.GetBool("claimMousePress", m_claimMousePress);
    int size[4] = {0, 0, 0, 0};
    // The order is x, y, width, height; numbers that are not read stay 0.
    if (state.GetIntArray("size", size, 4) > 0) {
      Move(Vector_2i{size[0], size[1]});
      const Size requested{size[2], size[3]};
      if (!(requested == m_size)) applySize(requested, requested);
    }
    if (state.GetType("RootElementSettings") == LuaConfig::LT_TABLE) {
      state.PushTable("RootElementSettings");
      // The table is read into a temporary frame and copied over the root, so pointers to the root
      // stay valid. Screen link and size are set again afterwards, so they do not depend on what
      // the assignment brought along.
      NewFrame* settings = new NewFrame(state);
      state.PopTable();
      *m_rootElement = *settings;
      InterfaceElement::Destroy(settings);
      m_rootElement->SetParentNewUIScreen(this);
      m_rootElement->Resize(m_size.width, m_size.height);
    }
    if (state.GetType("Regions") == LuaConfig::LT_TABLE) {
      // The old regions must go before assign overwrites their pointers. The new slots stay null
      // until a move, a resize or an activation rebuilds the regions.
      deleteRegions();
      m_regionRects.clear();
      state.PushTable("Regions");
      LuaConfig::Iterator entry;
      while (state.NextEntry(entry)) {
        if (entry.type != LuaConfig::LT_TABLE) continue;
        // Position is relative to the screen, then width and height, where -1 stands for the
        // screen's own measure.
        int rect[4] = {0, 0, 0, 0};
        state.GetIntArray(entry.key.c_str(), rect, 4);
        m_regionRects.push_back(Rect_i{rect[0], rect[1], rect[2], rect[3]});
      }
      state.PopTable();
      m_regions.assign(m_regionRects.size(), nullptr);
    }
    char stylesheet[256];
    // Unlike the strings read below, an absent stylesheet clears the old one.
    m_stylesheet = state.GetString("stylesheet", stylesheet, sizeof stylesheet) ? stylesheet : "";
    readString(state, "onUpdate", m_onUpdate);
    readString(state, "onShow", m_onShow);
    readString(state, "onHide", m_onHide);
    readString(state, "onDraw", m_onDraw);
    readString(state, "onResize", m_onResize);
    // Runs before the section's elements are created, so the script cannot find them yet.
    if (state.GetString("onLoad", m_onLoad)) RunLuaString(m_onLoad);
    readString(state, "nextScreen", m_nextScreen);
    readString(state, "previousScreen", m_previousScreen);
    readString(state, "soundOnShow", m_soundOnShow);
    readString(state, "soundOnHide", m_soundOnHide);
    state.GetBool("callUpdateWhenInactive", m_callUpdateWhenInactive);
    state.GetBool("clickThrough", m_clickThrough);
    // Starts from the current position, so an axis without an alignment key keeps its place. Both
    // axes are settled before the one Move, which saves a second rebuild.
    Vector_2i aligned = m_position;
    readAlign(state, "hAlign", "Left", "Right", kVirtualWidth, m_size.width, aligned.x);
    readAlign(state, "vAlign", "Top", "Bottom", kVirtualHeight, m_size.height, aligned.y);
    Move(aligned);
    // A table without a type is skipped, as is one for which NewCreate returns null. Lines are
    // added to the root as lines and not as child elements.
    LuaForEachNumberedTable(state, [&](int) {
      char typeName[255];
      if (!state.GetString("type", typeName, sizeof typeName)) return;
      if (std::strcmp(typeName, "Line") == 0) {
        m_rootElement->AddLine(Line(state));
      } else if (InterfaceElement* element = InterfaceElement::NewCreate(state, typeName)) {
        m_rootElement->AddChildR(element);
      }
    });
    // Called while the section is still pushed and after its elements exist, so an override can
    // read further keys and look elements up.
    OnLoad(state);
    state.PopTable();
    if (switchPixelCoords) Graphic::SetUsePixelUVCoords(pixelCoordsBefore);
  }
  m_filename = file;
  if (callPostLoad) OnPostLoad();
}

// Slots are nulled but not removed, which keeps m_regions the same length as m_regionRects.
void NewUIScreen::deleteRegions() {
  for (region*& reg : m_regions) {
    if (reg != nullptr) regRegionDelete(reg);
    reg = nullptr;
  }
}

// Deleting comes before the early returns, because an inactive or click-through screen must end up
// without regions.
void NewUIScreen::RebuildRegions() {
  deleteRegions();
  if (m_clickThrough || !m_active) return;
  NewUIScreenManager* manager = NewUIScreenManager::i();
  region* parent = manager != nullptr ? manager->m_region : nullptr;
  if (parent == nullptr) return;
  for (size_t i = 0; i < m_regionRects.size(); ++i) {
    Rect_i rect = m_regionRects[i];
    if (rect.width == -1) rect.width = m_size.width;
    if (rect.height == -1) rect.height = m_size.height;
    // A negative size is no rectangle at all.
    if (rect.width < 0 || rect.height < 0) continue;
    // Pixels with the origin at the top become fractions with the origin at the bottom. A 200 x
    // 150 rectangle on a screen at (100, 50) gives x 100/800 = 0.125, y 1 - 200/600 = 0.667 and a
    // width and height of 0.25.
    rect.x += m_position.x;
    rect.y += m_position.y;
    // The rectangles come from the screen's file: one the draw list could not hold is refused.
    region* reg = regChildAllocFromData(m_filename.empty() ? m_name.c_str() : m_filename.c_str(), parent,
                                static_cast<int>(m_rootElement->m_id),
                                static_cast<float>(rect.x) / kVirtualWidth,
                                1.0f - static_cast<float>(rect.y + rect.height) / kVirtualHeight,
                                static_cast<float>(rect.width) / kVirtualWidth,
                                static_cast<float>(rect.height) / kVirtualHeight, 0, kScreenRegionFilter, false);
    // The slot stays null, so GetRegion can return null even for an active screen.
    if (reg == nullptr) continue;
    m_regions[i] = reg;
    regFunctionSet(reg, NewUIScreenRegionCB);
    regSetDisabled(reg, false);
    regSetVisibility(reg, true);
    regLuaFunctionSet(reg, NewUIScreenRegionLuaCB);
    // Bindings are made on the region itself, so each newly allocated one needs them again.
    if (m_hotkeys.size() > 0) m_hotkeys.executeBindings(reg);
  }
}

// Works from the rectangles and not from the regions, so it answers for inactive and click-through
// screens too. With a 100-wide rectangle at x = 10, points 11 to 109 are inside, while 10 and 110
// are not.
bool NewUIScreen::RegionsContainPoint(const Vector_2i& point) const {
  for (const Rect_i& r : m_regionRects) {
    const int width = r.width == -1 ? m_size.width : r.width;
    const int height = r.height == -1 ? m_size.height : r.height;
    const int left = r.x + m_position.x, top = r.y + m_position.y;
    if (left < point.x && top < point.y && point.x < left + width && point.y < top + height) return true;
  }
  return false;
}

region* NewUIScreen::GetRegion(unsigned long index) const {
  return index < m_regions.size() ? m_regions[index] : nullptr;
}

// The early return lets the manager call this at the request and again in its flush without
// repeating sounds and scripts. m_active has to change before RebuildRegions, which reads it.
void NewUIScreen::SetActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  playSound(active ? m_soundOnShow : m_soundOnHide);
  RebuildRegions();
  if (m_claimMousePress && m_regions[0] != nullptr) regClaimMousePress(m_regions[0]);
  OnActivate(m_active);
  RunLuaString(active ? m_onShow : m_onHide);
}

InterfaceElement* NewUIScreen::AddElement(InterfaceElement* element) {
  m_rootElement->AddChildR(element);
  return element;
}

void NewUIScreen::RemoveElement(InterfaceElement* element) { m_rootElement->RemoveChildR(element); }

InterfaceElement* NewUIScreen::FindElement(unsigned long id) { return m_rootElement->FindElement(id); }

InterfaceElement* NewUIScreen::FindNamedElement(const char* name) { return m_rootElement->FindNamedElement(name); }

// The name is resolved at the call, so the next screen need not be loaded when this one is.
void NewUIScreen::NextScreen(ScreenTransitionType transition) {
  if (m_nextScreen.empty()) {
    dbWarningf(0, "next screen has not been set for UIScreen %s", m_name.c_str());
    return;
  }
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->ActivateScreen(m_nextScreen.c_str(), transition);
}

void NewUIScreen::PreviousScreen(ScreenTransitionType transition) {
  if (m_previousScreen.empty()) {
    dbWarningf(0, "previous screen has not been set for UIScreen %s", m_name.c_str());
    return;
  }
  if (NewUIScreenManager* manager = NewUIScreenManager::i())
    manager->ActivateScreen(m_previousScreen.c_str(), transition);
}

UIScreenInfo NewUIScreen::GetUIScreenInfo() const { return UIScreenInfo{m_filename, m_active, m_type, m_name}; }

// The service reports fractions with the origin at the bottom: (0.25, 0.75) becomes (200, 150).
// Without a service the result is (0, 600), the lower left corner.
Vector_2i NewUIScreen::GetCurrentMousePosition() {
  float x = 0.0f, y = 0.0f;
  if (InputInterface* input = Input()) input->getCursorPosition(x, y);
  return Vector_2i{static_cast<int>(kVirtualWidth * x), static_cast<int>(kVirtualHeight * (1.0f - y))};
}

int32_t NewUIScreen::HeldModifiers() {
  InputInterface* input = Input();
  if (input == nullptr) return 0;
  // Each modifier has a bit of its own, so that a held control never reads as shift.
  int32_t bits = 0;
  // Shift and alt held together give 0x12.
  if (input->keyIsDown(16)) bits |= 0x10;
  if (input->keyIsDown(17)) bits |= 0x01;
  if (input->keyIsDown(18)) bits |= 0x02;
  return bits;
}

void NewUIScreen::OnElementDestruction(InterfaceElement* element) {
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->OnElementDestruction(element);
}

// Region and user id are ignored, since the manager chooses the receiver from the cursor position
// and its own state. Releases carry no button bits; the manager pairs them with the element last
// pressed. Events not listed are dropped.
unsigned int NewUIScreen::NewUIScreenRegionCB(region*, int, unsigned int event, int data1, int) {
  EventInfo info;
  info.m_position = GetCurrentMousePosition();
  info.m_modifier.m_modifiers = HeldModifiers();
  EventType type;
  switch (event) {
    case kWheelUp: type = eMouseWheelUp; info.m_button.m_wheel |= 3; break;
    case kWheelDown: type = eMouseWheelDown; info.m_button.m_wheel |= 5; break;
    case RPE_PressLeft: type = eMousePressed; info.m_button.m_buttons = 1; break;
    case RPE_PressRight: type = eMousePressed; info.m_button.m_buttons = 2; break;
    case RPE_PressCentre: type = eMousePressed; info.m_button.m_buttons = 4; break;
    case RPE_ReleaseLeft: case RPE_ReleaseRight: case RPE_ReleaseCentre: type = eMouseReleased; break;
    case RPE_DoublePressLeft: type = eMousePressedAgain; info.m_button.m_buttons = 1; break;
    case RPE_DoublePressRight: type = eMousePressedAgain; info.m_button.m_buttons = 2; break;
    case RPE_DoublePressCentre: type = eMousePressedAgain; info.m_button.m_buttons = 4; break;
    case RPE_DoubleReleaseLeft: case RPE_DoubleReleaseRight: case RPE_DoubleReleaseCentre:
      type = eMouseReleasedAgain;
      break;
    case RPE_KeyDown: type = eKeyPressed; info.m_key = static_cast<unsigned char>(data1 & 0xFF); break;
    case RPE_KeyUp: type = eKeyReleased; info.m_key = static_cast<unsigned char>(data1 & 0xFF); break;
    case RPE_KeyRepeat: type = eKeyRepeat; info.m_key = static_cast<unsigned char>(data1 & 0xFF); break;
    default: return 0;
  }
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->HandleEvent(type, info);
  return 0;
}

void NewUIScreen::NewUIScreenRegionLuaCB(region*, const char* command) {
  if (command != nullptr && command[0] != '\0') RunLuaString(command);
}

}  // namespace UI
