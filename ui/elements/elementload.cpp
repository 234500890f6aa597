// Reading elements from their descriptions: the element's own keys, its numbered children, the
// factory of type names and the colour forms.

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/debug.h"
#include "core/localizer.h"
#include "core/strings.h"
#include "lua/luaconfig.h"
#include "lua/luatable.h"
#include "ui/elements/element.h"
#include "ui/elements/frame.h"
#include "ui/elements/stylesheet.h"
#include "ui/render/graphic.h"
#include "ui/render/renderuiprim.h"
#include "ui/render/sharedgraphic.h"

namespace UI {

namespace {

/// Names, styles, help-tip ids, label and screen names: shorter than this, or absent.
constexpr unsigned long kLoadNameCapacity = 256;
/// Alignment words: shorter than this, or absent.
constexpr unsigned long kWordCapacity = 1024;
/// Help-tip text, wide characters.
constexpr unsigned long kHelpTipCapacity = 2048;

// The table lives inside the function, so it is built on the first call and is ready even for a
// registration made during static initialisation. "Frame" is in it from the start; other types
// arrive through RegisterType.
std::map<std::string, InterfaceElement::Constructor>& constructors() {
  static std::map<std::string, InterfaceElement::Constructor> table{
      {"Frame", [](LuaConfig& state) -> InterfaceElement* { return new NewFrame(state); }},
  };
  return table;
}

/// Type names of elements whose classes register themselves when they are built.
bool isWidgetType(const char* type) {
  // Consulted by NewCreate only after the constructor table has missed, so a name listed here does
  // not stop a registered widget from being built; it only turns the warning into a trace.
  static const char* const kWidgets[] = {"Button",  "TextLabel", "TextButton",     "ProgressBar", "DropDownListBox",
                                         "ListBox", "ScrollBar", "ScrollView",     "ListBoxItem", "TextListBoxItem",
                                         "Movie",   "RadioButton", "TextInput", "DestinationTextInput", "Table"};
  for (const char* name : kWidgets)
    if (std::strcmp(name, type) == 0) return true;
  return false;
}

bool readBool(LuaConfig& state, const char* key, bool& value) { return state.GetBool(key, value); }

// value is written only when the key yields a number, so an absent key keeps what the defaults or
// the style left there. The other read helpers keep to the same rule.
void readInt(LuaConfig& state, const char* key, int32_t& value) {
  int v = 0;
  if (state.GetInt(key, v)) value = v;
}

void readString(LuaConfig& state, const char* key, std::string& value) {
  std::string v;
  if (state.GetString(key, v)) value = v;
}

void readName(LuaConfig& state, const char* key, std::string& value) {
  char buffer[kLoadNameCapacity];
  if (state.GetString(key, buffer, sizeof buffer)) value = buffer;
}

void readHAlign(LuaConfig& state, const char* key, int32_t& value) {
  char buffer[kWordCapacity];
  if (state.GetString(key, buffer, sizeof buffer)) value = static_cast<int32_t>(GetHAlignFromString(buffer));
}

void readVAlign(LuaConfig& state, const char* key, int32_t& value) {
  char buffer[kWordCapacity];
  if (state.GetString(key, buffer, sizeof buffer)) value = static_cast<int32_t>(GetVAlignFromString(buffer));
}

// The key holds a localisation id, not the text itself. The buffer starts zeroed, so a conversion
// that writes nothing leaves an empty tip rather than stray characters.
void readHelpTip(LuaConfig& state, const char* key, std::wstring& value) {
  char id[kLoadNameCapacity];
  if (!state.GetString(key, id, sizeof id)) return;
  wchar_t text[kHelpTipCapacity] = {};
  Localizer::ConvertLocIDToLocalized(id, text, kHelpTipCapacity);
  value = text;
}

}  // namespace

bool LoadColor(LuaConfig& state, const char* key, Color_4b& colour) {
  const LuaConfig::LuaType type = state.GetType(key);
  if (type == LuaConfig::LT_TABLE) {
    float values[4];
    const int n = state.GetFloatArray(key, values, 4);
    uint8_t* parts[4] = {&colour.r, &colour.g, &colour.b, &colour.a};
    // Entries map to red, green, blue and alpha in that order: a table of two numbers changes red
    // and green and leaves blue and alpha. An empty table changes nothing and counts as not read.
    for (int i = 0; i < n; ++i) *parts[i] = ColorByte(values[i]);
    return n > 0;
  }
  if (type != LuaConfig::LT_STRING) return false;
  char name[kLoadNameCapacity];
  if (!state.GetString(key, name, sizeof name)) return false;
  StyleSheet* sheet = StyleSheet::Current();
  const char* attribute = sheet != nullptr ? sheet->FindAttribute(name) : nullptr;
  if (attribute == nullptr) return false;
  char text[256];
  std::strncpy(text, attribute, sizeof text - 1);
  // strncpy writes no terminator when the source fills the space it is given, so the last byte is
  // set by hand; an attribute longer than 255 characters is cut.
  text[sizeof text - 1] = '\0';
  double numbers[4];
  int count = 0;
  // Each pass parses one number and goes on only past a comma. "10,20,30" stops at the end of the
  // text with count 3; "10,20,30," tries a fourth, consumes nothing and also ends with 3. Text
  // after a fourth number is not looked at.
  for (const char* p = text; count < 4;) {
    const char* end = nullptr;
    numbers[count] = ascii_strtod(p, &end);
    if (end == p) break;
    ++count;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != ',') break;
    p = end + 1;
  }
  // The numbers are gathered first and colour is touched only from here on, so a text with too few
  // of them leaves it unchanged.
  if (count < 3) return false;
  colour.r = ColorByte(numbers[0]);
  colour.g = ColorByte(numbers[1]);
  colour.b = ColorByte(numbers[2]);
  if (count == 4) colour.a = ColorByte(numbers[3]);
  return true;
}

