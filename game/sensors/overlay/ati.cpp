/*
 * Reads overlay templates from Lua tables and draws them as 2-D and 3-D items. Visibility flag
 * tables must be registered before a template is built, because flag names become bits while it is
 * parsed. At draw time display2D and display3D walk a template's items, let the caller's parameter
 * array replace values by index, ask the item's placement whether and where it shows, and then
 * render its graphic. The flag tables, the visible switch and the mouse rectangle source are
 * shared by all templates.
 */
#include "game/sensors/overlay/ati.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug.h"
#include "game/sensors/overlay/atigraphics.h"
#include "game/view/camera.h"
#include "game/view/gamerender.h"
#include "game/view/uigraphic/uigraphic.h"
#include "lua/luaconfig.h"
#include "render/rndtable.h"

// Health fractions at which ATIGetHealthColour changes colours. The hurt value has to stay above
// the dying one, or the hurt colours can no longer be chosen.
float muiHurtHealthValue = 0.5f;
float muiDyingHealthValue = 0.25f;

namespace {

// The tables are borrowed, not copied: each must stay alive while registered and end with an entry
// whose name is empty. They are searched in the order of adding, so the first table holding a name
// decides its value.
std::vector<const ATIVisFlag*> s_flagTables;
bool s_visible = true;
// While this is null, placements with APF_AttachToMouse are not drawn.
ATIMouseRectangle s_mouseRectangle = nullptr;

struct PlacementFlagName {
  const char* name;
  uint32_t value;
};
// Names a template may list under "placementFlags"; they are matched without regard to case,
// unlike the visibility flag names.
constexpr PlacementFlagName kPlacementFlags[] = {
    {"clampCentre", APF_ClampCentre},   {"orthogonal", APF_Orthogonal},   {"absolute", APF_Absolute},
    {"scaledPos", APF_ScaledPos},       {"attachToMouse", APF_AttachToMouse}, {"spriteXAxis", APF_SpriteXAxis},
    {"spriteYAxis", APF_SpriteYAxis},   {"spriteZAxis", APF_SpriteZAxis}, {"sprite3Axis", APF_Sprite3Axis},
    {"scaleToGraphic", APF_ScaleToGraphic},
};

// A missing key or one of another type leaves the value alone, so the defaults of the placement
// hold for whatever a template omits.
void readFloat(LuaConfig& config, const char* key, float& value) {
  if (config.GetType(key) == LuaConfig::LT_NUMBER) config.GetFloat(key, value);
}

// The numbers go through a local array so that a vector is replaced whole or not at all: a table
// yielding two numbers keeps the old x, y and z.
void readVector(LuaConfig& config, const char* key, vector3& value) {
  float v[3];
  if (config.GetType(key) == LuaConfig::LT_TABLE && config.GetFloatArray(key, v, 3) == 3) value = {v[0], v[1], v[2]};
}

vector3 unit(vector3 v) { return v.Normalize(); }

// Limits an offset that points back past the centre from an anchor off the centre.
float clampOffset(float anchorFromCentre, float offset) {
  // With an anchor 0.1 beyond the centre, an offset of -0.3 becomes -0.1 and ends on the centre,
  // while -0.05 passes unchanged. An outward offset, or an anchor exactly on the centre, is not
  // limited.
  if (anchorFromCentre > 0.0f && offset < 0.0f) return std::max(offset, -anchorFromCentre);
  if (anchorFromCentre < 0.0f && offset > 0.0f) return std::min(offset, -anchorFromCentre);
  return offset;
}

// Cuts a screen fraction down to a whole pixel. The added 0.001 keeps a product such as 255.9995,
// just short of pixel 256 through rounding, from losing a pixel. The cast truncates towards zero,
// so -1.5 pixels becomes -1. The screen size must not be 0.
float snap(float v, float screen) { return static_cast<float>(static_cast<int>(v * screen + 0.001f)) / screen; }

}  // namespace

