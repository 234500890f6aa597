#pragma once
// The overlays of space objects: ATITemplateSobs (squadrons, missiles, resources, range
// spheres, any object) with the tactical-overlay icon parameters, the standard templates that
// "data:UI\ATI\ATI.lua" gives (ATIStartup / ATIShutdown, the game module row "ATI"), and the
// fillers of the squadrons' and holds' overlay slots. Main thread, render clock; nothing is
// saved and nothing here is fatal.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/sensors/overlay/ati.h"

class Camera;
class LuaConfig;
class Selection;
class Sob;
class Squadron;
class SubSystem;
struct OrderFeedbackValue;
struct ShipsUpCalls;
struct SquadronsUpCalls;
class UIGraphic2D;

/// The parameter slots of an object's overlay.
enum ATISobParameter : int32_t {
  ATIS_GroupNumber = 0,
  ATIS_HealthColour = 1,
  ATIS_Health = 2,
  ATIS_Resources = 3,
  ATIS_CommandIcon = 4,
  ATIS_PlayerName = 5,
  ATIS_TeamColour = 6,
  ATIS_TypeName = 7,
  ATIS_ResourceText = 8,
  ATIS_TacticsIcon = 9,
  ATIS_Capture = 10,
  ATIS_HealthBar = 11,
  ATIS_HealthBarOutline = 12,
  ATIS_TotalResourceText = 13,
  ATIS_CommandColour = 15,
  ATIS_TOColour = 16,
  ATIS_TOIcon = 17,
  ATIS_HealthBackground = 18,
  ATIS_CommandColourScaled = 20,
  ATIS_GateCost = 21,
  ATIS_AuxiliaryValue = 22,
  ATIS_AuxiliaryColour = 23,
  ATIS_Count = 26,
};

class ATITemplateSobs : public ATITemplateHealth {
 public:
  ATITemplateSobs() = default;
  ATITemplateSobs(LuaConfig& config, const char* name);

  /// The tactical-overlay icon of sob seen from cameraPosition: parameter 17 its graphic and 16
  /// its colour (stored in colour); AVF_TacticalOverlay when shown, else 0 (parameters untouched).
  uint32_t computeTOParams(const Sob& sob, const vector3& cameraPosition, uint32_t flags, ATIParameter* parameters,
                           vector4& colour) const;
  /// A squadron's overlay in its screen rectangle.
  void display(Squadron& squadron, const Camera* camera, uint32_t flags, float time) const;
  /// A missile: the 2-D items in a rectangle centred on it (its type's precise overlay size
  /// wide, as high as the aspect makes that square) and the 3-D items at it, scaled by its
  /// bounding radius times its level of detail plus one, with its tactical-overlay icon.
  void displayMissile(const Sob& missile, const Camera* camera, uint32_t flags, float time) const;
  /// A selection of resources: each asteroid or salvage in it that is neither unselectable nor
  /// outside the view draws as a missile does, with its resource units in "RUFormatString"
  /// (parameter 8; "unknownRUFormatString" unless the local player fully sees it) and the
  /// selection's total in "totalRUFormatString" (parameter 13; the unknown form unless every
  /// one is fully seen), AVF_Resources, AVF_Selecting while being selected, AVF_SquadLeader for
  /// the first drawn, AVF_Visible when fully seen; parameter 15 value's head colour and 20 that
  /// colour times "commandColourScalar" (no value: 0). Other members are skipped.
  void display(const Selection& resources, const OrderFeedbackValue* value, const Camera* camera, uint32_t flags,
               float time) const;
  /// Any object: the 2-D items in rect without parameters.
  void display(const PrimRectangle& rect, uint32_t flags, float time) const;
  /// A range sphere of radius about position in colour.
  void display(const Camera* camera, const vector3& position, float radius, const vector4& colour, uint32_t flags,
               float time) const;

  vector4 tacticalIconColour, tacticalIconColourFar;
  float clampATIWidth = 1.0f, clampATIHeight = 1.0f;
  std::wstring RUFormatString, totalRUFormatString, unknownRUFormatString, unknownTotalRUFormatString,
      gateCostFormatString;
  float commandColourScalar = 0.0f;
  vector4 cloakColour, defenseFieldColour, EMPColour;
  float EMPLevelIgnore = 0.0f;

 private:
  /// sob's 2-D items in its own rectangle and its 3-D items at it, with its tactical-overlay icon.
  void displayAt(const Sob& sob, const Camera& camera, ATIParameter* parameters, uint32_t flags, float time) const;
};

/// The overlay of a subsystem: a health template drawn in the subsystem's screen rectangle.
class ATITemplateSubsystem : public ATITemplateHealth {
 public:
  using ATITemplateHealth::ATITemplateHealth;

  /// The 2-D items in the subsystem's screen rectangle while it lies nearer than its type's
  /// "selectionLimit": parameters 1, 2 and 18 from its health, 5 the owner's name, 6 the owner's
  /// team colour, 7 the type's name; AVF_Visible when the local player fully sees the ship.
  /// Nothing without a ship, or while the ship's command allows no passive actions (a jump).
  void display(SubSystem& subsystem, const Camera* camera, uint32_t flags, float time) const;
  /// The being-selected rectangle: the 2-D items in the subsystem's screen rectangle with
  /// AVF_Selecting and AVF_Visible, without parameters.
  void displaySelecting(SubSystem& subsystem, float time) const;

 private:
  bool rectangleOf(SubSystem& subsystem, const Camera* camera, PrimRectangle& out) const;
};

/// The standard templates, filled by ATIStartup (empty before and after).
extern ATITemplateSobs ATIFriendly, ATIAllied, ATIEnemy, ATIResource, ATIMissileFriendly, ATIMissileAllied,
    ATIMissileEnemy, ATISphereModifierFriendly;
extern ATITemplateSubsystem ATISubSystemFriendly, ATISubSystemAllied, ATISubSystemEnemy;
extern ATITemplate ATIRallyPoint;
extern std::vector<std::unique_ptr<UIGraphic2D>> ATIHealthBars, ATIHealthBarOutlines;
/// The hot-key group labels: "-" and "1" to "20".
extern const wchar_t* const ATIGroupStrings[21];

/// The game module row "ATI": registers the overlay flags and reads file (the rendering script
/// library registered for it); frees the templates and unregisters. Both true.
bool ATIStartup(const char* file);
bool ATIStartup();
bool ATIShutdown();

/// Where the overlays take the camera they draw for (null: none, from the origin).
void ATISetCameraSource(const Camera* (*source)());

/// Fills the squadrons' overlay slot and the holds' overlay settings, selected test and
/// rally-point drawing, and the subsystems' overlays.
void atiFillSquadronsUpCalls(SquadronsUpCalls& squadrons);
void atiFillShipsUpCalls(ShipsUpCalls& ships);
/// Clears every squadron's screen rectangle, in id order (the scene frame's slot).
void atiClearSquadronRectangles();