Line::Line(LuaConfig& state) {
  ReadPair(state, "p1", m_p1.x, m_p1.y);
  ReadPair(state, "p2", m_p2.x, m_p2.y);
  // Read through an int because GetInt fills an int while m_width is a long.
  int width = 0;
  if (state.GetInt("lineWidth", width)) m_width = width;
  LoadColor(state, "color", m_color);
  readBool(state, "above", m_above);
}

void Line::Get(Vector_2i& p1, Vector_2i& p2, Color_4b& color, long& width, bool& above) const {
  p1 = m_p1;
  p2 = m_p2;
  color = m_color;
  width = m_width;
  above = m_above;
}

// Returning the previous constructor lets a caller replace one for a while and put it back:
// registering over "Frame" returns the built-in one, and registering that again restores it. Null
// comes back when the type was new.
InterfaceElement::Constructor InterfaceElement::RegisterType(const char* type, Constructor constructor) {
  auto& table = constructors();
  Constructor previous = nullptr;
  if (auto it = table.find(type); it != table.end()) previous = it->second;
  if (constructor != nullptr)
    table[type] = constructor;
  else
    table.erase(type);
  return previous;
}

// Registered constructors come first, so they win over the special cases below. Of the rest,
// "Graphic" and "Text" give null silently, known widget types are traced, and other names are
// warned about on each call.
InterfaceElement* InterfaceElement::NewCreate(LuaConfig& state, const char* type) {
  if (type == nullptr) return nullptr;
  auto& table = constructors();
  if (auto it = table.find(type); it != table.end()) return it->second(state);
  if (std::strcmp(type, "Graphic") == 0 || std::strcmp(type, "Text") == 0) return nullptr;
  if (isWidgetType(type)) {
    static std::set<std::string> traced;
    // insert reports true only for a name not yet in the set, so each type is traced once per run
    // however many descriptions use it.
    if (traced.insert(type).second) dbTracef("InterfaceElement: elements of type %s are not built yet", type);
    return nullptr;
  }
  dbWarningfAux(0, "InterfaceElement LuaConfig factory does not support elements of type: %s", type);
  return nullptr;
}

// The element's own keys are read before its children are added, so they join a parent that
// already has its position, size and style. A "Line" entry goes to m_lines instead of the tree,
// and an entry without a type, or whose type creates nothing, is skipped. While a base constructor
// runs this, virtual calls such as AddChildR reach InterfaceElement's own versions.
void InterfaceElement::Load(LuaConfig& state) {
  LoadNoChildren(state);
  LuaForEachNumberedTable(state, [&](int) {
    char typeName[255];
    if (!state.GetString("type", typeName, sizeof typeName)) return;
    if (std::strcmp(typeName, "Line") == 0)
      m_lines.emplace_back(state);
    else if (InterfaceElement* child = NewCreate(state, typeName))
      AddChildR(child);
  });
}