const ATIParameter* atiParameter(const ATIParameter* parameters, int32_t count, int32_t index, int32_t type) {
  // Indices come from templates: one the caller's array does not hold is ignored.
  if (parameters == nullptr || index < 0 || index >= count) return nullptr;
  // The type must match too, since it tells which member of the value the caller may read. Callers
  // take null as "keep the item's own value".
  return parameters[index].type == type ? &parameters[index] : nullptr;
}

// ---- flags ----------------------------------------------------------------------------------------

const ATIVisFlag ATIVisibilityFlags[] = {
    {"AVF_Selected", AVF_Selected},
    {"AVF_Resources", AVF_Resources},
    {"AVF_GroupNumber", AVF_GroupNumber},
    {"AVF_PlayerName", AVF_PlayerName},
    {"AVF_MouseOver", AVF_MouseOver},
    {"AVF_NearTOs", AVF_NearTOs},
    {"AVF_Capture", AVF_Capture},
    {"AVF_MainGameView", AVF_MainGameView},
    {"AVF_SMBlinkOn", AVF_SMBlinkOn},
    {"AVF_EMPShield", AVF_EMPShield},
    {"AVF_SphereModifiers", AVF_SphereModifiers},
    {"AVF_AuxiliaryPower", AVF_AuxiliaryPower},
    {"AVF_Visible", AVF_Visible},
    {"AVF_CommandIcon", AVF_CommandIcon},
    {"AVF_TacticsIcon", AVF_TacticsIcon},
    {"AVF_SquadLeader", AVF_SquadLeader},
    {"AVF_Selecting", AVF_Selecting},
    {"AVF_TacticalOverlay", AVF_TacticalOverlay},
    {"AVF_HealthBarStyle0", AVF_HealthBarStyle0},
    {"AVF_HealthBarStyle1", AVF_HealthBarStyle0 << 1},
    {"AVF_HealthBarStyle2", AVF_HealthBarStyle0 << 2},
    {"AVF_HealthBarStyle3", AVF_HealthBarStyle0 << 3},
    {"AVN_HealthBarStyles", AVN_HealthBarStyles},
    {"AVM_HealthBarStyles", AVM_HealthBarStyles},
    {"AVF_CohesiveSquad", AVF_CohesiveSquad},
    {"AVF_GateCost", AVF_GateCost},
    {"AVF_TO_SphereModifier", AVF_TO_SphereModifier},
    {"AVF_TO_SelectionIcons", AVF_TO_SelectionIcons},
    {"AVF_TO_DistantTOs", AVF_TO_DistantTOs},
    {"", 0},
};

// Adding a table twice keeps one entry, so a single removal is enough to take it out.
void ATIPossibleVisFlagsAdd(const ATIVisFlag* table) {
  if (table != nullptr && std::find(s_flagTables.begin(), s_flagTables.end(), table) == s_flagTables.end())
    s_flagTables.push_back(table);
}

// Removing an unregistered table does nothing. Templates parsed earlier keep their masks, as they
// hold bits and not names.
void ATIPossibleVisFlagsRemove(const ATIVisFlag* table) {
  s_flagTables.erase(std::remove(s_flagTables.begin(), s_flagTables.end(), table), s_flagTables.end());
}

// The comparison is case-sensitive, and the value is left untouched when no table has the name.
bool ATIVisFlagLookup(const char* name, uint32_t& value) {
  for (const ATIVisFlag* table : s_flagTables)
    for (const ATIVisFlag* flag = table; flag->name[0] != '\0'; ++flag)
      if (std::strcmp(flag->name, name) == 0) {
        value = flag->value;
        return true;
      }
  return false;
}

void ATISetVisible(bool visible) { s_visible = visible; }
bool ATIIsVisible() { return s_visible; }

void ATISetMouseRectangleSource(ATIMouseRectangle source) { s_mouseRectangle = source; }

// ---- placements -----------------------------------------------------------------------------------

