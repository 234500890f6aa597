#pragma once
// In-world overlays: data-driven templates of graphics that hang on space objects and markers
// (health and shield bars, hot-key numbers, command and tactics icons, names, tactical-overlay
// icons, resource counts, range spheres, rally points). A template (ATITemplate) is a list of
// 2-D items placed in a screen rectangle and 3-D items placed in the world, each a graphic with
// a placement rule, visibility conditions on one 32-bit flag word and bindings to numbered
// parameters that the drawing code fills in. Templates are read from Lua tables; the standard
// ones come from "data:UI\ATI\ATI.lua" at the game module row "ATI" (ATIStartup / ATIShutdown).
//
// Main thread, render clock; nothing here is saved. Templates are data: a parameter index the
// caller's array does not hold, or whose slot has another type, is ignored; a 3-D item bound to
// a text is skipped with a warning naming it. Nothing here is fatal.

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/rect.h"
#include "core/math/vector.h"

class Camera;
class LuaConfig;
class UIGraphic2D;
class UIGraphic3D;

// ---- parameters ------------------------------------------------------------------------------

enum ATIParameterType : int32_t {
  ATIP_None = 0,
  ATIP_Float = 1,
  ATIP_Colour = 2,
  ATIP_String = 3,
  ATIP_Position = 4,
  ATIP_Vector = 5,
  ATIP_Graphic2D = 6,
  ATIP_Graphic3D = 7,
};

/// One numbered value the drawing code passes to a template; what it points to is the
/// caller's and must outlive the draw.
struct ATIParameter {
  int32_t type = ATIP_None;
  union {
    float f;
    const vector4* colour;
    const wchar_t* text;
    const vector3* vector;
    UIGraphic2D* graphic2D;
    UIGraphic3D* graphic3D;
  } value{};

  void setFloat(float f) { type = ATIP_Float, value.f = f; }
  void setColour(const vector4* c) { type = ATIP_Colour, value.colour = c; }
  void setText(const wchar_t* t) { type = ATIP_String, value.text = t; }
  void setPosition(const vector3* p) { type = ATIP_Position, value.vector = p; }
  void setVector(const vector3* v) { type = ATIP_Vector, value.vector = v; }
  void setGraphic2D(UIGraphic2D* g) { type = ATIP_Graphic2D, value.graphic2D = g; }
  void setGraphic3D(UIGraphic3D* g) { type = ATIP_Graphic3D, value.graphic3D = g; }
  void clear() { type = ATIP_None, value.f = 0.0f; }
};

/// The slot index of an array of count parameters whose type is type, or null.
const ATIParameter* atiParameter(const ATIParameter* parameters, int32_t count, int32_t index, int32_t type);

// ---- the flag registry ---------------------------------------------------------------------------

/// A name of a bit (or bits) of the overlay flag word; a table of them ends with an empty name.
struct ATIVisFlag {
  const char* name;
  uint32_t value;
};

/// The in-world overlays' own flags.
enum ATIVisibilityFlag : uint32_t {
  AVF_Selected = 0x1,
  AVF_Resources = 0x2,
  AVF_GroupNumber = 0x4,
  AVF_PlayerName = 0x8,
  AVF_MouseOver = 0x10,
  AVF_NearTOs = 0x20,
  AVF_Capture = 0x40,
  AVF_MainGameView = 0x80,
  AVF_SMBlinkOn = 0x100,
  AVF_EMPShield = 0x200,
  AVF_SphereModifiers = 0x400,
  AVF_AuxiliaryPower = 0x800,
  AVF_Visible = 0x1000,
  AVF_CommandIcon = 0x2000,
  AVF_TacticsIcon = 0x4000,
  AVF_SquadLeader = 0x8000,
  AVF_Selecting = 0x20000,
  AVF_TacticalOverlay = 0x80000,
  AVF_HealthBarStyle0 = 0x100000,
  AVN_HealthBarStyles = 4,
  AVM_HealthBarStyles = 0xF00000,
  AVF_CohesiveSquad = 0x1000000,
  AVF_GateCost = 0x2000000,
  AVF_TO_SphereModifier = 0x10000000,
  AVF_TO_SelectionIcons = 0x20000000,
  AVF_TO_DistantTOs = 0x40000000,
};

/// The table of the flags above, by name.
extern const ATIVisFlag ATIVisibilityFlags[];

/// Registers a flag table (its owner keeps it alive until removed); a table already
/// registered is not added twice.
void ATIPossibleVisFlagsAdd(const ATIVisFlag* table);
void ATIPossibleVisFlagsRemove(const ATIVisFlag* table);
/// The value of name in the registered tables (exact case); false when none has it.
bool ATIVisFlagLookup(const char* name, uint32_t& value);

/// The global switch: while false no overlay draws.
void ATISetVisible(bool visible);
bool ATIIsVisible();

// ---- placements ------------------------------------------------------------------------------------

enum ATIPlacementFlag : uint32_t {
  APF_ClampCentre = 1,
  APF_Orthogonal = 2,
  APF_Absolute = 4,
  APF_ScaledPos = 8,
  APF_AttachToMouse = 16,
  APF_SpriteXAxis = 32,
  APF_SpriteYAxis = 64,
  APF_SpriteZAxis = 128,
  APF_Sprite3Axis = 256,
  APF_ScaleToGraphic = 512,
};

/// Reads the mask list at key of the current table into mask (numbers or-ed in, names looked up
/// in the registered flag tables, unknown names ignored); false, mask unchanged, when absent.
bool ATIPlacementVisibilityParse(LuaConfig& config, const char* key, uint32_t& mask);