void InterfaceElement::LoadNoChildren(LuaConfig& state) {
  char style[kLoadNameCapacity];
  // The style must come first: CopyNoChildren overwrites nearly every field, so keys read earlier
  // would be lost. The prototype's children are taken over as well, ahead of the numbered ones
  // Load adds. The warning also appears when there is no current style sheet, and loading then
  // goes on with the fields as they were.
  if (state.GetString("style", style, sizeof style)) {
    StyleSheet* sheet = StyleSheet::Current();
    if (const InterfaceElement* prototype = sheet != nullptr ? sheet->FindElementStyle(state, style) : nullptr) {
      CopyNoChildren(*prototype);
      adoptChildrenOf(*prototype);
    } else {
      dbWarningfAux(0, "%s could not be found in the stylesheet", style);
    }
  }
  readName(state, "name", m_name);

  LoadColor(state, "backgroundColor", m_backgroundColor);
  LoadColor(state, "borderColor", m_borderColor);
  LoadColor(state, "disabledColor", m_disabledColor);
  LoadColor(state, "disabledBorderColor", m_disabledBorderColor);
  readInt(state, "borderWidth", m_borderWidth);
  readInt(state, "outerBorderWidth", m_outerBorderWidth);
  readInt(state, "customData", m_customData);
  readInt(state, "customData2", m_customData2);
  readInt(state, "customData3", m_customData3);

  // Read into a copy so that m_position changes only through Move. "x" and "y" come later and
  // override one coordinate each: position {10, 20} with x = 30 ends at (30, 20).
  Vector_2i position = m_position;
  if (ReadPair(state, "position", position.x, position.y)) Move(position.x, position.y);
  int value = 0;
  if (state.GetInt("x", value)) Move(value, m_position.y);
  if (state.GetInt("y", value)) Move(m_position.x, value);

  Size size = m_size;
  if (ReadPair(state, "size", size.width, size.height)) Resize(size.width, size.height);
  if (state.GetInt("width", value)) Resize(value, m_size.height);
  if (state.GetInt("height", value)) Resize(m_size.width, value);

  // Resizing to the current size applies the new limit to a size set before it: a width of 300
  // under a maximum of 200 becomes 200. The flag is set first so that the limit is in force by
  // then.
  if (ReadPair(state, "maxSize", m_maxSize.width, m_maxSize.height)) {
    m_hasMaxSize = true;
    Resize(m_size.width, m_size.height);
  }
  if (ReadPair(state, "minSize", m_minSize.width, m_minSize.height)) {
    m_hasMinSize = true;
    Resize(m_size.width, m_size.height);
  }

  bool flag = false;
  if (readBool(state, "enabled", flag)) SetEnabled(flag);
  readBool(state, "visible", m_visible);
  readBool(state, "greyscale", m_greyscale);
  LoadColor(state, "backgroundGraphicColor", m_backgroundGraphicColor);
  static constexpr std::pair<const char*, bool InterfaceElement::*> kFlags[] = {
      {"backgroundRepeat", &InterfaceElement::m_backgroundRepeat},
      {"giveParentMouseInput", &InterfaceElement::m_giveParentMouseInput},
      {"giveParentFocus", &InterfaceElement::m_giveParentFocus},
      {"resizeToParent", &InterfaceElement::m_resizeToParent},
  };
  for (const auto& [key, field] : kFlags) readBool(state, key, this->*field);

  // Width and spacing are set before auto-arranging is switched, so a layout started by the switch
  // finds them in place.
  if (state.GetInt("autoarrangeWidth", value)) SetAutoArrangeWidth(value);
  readInt(state, "autoarrangeSpace", m_autoArrangeSpace);
  // Unlike the flags above, "autoarrange" and "autosize" count as false when absent, so a
  // description must repeat them even if its style has them on.
  flag = false;
  readBool(state, "autoarrange", flag);
  SetAutoArrange(flag);
  flag = false;
  readBool(state, "autosize", flag);
  SetAutoSize(flag);

  // PushTable makes the nested table the one the read helpers see, so each push needs its PopTable
  // before the element's own keys are read again.
  if (state.GetType("BackgroundGraphic") == LuaConfig::LT_TABLE) {
    state.PushTable("BackgroundGraphic");
    m_backgroundGraphic = SharedGraphicFactory::Instance()->Create(state);
    m_backgroundGraphicVisible = true;
    readHAlign(state, "hAlign", m_backgroundGraphicHAlign);
    readVAlign(state, "vAlign", m_backgroundGraphicVAlign);
    state.PopTable();
  }
  // Only the alignment is taken from this table; no graphic is created from it.
  if (state.GetType("DefaultGraphic") == LuaConfig::LT_TABLE) {
    state.PushTable("DefaultGraphic");
    readHAlign(state, "hAlign", m_backgroundGraphicHAlign);
    readVAlign(state, "vAlign", m_backgroundGraphicVAlign);
    state.PopTable();
  }
  // The last key present wins: "defaultGraphicHAlign" overrides "backgroundGraphicHAlign", which
  // overrides the "hAlign" of either nested table.
  readHAlign(state, "backgroundGraphicHAlign", m_backgroundGraphicHAlign);
  readVAlign(state, "backgroundGraphicVAlign", m_backgroundGraphicVAlign);
  readHAlign(state, "defaultGraphicHAlign", m_backgroundGraphicHAlign);
  readVAlign(state, "defaultGraphicVAlign", m_backgroundGraphicVAlign);
  if (state.GetType("BackgroundGraphic2") == LuaConfig::LT_TABLE) {
    state.PushTable("BackgroundGraphic2");
    m_backgroundGraphic2 = SharedGraphicFactory::Instance()->Create(state);
    m_backgroundGraphic2Visible = true;
    state.PopTable();
  }
  if (state.GetType("DisabledGraphic") == LuaConfig::LT_TABLE) {
    // The element's own: the factory's frame update does not advance it.
    state.PushTable("DisabledGraphic");
    m_disabledGraphic = std::make_shared<Graphic>(state);
    state.PopTable();
  }
  // Must follow the graphics, since loading one turns its flag on; an explicit false here keeps
  // the graphic loaded but hidden.
  readBool(state, "backgroundGraphicVisible", m_backgroundGraphicVisible);
  readBool(state, "backgroundGraphic2Visible", m_backgroundGraphic2Visible);

  readHelpTip(state, "helpTip", m_helpTip);
  readHelpTip(state, "disabledHelpTip", m_disabledHelpTip);
  readName(state, "helpTipTextLabel", m_helpTipTextLabel);
  readName(state, "helpTipScreen", m_helpTipScreen);
  // CopyNoChildren leaves the hot key out, so a style does not supply it.
  readInt(state, "hotKeyID", m_hotKeyID);
  readInt(state, "marginWidth", m_marginWidth);
  readInt(state, "marginHeight", m_marginHeight);
  readHAlign(state, "hAlign", m_hAlign);
  readVAlign(state, "vAlign", m_vAlign);

  // The old key fills the same field as "onMouseClicked", which is read in the loop below and so
  // wins when both are given.
  if (state.GetString("onClick", m_onMouseClicked))
    dbWarningfAux(0, "Change onClick to onMouseClicked for element %s", m_name.c_str());
  static constexpr std::pair<const char*, std::string InterfaceElement::*> kScripts[] = {
      {"onMouseMoved", &InterfaceElement::m_onMouseMoved},       {"onMouseClicked", &InterfaceElement::m_onMouseClicked},
      {"onMouseEnter", &InterfaceElement::m_onMouseEnter},       {"onMouseExit", &InterfaceElement::m_onMouseExit},
      {"onMousePressed", &InterfaceElement::m_onMousePressed},   {"onMouseReleased", &InterfaceElement::m_onMouseReleased},
      {"onKeyPressed", &InterfaceElement::m_onKeyPressed},       {"onKeyReleased", &InterfaceElement::m_onKeyReleased},
      {"onKeyRepeat", &InterfaceElement::m_onKeyRepeat},         {"onResize", &InterfaceElement::m_onResize},
      {"onUpdate", &InterfaceElement::m_onUpdate},               {"onDraw", &InterfaceElement::m_onDraw},
  };
  for (const auto& [key, field] : kScripts) readString(state, key, this->*field);
  if (state.GetString("onMouseDoubleClicked", m_onMouseDoubleClicked)) m_allowDoubleClicks = true;
  // Runs at once, before the sounds and "allowDoubleClicks" are read and before Load adds the
  // numbered children, so the script cannot count on them. An onLoad copied from a style is not
  // run here.
  if (state.GetString("onLoad", m_onLoad)) RunLuaString(m_onLoad);

  static constexpr std::pair<const char*, std::string InterfaceElement::*> kSounds[] = {
      {"soundOnEnter", &InterfaceElement::m_soundOnEnter},       {"soundOnClicked", &InterfaceElement::m_soundOnClicked},
      {"soundOnExit", &InterfaceElement::m_soundOnExit},         {"soundOnPressed", &InterfaceElement::m_soundOnPressed},
      {"soundOnReleased", &InterfaceElement::m_soundOnReleased}, {"soundOnKeyDown", &InterfaceElement::m_soundOnKeyDown},
      {"soundOnKeyUp", &InterfaceElement::m_soundOnKeyUp},       {"soundOnKeyRepeat", &InterfaceElement::m_soundOnKeyRepeat},
  };
  for (const auto& [key, field] : kSounds) readString(state, key, this->*field);
  // Read last so that an explicit false overrides the true set by the presence of
  // "onMouseDoubleClicked".
  readBool(state, "allowDoubleClicks", m_allowDoubleClicks);
}

}  // namespace UI