bool ATIPlacementVisibilityParse(LuaConfig& config, const char* key, uint32_t& mask) {
  // Without a table under the key the mask keeps its earlier value; an empty table, in contrast,
  // sets it to 0.
  if (config.GetType(key) != LuaConfig::LT_TABLE) return false;
  uint32_t read = 0;
  config.PushTable(key);
  LuaConfig::Iterator entry;
  while (config.NextEntry(entry)) {
    if (entry.type == LuaConfig::LT_NUMBER) {
      float number = 0.0f;
      config.GetFloat(entry.key.c_str(), number);
      // Going through a 64-bit integer keeps the conversion defined for negative numbers, which
      // wrap: -1 sets all 32 bits.
      read |= static_cast<uint32_t>(static_cast<int64_t>(number));
    } else if (entry.type == LuaConfig::LT_STRING) {
      std::string name;
      uint32_t value = 0;
      // An unknown name adds no bit and is passed over silently, so its flag table has to be
      // registered by now.
      if (config.GetString(entry.key.c_str(), name) && ATIVisFlagLookup(name.c_str(), value)) read |= value;
    }
  }
  config.PopTable();
  mask = read;
  return true;
}

// The four slots are alternatives; within one, every visibility bit must be set and no
// invisibility bit may be. With visibility 3 and invisibility 4, flags 3 pass, while 1 and 7 fail.
// A slot with both masks 0 passes for any flags and so makes the whole item visible.
bool ATIVisibility::visible(uint32_t flags) const {
  for (int slot = 0; slot < 4; ++slot)
    if ((flags & visibility[slot]) == visibility[slot] && (flags & invisibility[slot]) == 0) return true;
  return false;
}

void ATIVisibility::parse(LuaConfig& config) {
  // The keys without a digit are another spelling of slot 0. They are read first, so "visibility0"
  // replaces "visibility" when a template gives both.
  ATIPlacementVisibilityParse(config, "visibility", visibility[0]);
  ATIPlacementVisibilityParse(config, "invisibility", invisibility[0]);
  // The longest key, "invisibility3", takes 14 bytes with its terminator.
  char key[16];
  for (int slot = 0; slot < 4; ++slot) {
    std::snprintf(key, sizeof key, "visibility%d", slot);
    ATIPlacementVisibilityParse(config, key, visibility[slot]);
    std::snprintf(key, sizeof key, "invisibility%d", slot);
    ATIPlacementVisibilityParse(config, key, invisibility[slot]);
  }
  std::vector<std::string> names;
  if (config.GetType("placementFlags") == LuaConfig::LT_TABLE) config.GetStringArray("placementFlags", names);
  // Matches are added to the bits already set; a name not in the table is ignored.
  for (const std::string& name : names)
    for (const PlacementFlagName& flag : kPlacementFlags)
      if (strcasecmp(flag.name, name.c_str()) == 0) placementFlags |= flag.value;
}

void ATIPlacement2D::parse(LuaConfig& config) {
  ATIVisibility::parse(config);
  readFloat(config, "factorX", factorX);
  readFloat(config, "factorY", factorY);
  readFloat(config, "plusX", plusX);
  readFloat(config, "plusY", plusY);
  readFloat(config, "factorWidth", factorWidth);
  readFloat(config, "factorHeight", factorHeight);
  readFloat(config, "plusWidth", plusWidth);
  readFloat(config, "plusHeight", plusHeight);
  readFloat(config, "minWidth", minWidth);
  readFloat(config, "minHeight", minHeight);
  readFloat(config, "maxWidth", maxWidth);
  readFloat(config, "maxHeight", maxHeight);
  readFloat(config, "minATIArea", minATIArea);
  readFloat(config, "maxATIArea", maxATIArea);
}