/// Visibility and invisibility masks in four slots, and the placement flags.
struct ATIVisibility {
  uint32_t visibility[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t invisibility[4] = {0, 0, 0, 0};
  uint32_t placementFlags = 0;

  /// Some slot has all its visibility bits in flags and none of its invisibility bits.
  bool visible(uint32_t flags) const;
  /// Reads the masks ("visibility" then "visibility0" .. "3", the same for "invisibility") and
  /// "placementFlags" of the current table.
  void parse(LuaConfig& config);
};

/// Where the cursor's rectangle comes from for "attachToMouse" (null: none, nothing placed).
using ATIMouseRectangle = const PrimRectangle* (*)();
void ATISetMouseRectangleSource(ATIMouseRectangle source);

struct ATIPlacement2D : ATIVisibility {
  float factorX = 0.0f, factorY = 0.0f;
  float plusX = 0.0f, plusY = 0.0f;
  float factorWidth = 0.0f, factorHeight = 0.0f;
  float plusWidth = 0.0f, plusHeight = 0.0f;
  float minWidth = 0.0f, minHeight = 0.0f;
  float maxWidth = 1.0f, maxHeight = 1.0f;
  float minATIArea = 0.0f, maxATIArea = FLT_MAX;

  void parse(LuaConfig& config);
  /// The item's rectangle for rect (normalised screen units) with the scale, the graphic's pixel
  /// size and the flags, snapped to the pixels of a screen of screenWidth x screenHeight; false
  /// when the item is not shown.
  bool place(const PrimRectangle& rect, const vector2& scale, const vector2& graphicSize, uint32_t flags,
             float screenWidth, float screenHeight, PrimRectangle& out) const;
};

struct ATIPlacement3D : ATIVisibility {
  vector3 position{0.0f, 0.0f, 0.0f};
  vector3 scale{1.0f, 1.0f, 1.0f};
  float minArea = 0.0f, maxArea = FLT_MAX;

  void parse(LuaConfig& config);
  /// The placement matrix (orientation scaled, then translated; rows are the axes) for the given
  /// position, scale and area seen from cameraPosition; false when the item is not shown.
  bool place(const vector3& cameraPosition, const vector3& givenPosition, const vector3& givenScale, float area,
             uint32_t flags, matrix4& out) const;
};

/// The orientation rows of a sprite flag for the direction d to the camera (identity without a
/// sprite flag).
void atiSpriteRows(uint32_t placementFlags, const vector3& d, vector3& x, vector3& y, vector3& z);

// ---- items and templates ------------------------------------------------------------------------------

struct ATIItem {
  std::string name;
  int32_t floatParam = -1, colourParam = -1, stringParam = -1, positionParam = -1, scaleParam = -1,
          graphicParam = -1;
  /// Reads the six indices of the current table.
  void parseParams(LuaConfig& config);
};

struct ATIItem2D : ATIItem {
  ATIPlacement2D placement;
  std::unique_ptr<UIGraphic2D> graphic;
  ATIItem2D();
  ~ATIItem2D();
  ATIItem2D(ATIItem2D&&) noexcept;
  ATIItem2D& operator=(ATIItem2D&&) noexcept;
};

struct ATIItem3D : ATIItem {
  ATIPlacement3D placement;
  std::unique_ptr<UIGraphic3D> graphic;
  ATIItem3D();
  ~ATIItem3D();
  ATIItem3D(ATIItem3D&&) noexcept;
  ATIItem3D& operator=(ATIItem3D&&) noexcept;
};

class ATITemplate {
 public:
  /// An empty template.
  ATITemplate();
  /// The items of the table name of the current table (a missing table: none).
  ATITemplate(LuaConfig& config, const char* name);
  virtual ~ATITemplate();
  ATITemplate(const ATITemplate&) = delete;
  ATITemplate& operator=(const ATITemplate&) = delete;
  ATITemplate(ATITemplate&&) noexcept;
  ATITemplate& operator=(ATITemplate&&) noexcept;

  /// Draws the 2-D items in rect (normalised screen units) with count parameters.
  void display2D(const PrimRectangle& rect, const ATIParameter* parameters, int32_t count, uint32_t flags,
                 float time) const;
  /// Draws the 3-D items at position with scale seen from camera (null: from the origin).
  void display3D(const Camera* camera, const vector3& position, const vector3& scale, float area,
                 const ATIParameter* parameters, int32_t count, uint32_t flags, float time) const;

  std::vector<ATIItem2D>& items2D() { return m_items2D; }
  std::vector<ATIItem3D>& items3D() { return m_items3D; }
  const std::vector<ATIItem2D>& items2D() const { return m_items2D; }
  const std::vector<ATIItem3D>& items3D() const { return m_items3D; }
  bool empty() const { return m_items2D.empty() && m_items3D.empty(); }

 protected:
  std::vector<ATIItem2D> m_items2D;
  std::vector<ATIItem3D> m_items3D;
};

/// Below this health fraction a bar is hurt, below the dying one dying.
extern float muiHurtHealthValue;
extern float muiDyingHealthValue;

class ATITemplateHealth : public ATITemplate {
 public:
  ATITemplateHealth() = default;
  /// The items (2-D ones sorted by name) and the six health colours of the table name.
  ATITemplateHealth(LuaConfig& config, const char* name);

  /// The bar and background colours of a health fraction.
  void ATIGetHealthColour(float fraction, vector4& colour, vector4& background) const;

  vector4 healthColourOK, healthColourHurt, healthColourDying;
  vector4 healthColourBGOK, healthColourBGHurt, healthColourBGDying;
};

/// Reads the colour at key of the current table (up to four numbers) into colour; false, colour
/// unchanged, when absent.
bool atiReadColour(LuaConfig& config, const char* key, vector4& colour);