// Works in fractions of the screen: derives a size from the target rectangle, limits it, then
// centres the item on an anchor in that rectangle plus an offset. When it returns false, out is
// unchanged.
bool ATIPlacement2D::place(const PrimRectangle& given, const vector2& scale, const vector2& graphicSize,
                           uint32_t flags, float screenWidth, float screenHeight, PrimRectangle& out) const {
  if (!visible(flags)) return false;
  PrimRectangle rect = given;
  if ((placementFlags & APF_AttachToMouse) != 0) {
    const PrimRectangle* mouse = s_mouseRectangle != nullptr ? s_mouseRectangle() : nullptr;
    if (mouse == nullptr) return false;
    // The mouse rectangle takes over before the area test, so the area limits and size factors
    // then apply to it and not to the caller's rectangle.
    rect = *mouse;
  }
  const float w = rect.width, h = rect.height;
  // The limits concern the target's area, not the item's. Written as a negated range test, it also
  // rejects an area that is not a number.
  if (!(minATIArea <= w * h && w * h <= maxATIArea)) return false;

  float width = factorWidth * w * scale.x, height = factorHeight * h * scale.y;
  // Takes the graphic's own size in pixels, dropping the factors and the caller's scale; the
  // limits below still apply.
  if ((placementFlags & APF_ScaleToGraphic) != 0 && screenWidth > 0.0f && screenHeight > 0.0f) {
    width = graphicSize.x / screenWidth;
    height = graphicSize.y / screenHeight;
  }
  // std::clamp needs its bounds in order, so an upper limit below the lower one is raised to it
  // and the minimum wins.
  width = std::clamp(width, minWidth, std::max(minWidth, maxWidth));
  height = std::clamp(height, minHeight, std::max(minHeight, maxHeight));
  // Derives the height from the limited width so that the factors' ratio holds in pixels. With
  // both factors 1, a width of 0.1 on a 1600 by 800 screen gives a height of 0.2, which is 160
  // pixels each way. This replaces the limited height, which may then lie outside its own limits.
  if ((placementFlags & APF_Orthogonal) != 0 && factorWidth != 0.0f && screenHeight > 0.0f)
    height = factorHeight * width * (screenWidth / screenHeight) / factorWidth;
  // Added after the limits, so the final size may exceed the maximum by this amount.
  width += plusWidth;
  height += plusHeight;

  const float cx = rect.x + w * 0.5f, cy = rect.y + h * 0.5f;
  // A factor of -1, 0 or 1 anchors at the low edge, the centre or the high edge. For a target at x
  // 0.4 with width 0.2, factorX 1 gives 0.6, and an item 0.2 wide then starts at 0.5.
  const float ax = cx + w * 0.5f * factorX, ay = cy + h * 0.5f * factorY;
  float ox = plusX, oy = plusY;
  if ((placementFlags & APF_ClampCentre) != 0) {
    ox = clampOffset(ax - cx, ox);
    oy = clampOffset(ay - cy, oy);
  }
  const float x = ax + ox - width * 0.5f, y = ay + oy - height * 0.5f;
  if (screenWidth > 0.0f && screenHeight > 0.0f) {
    // Both edges are snapped and the size is their difference, so items sharing an edge meet
    // without a gap. From 10.6 pixels with a width of 5.6, the edges become 10 and 16 and the
    // width 6; snapping the width alone would give 5.
    const float left = snap(x, screenWidth), bottom = snap(y, screenHeight);
    out = {left, bottom, snap(x + width, screenWidth) - left, snap(y + height, screenHeight) - bottom};
  } else {
    out = {x, y, width, height};
  }
  return true;
}

void ATIPlacement3D::parse(LuaConfig& config) {
  ATIVisibility::parse(config);
  readVector(config, "position", position);
  readVector(config, "scale", scale);
  readFloat(config, "minArea", minArea);
  readFloat(config, "maxArea", maxArea);
}

// Builds the item's three axes from d, the direction from the item to the camera. If several
// sprite flags are set, the first one tested here wins; with none, the item keeps the world's
// axes.
void atiSpriteRows(uint32_t flags, const vector3& d, vector3& x, vector3& y, vector3& z) {
  const vector3 ex{1.0f, 0.0f, 0.0f}, ey{0.0f, 1.0f, 0.0f}, ez{0.0f, 0.0f, 1.0f};
  if ((flags & APF_SpriteXAxis) != 0) {
    x = ex;
    z = unit(cross(ex, d));
    // This is the part of d at right angles to the X axis: the item turns about X alone, with its
    // y side as near to the camera as that allows.
    y = unit(cross(z, ex));
  } else if ((flags & APF_SpriteYAxis) != 0) {
    const vector3 n = unit(d);
    x = unit(cross(n, ey));
    y = n;
    z = ey;
  } else if ((flags & APF_SpriteZAxis) != 0) {
    // Turns about the world's Z axis alone. A camera at (0, 5, 3) from the item gives x (1, 0, 0)
    // and y (0, 1, 0), so its height of 3 has no effect.
    x = unit(cross(d, ez));
    y = unit(cross(ez, x));
    z = ez;
  } else if ((flags & APF_Sprite3Axis) != 0) {
    const vector3 n = unit(d);
    x = unit(cross(n, ey));
    y = n;
    // What is left of the world's Y axis once its part along the view direction is removed, so the
    // sprite faces the camera fully and stays upright.
    z = unit(cross(x, n));
  } else {
    x = ex;
    y = ey;
    z = ez;
  }
}

// Joins the template's position and scale with the caller's, turns the item towards the camera and
// writes its matrix. When it returns false, out is unchanged.
bool ATIPlacement3D::place(const vector3& cameraPosition, const vector3& givenPosition, const vector3& givenScale,
                           float area, uint32_t flags, matrix4& out) const {
  if (!visible(flags)) return false;
  if (!(minArea <= area && area <= maxArea)) return false;
  vector3 p, s;
  // Absolute ignores the caller's position and scale altogether, and wins if scaledPos is set as
  // well.
  if ((placementFlags & APF_Absolute) != 0) {
    p = position;
    s = scale;
  } else if ((placementFlags & APF_ScaledPos) != 0) {
    // The offset grows with the object: an offset of 2 under a scale of 3 moves the item by 6,
    // where the plain case below moves it by 2.
    p = {givenPosition.x + position.x * givenScale.x, givenPosition.y + position.y * givenScale.y,
         givenPosition.z + position.z * givenScale.z};
    s = {scale.x * givenScale.x, scale.y * givenScale.y, scale.z * givenScale.z};
  } else {
    p = position + givenPosition;
    s = {scale.x * givenScale.x, scale.y * givenScale.y, scale.z * givenScale.z};
  }
  vector3 x, y, z;
  // The direction is measured from the final position, offset included, so p must be settled
  // first.
  atiSpriteRows(placementFlags, cameraPosition - p, x, y, z);
  // Scaling the turned axes stretches the item along its own directions, not the world's.
  x = x * s.x;
  y = y * s.y;
  z = z * s.z;
  out = matrix4(x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, p.x, p.y, p.z, 1.0f);
  return true;
}

// ---- items ------------------------------------------------------------------------------------------

void ATIItem::parseParams(LuaConfig& config) {
  const std::pair<const char*, int32_t*> keys[] = {{"floatParam", &floatParam},       {"colourParam", &colourParam},
                                                   {"stringParam", &stringParam},     {"positionParam", &positionParam},
                                                   {"scaleParam", &scaleParam},       {"graphicParam", &graphicParam}};
  // Indices are stored unchecked, since the length of the caller's array is known only at the
  // draw, where atiParameter tests them.
  for (const auto& [key, index] : keys) {
    int value = 0;
    if (config.GetType(key) == LuaConfig::LT_NUMBER && config.GetInt(key, value)) *index = value;
  }
}

ATIItem2D::ATIItem2D() = default;
ATIItem2D::~ATIItem2D() = default;
ATIItem2D::ATIItem2D(ATIItem2D&&) noexcept = default;
ATIItem2D& ATIItem2D::operator=(ATIItem2D&&) noexcept = default;
ATIItem3D::ATIItem3D() = default;
ATIItem3D::~ATIItem3D() = default;
ATIItem3D::ATIItem3D(ATIItem3D&&) noexcept = default;
ATIItem3D& ATIItem3D::operator=(ATIItem3D&&) noexcept = default;

// ---- templates --------------------------------------------------------------------------------------

ATITemplate::ATITemplate() = default;

// A missing table leaves a template without items, which draws nothing. Keys are read from the
// innermost pushed table, so each push here needs its pop before the next entry is fetched.
ATITemplate::ATITemplate(LuaConfig& config, const char* name) {
  if (config.GetType(name) != LuaConfig::LT_TABLE) return;
  config.PushTable(name);
  const ATIGraphicMakers& makers = atiGraphicMakers();
  LuaConfig::Iterator entry;
  while (config.NextEntry(entry)) {
    if (entry.type != LuaConfig::LT_TABLE) continue;
    config.PushTable(entry.key.c_str());
    // placement2D decides first if both are present. A table with neither placement, such as a
    // health colour, makes no item.
    if (config.GetType("placement2D") == LuaConfig::LT_TABLE) {
      ATIItem2D item;
      item.name = entry.key;
      item.parseParams(config);
      config.PushTable("placement2D");
      item.placement.parse(config);
      // The graphic's keys sit beside the placement, not in it, so the placement table has to be
      // closed before they are read.
      config.PopTable();
      if (config.GetType("mesh") == LuaConfig::LT_TABLE) item.graphic = atiMakeGraphic2D(config, "mesh", makers.mesh2D);
      else if (config.GetType("text") == LuaConfig::LT_TABLE) item.graphic = atiMakeGraphic2D(config, "text", makers.text2D);
      else item.graphic = atiMakeGraphic2D(config, "texture", makers.texture2D);
      // Kept whatever the maker returned: an item without a graphic of its own can still draw one
      // passed through graphicParam.
      m_items2D.push_back(std::move(item));
    } else if (config.GetType("placement3D") == LuaConfig::LT_TABLE) {
      ATIItem3D item;
      item.name = entry.key;
      item.parseParams(config);
      config.PushTable("placement3D");
      item.placement.parse(config);
      config.PopTable();
      item.graphic = atiMakeGraphic3D(config, "mesh");
      m_items3D.push_back(std::move(item));
    }
    config.PopTable();
  }
  config.PopTable();
}

ATITemplate::~ATITemplate() = default;
ATITemplate::ATITemplate(ATITemplate&&) noexcept = default;
ATITemplate& ATITemplate::operator=(ATITemplate&&) noexcept = default;

void ATITemplate::display2D(const PrimRectangle& rect, const ATIParameter* parameters, int32_t count, uint32_t flags,
                            float time) const {
  if (!s_visible) return;
  const float screenWidth = static_cast<float>(gameRendererGetWidth());
  const float screenHeight = static_cast<float>(gameRendererGetHeight());
  for (const ATIItem2D& item : m_items2D) {
    vector2 scale{1.0f, 1.0f};
    // The x of the vector scales the width and its z the height; y is not used, so (2, 9, 3)
    // doubles the width and triples the height.
    if (const ATIParameter* p = atiParameter(parameters, count, item.scaleParam, ATIP_Vector))
      scale = {p->value.vector->x, p->value.vector->z};
    UIGraphic2D* graphic = item.graphic.get();
    if (const ATIParameter* p = atiParameter(parameters, count, item.graphicParam, ATIP_Graphic2D))
      graphic = p->value.graphic2D;
    if (graphic == nullptr) continue;
    vector2 size{0.0f, 0.0f};
    // Read before placing because APF_ScaleToGraphic takes the item's size from it.
    graphic->getScale(size);
    PrimRectangle placed;
    if (!item.placement.place(rect, scale, size, flags, screenWidth, screenHeight, placed)) continue;
    // The fill and the colour are written into the graphic and outlast this draw, unlike the text
    // below. A caller that varies them should pass them every time.
    if (const ATIParameter* p = atiParameter(parameters, count, item.floatParam, ATIP_Float))
      graphic->fillFraction = p->value.f;
    if (const ATIParameter* p = atiParameter(parameters, count, item.colourParam, ATIP_Colour))
      graphic->setColour(*p->value.colour);
    // A bound text is the caller's for this draw only: a later draw without it must not read it.
    UIGraphicText2D* bound = nullptr;
    if (const ATIParameter* p = atiParameter(parameters, count, item.stringParam, ATIP_String))
      if ((bound = dynamic_cast<UIGraphicText2D*>(graphic)) != nullptr) bound->text = p->value.text;
    // The area handed on is that of the caller's rectangle, even when the item was placed by the
    // mouse.
    graphic->render(&placed, rect.area(), time);
    if (bound != nullptr) bound->text = nullptr;
  }
}

void ATITemplate::display3D(const Camera* camera, const vector3& position, const vector3& scale, float area,
                            const ATIParameter* parameters, int32_t count, uint32_t flags, float time) const {
  if (!s_visible) return;
  // Without a camera, sprites turn towards the world's origin.
  const vector3 eye = camera != nullptr ? camera->getPosition() : vector3{};
  for (const ATIItem3D& item : m_items3D) {
    vector3 p = position, s = scale;
    // Replaces the position for this item alone; the area tested by the placement remains the
    // caller's.
    if (const ATIParameter* q = atiParameter(parameters, count, item.positionParam, ATIP_Position)) p = *q->value.vector;
    if (const ATIParameter* q = atiParameter(parameters, count, item.scaleParam, ATIP_Vector)) s = *q->value.vector;
    matrix4 placement;
    if (!item.placement.place(eye, p, s, area, flags, placement)) continue;
    UIGraphic3D* graphic = item.graphic.get();
    if (const ATIParameter* q = atiParameter(parameters, count, item.graphicParam, ATIP_Graphic3D))
      graphic = q->value.graphic3D;
    if (graphic == nullptr) continue;
    if (atiParameter(parameters, count, item.stringParam, ATIP_String) != nullptr) {
      // 3-D graphics carry no text: the item is left out rather than drawn wrong.
      dbWarningf(0, "The overlay item %s binds a text, which 3-D items cannot show; it is skipped", item.name.c_str());
      continue;
    }
    if (const ATIParameter* q = atiParameter(parameters, count, item.colourParam, ATIP_Colour))
      graphic->setColour(*q->value.colour);
    // The push and pop confine the placement to this item; without them it would carry over into
    // the next one.
    gl.pushMatrix();
    gl.multMatrix(placement);
    graphic->render(area, time);
    gl.popMatrix();
  }
}

bool atiReadColour(LuaConfig& config, const char* key, vector4& colour) {
  // Components the table does not give stay 0, alpha included: {1, 0.5} reads as (1, 0.5, 0, 0).
  float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (config.GetType(key) != LuaConfig::LT_TABLE) return false;
  const int n = config.GetFloatArray(key, c, 4);
  if (n <= 0) return false;
  colour = {c[0], c[1], c[2], c[3]};
  return true;
}

ATITemplateHealth::ATITemplateHealth(LuaConfig& config, const char* name) : ATITemplate(config, name) {
  // Lua hands out a table's named entries in no fixed order, so sorting by name fixes which 2-D
  // item is drawn over which. The order is by character: "bar10" comes before "bar2".
  std::stable_sort(m_items2D.begin(), m_items2D.end(),
                   [](const ATIItem2D& a, const ATIItem2D& b) { return a.name < b.name; });
  if (config.GetType(name) != LuaConfig::LT_TABLE) return;
  // The base constructor has closed this table again, so it is reopened for the colours; those
  // missing keep their defaults.
  config.PushTable(name);
  atiReadColour(config, "healthColourOK", healthColourOK);
  atiReadColour(config, "healthColourHurt", healthColourHurt);
  atiReadColour(config, "healthColourDying", healthColourDying);
  atiReadColour(config, "healthColourBGOK", healthColourBGOK);
  atiReadColour(config, "healthColourBGHurt", healthColourBGHurt);
  atiReadColour(config, "healthColourBGDying", healthColourBGDying);
  config.PopTable();
}

// Both comparisons are strict: with the initial thresholds 0.5 is already hurt and 0.25 already
// dying. A fraction that is not a number fails both and gets the dying colours.
void ATITemplateHealth::ATIGetHealthColour(float fraction, vector4& colour, vector4& background) const {
  if (fraction > muiHurtHealthValue) {
    colour = healthColourOK;
    background = healthColourBGOK;
  } else if (fraction > muiDyingHealthValue) {
    colour = healthColourHurt;
    background = healthColourBGHurt;
  } else {
    colour = healthColourDying;
    background = healthColourBGDying;
  }
}
