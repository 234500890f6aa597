/*
 * Draws the overlays of squadrons, subsystems, resources and missiles by filling an array of
 * numbered parameters and handing it, with a flag word, to templates loaded from Lua. Startup has
 * to register the flag names before it builds the templates; shutdown empties them in place. The
 * up-call slots choose a template by the owner's relation to the local player, and its display
 * method gathers health, power, texts and icons before it draws. Most parameters are pointers,
 * often to locals of the display method, so those locals have to outlive the draw. The templates,
 * bar lists and camera source are globals shared by these paths.
 */
#include "game/sensors/overlay/atisobs.h"

#include <algorithm>
#include <cfloat>
#include <cwchar>
#include <iterator>
#include <string>

#include "core/debug.h"
#include "core/localizer.h"
#include "game/commands/commandinfo.h"
#include "game/commands/formhyperspacegatecommand.h"
#include "game/players/player.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/sensors/overlay/atigraphics.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/sensors/pieplate.h"
#include "game/ships/capturemanager.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/defensefieldmanager.h"
#include "game/ships/resource.h"
#include "game/players/teamcolour.h"
#include "game/players/teamcolourregistry.h"
#include "game/sensors/seltarg.h"
#include "game/ships/ship.h"
#include "game/ships/subsystem.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/tactics.h"
#include "game/squadrons/upcalls.h"
#include "game/view/camera.h"
#include "game/view/cursor/cursor.h"
#include "game/view/gamerender.h"
#include "game/view/uigraphic/uigraphic.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "render/rndtable.h"

ATITemplateSobs ATIFriendly, ATIAllied, ATIEnemy, ATIResource, ATIMissileFriendly, ATIMissileAllied, ATIMissileEnemy,
    ATISphereModifierFriendly;
ATITemplateSubsystem ATISubSystemFriendly, ATISubSystemAllied, ATISubSystemEnemy;
ATITemplate ATIRallyPoint;
// The squadron display takes only the first entry of each list; further ones are loaded but not
// drawn by it.
std::vector<std::unique_ptr<UIGraphic2D>> ATIHealthBars, ATIHealthBarOutlines;
// Entry n is the text of group n, so the numbers need no offset.
const wchar_t* const ATIGroupStrings[21] = {L"-",  L"1",  L"2",  L"3",  L"4",  L"5",  L"6",
                                            L"7",  L"8",  L"9",  L"10", L"11", L"12", L"13",
                                            L"14", L"15", L"16", L"17", L"18", L"19", L"20"};

namespace {

// Null until ATISetCameraSource gives a function; currentCamera then answers null, which the
// display methods have to accept.
const Camera* (*s_cameraSource)() = nullptr;
const Camera* currentCamera() { return s_cameraSource != nullptr ? s_cameraSource() : nullptr; }

constexpr const char* kATIFile = "data:UI\\ATI\\ATI.lua";
constexpr const char* kRenderingLibrary = "lualibinterface";

// An absent key leaves out as it was. A value is tried as a localisation id first, and if that
// fails the string itself is turned into wide text, so a table may hold either.
void readLocalised(LuaConfig& config, const char* key, std::wstring& out) {
  std::string id;
  if (!config.GetString(key, id)) return;
  wchar_t buffer[256];
  if (Localizer::ConvertLocIDToLocalized(id.c_str(), buffer, 256)) out = buffer;
  else out = Localizer::String2LocString(id);
}

// Replaces the whole list, so a missing table leaves it empty. Entries that are no table or whose
// graphic fails are skipped, which means a position in the list need not match one in the Lua
// table.
void readBars(LuaConfig& config, const char* key, std::vector<std::unique_ptr<UIGraphic2D>>& out) {
  out.clear();
  if (config.GetType(key) != LuaConfig::LT_TABLE) return;
  config.PushTable(key);
  LuaConfig::Iterator entry;
  while (config.NextEntry(entry)) {
    if (entry.type != LuaConfig::LT_TABLE) continue;
    std::unique_ptr<UIGraphic2D> bar = atiMakeGraphic2D(config, entry.key.c_str(), atiGraphicMakers().mesh2D);
    if (bar != nullptr) out.push_back(std::move(bar));
  }
  config.PopTable();
}

// An object's own screen rectangle: centred where it projects, its type's precise overlay size
// wide and as high as the aspect makes that square.
bool sobRectangle(const Sob& sob, const Camera& camera, PrimRectangle& out) {
  float x = 0.0f, y = 0.0f;
  // On failure out is left untouched. The object's type is read further down without a check, so
  // callers must pass only objects that have one.
  if (!pieProject(sob.getInterpolatedGeometricCenter(), camera.getViewMatrix(), camera.getProjectionMatrix(), x, y))
    return false;
  const float height = static_cast<float>(gameRendererGetHeight());
  const float aspect = height > 0.0f ? static_cast<float>(gameRendererGetWidth()) / height : 1.0f;
  // Widths and heights are fractions of the screen, so equal pixels need unequal numbers: 0.1 wide
  // at 1600 x 900 has aspect 1.78 and height 0.178, which is 160 pixels both ways.
  const float w = sob.getStatic()->m_preciseATILimit, h = w * aspect;
  // The projection's -1 to 1 becomes 0 to 1, and half the size is taken off to get from centre to
  // corner: x = 0 with w = 0.1 starts at 0.45.
  out = {(x + 1.0f) * 0.5f - w * 0.5f, (y + 1.0f) * 0.5f - h * 0.5f, w, h};
  return true;
}

// A format of resource units or a cost takes one number as "%1%": a format the placeholder
// syntax refuses shows nothing, with a trace naming it, rather than a wrong text every frame.
void checkFormat(std::wstring& format, const char* name, const char* key) {
  if (format.empty()) return;
  const wchar_t* const args[] = {L"0"};
  wchar_t buffer[256];
  // The trial goes through the same call as formatUnits, so the placeholder syntax is judged by
  // the code that applies it later. An empty format never gets here and causes no trace.
  if (Localizer::FormatString(buffer, 256, format.c_str(), args, 1)) return;
  dbTracef("%s: %s of \"%s\" is not a format of one number; it shows nothing", kATIFile, key, name);
  format.clear();
}

// A number of units in a format that takes it as "%1%".
void formatUnits(const std::wstring& format, int64_t units, wchar_t* out, unsigned long size) {
  const std::wstring number = std::to_wstring(units);
  // The argument points into number, which therefore has to stay in scope until the text is
  // formatted.
  const wchar_t* const args[] = {number.c_str()};
  Localizer::FormatString(out, size, format.c_str(), args, 1);
}

// The base colour of a team-colour handle; false (out untouched) for a handle the registry
// does not know.
bool teamColourOf(uint32_t handle, vector4& out) {
  TeamColourRegistry* colours = TeamColourRegistry::Instance();
  // A missing registry counts as an unknown handle. Callers then leave the team-colour slot
  // without a type, and items bound to it ignore it.
  if (colours == nullptr || !colours->IsValidHandle(handle)) return false;
  out = colours->GetTeamColour(handle).getBaseColour();
  return true;
}

// The resource-selection and range-sphere overlays draw in a state of their own: depth test,
// culling, smooth shading, line smoothing and alpha blending on, depth writes off; the state
// before is restored after.
class OverlayRenderState {
 public:
  OverlayRenderState() {
    // Without these render functions nothing is changed, and m_active stays false so that the
    // destructor does not put back values that were never read.
    if (gl.setCap == nullptr || gl.getDepthWrite == nullptr || gl.getSrcBlend == nullptr || gl.getDestBlend == nullptr)
      return;
    m_active = true;
    // setCap answers the former value while it sets the new one; the destructor needs it to undo
    // the change.
    for (size_t i = 0; i < std::size(kCaps); ++i) m_previous[i] = gl.setCap(kCaps[i], true);
    m_depthWrite = gl.getDepthWrite();
    m_source = gl.getSrcBlend();
    m_destination = gl.getDestBlend();
    gl.setDepthWrite(false);
    gl.setSrcBlend(srcalphaBlend);
    gl.setDestBlend(invsrcalphaBlend);
  }
  ~OverlayRenderState() {
    if (!m_active) return;
    gl.setDestBlend(m_destination);
    gl.setSrcBlend(m_source);
    gl.setDepthWrite(m_depthWrite);
    // Undone in the reverse order of the constructor, the capabilities last.
    for (size_t i = std::size(kCaps); i-- > 0;) gl.setCap(kCaps[i], m_previous[i]);
  }
  OverlayRenderState(const OverlayRenderState&) = delete;
  OverlayRenderState& operator=(const OverlayRenderState&) = delete;

 private:
  // The array of saved values takes its size from this list, so a capability added here is saved
  // and restored with no other change.
  static constexpr BooleanCap kCaps[] = {depthbufferCap, cullCap, gouraudCap, linesmoothCap, blendCap};
  bool m_active = false;
  bool m_previous[std::size(kCaps)] = {};
  bool m_depthWrite = true;
  unsigned int m_source = 0, m_destination = 0;
};

}  // namespace

ATITemplateSobs::ATITemplateSobs(LuaConfig& config, const char* name) : ATITemplateHealth(config, name) {
  // The base has read the items and health colours of the same table by now. Without the table the
  // members below keep their defaults, as does a colour whose key is absent.
  if (config.GetType(name) != LuaConfig::LT_TABLE) return;
  config.PushTable(name);
  atiReadColour(config, "tacticalIconColour", tacticalIconColour);
  atiReadColour(config, "tacticalIconColourFar", tacticalIconColourFar);
  config.GetFloat("clampATIWidth", clampATIWidth);
  config.GetFloat("clampATIHeight", clampATIHeight);
  readLocalised(config, "RUFormatString", RUFormatString);
  readLocalised(config, "totalRUFormatString", totalRUFormatString);
  readLocalised(config, "unknownRUFormatString", unknownRUFormatString);
  readLocalised(config, "unknownTotalRUFormatString", unknownTotalRUFormatString);
  readLocalised(config, "gateCostFormatString", gateCostFormatString);
  config.GetFloat("commandColourScalar", commandColourScalar);
  atiReadColour(config, "cloakColour", cloakColour);
  atiReadColour(config, "defenseFieldColour", defenseFieldColour);
  atiReadColour(config, "EMPColour", EMPColour);
  config.GetFloat("EMPLevelIgnore", EMPLevelIgnore);
  config.PopTable();
  checkFormat(RUFormatString, name, "RUFormatString");
  checkFormat(totalRUFormatString, name, "totalRUFormatString");
  checkFormat(unknownRUFormatString, name, "unknownRUFormatString");
  checkFormat(unknownTotalRUFormatString, name, "unknownTotalRUFormatString");
  checkFormat(gateCostFormatString, name, "gateCostFormatString");
}

uint32_t ATITemplateSobs::computeTOParams(const Sob& sob, const vector3& cameraPosition, uint32_t flags,
                                          ATIParameter* parameters, vector4& colour) const {
  // Works out the tactical icon and its colour from the distance to the camera, and answers the
  // flag that shows it or 0. The early exits leave the slots and colour untouched. On success the
  // colour slot points at the caller's variable, which must live until the draw is over.
  if (tacticalIconColour.w == 0.0f || sob.isLocalFlagSet(Sob::LocalOutsideView)) return 0;
  const SobStatic* type = sob.getStatic();
  if (type == nullptr || type->m_toIcon.empty()) return 0;
  TacticalIcon* icon = TacticalOverlay::i()->getTacticalIcon(type->m_toIcon.c_str());
  if (icon == nullptr) return 0;
  // Three pairs of distances are in play: index 0 is the usual near pair, 1 replaces it under the
  // mouse or with AVF_NearTOs, and 2 is the far pair for both cases.
  const bool near = (flags & (AVF_MouseOver | AVF_NearTOs)) != 0;
  const int k = near ? 1 : 0;
  const float fade = type->m_toDistanceFade[k], disappear = type->m_toDistanceDisappear[k];
  const float fadeFar = type->m_toDistanceFade[2], disappearFar = type->m_toDistanceDisappear[2];
  const float d = (sob.getInterpolatedGeometricCenter() - cameraPosition).length();
  vector4 c = tacticalIconColour;
  // With near distances 100 (disappear) and 200 (fade) and far ones 1000 and 1500, nothing shows
  // up to 100, alpha is half at 150, the plain colour holds from 200 to 1000, 1250 is midway to
  // the far colour, and from 1500 on nothing shows.
  if (d <= disappearFar) {
    if (d <= disappear) return 0;
    // The divisor cannot be zero: d lies above disappear and below fade, so fade is the larger.
    // The far branch is guarded in the same way by its own early exit.
    if (d < fade) c.w = tacticalIconColour.w * (d - disappear) / (fade - disappear);
  } else {
    if (d >= fadeFar) return 0;
    const float t = (fadeFar - d) / (fadeFar - disappearFar);
    c = tacticalIconColourFar + (tacticalIconColour - tacticalIconColourFar) * t;
  }
  colour = c;
  // An icon without a mouse-over graphic keeps its plain one under the mouse.
  parameters[ATIS_TOIcon].setGraphic2D((flags & AVF_MouseOver) != 0 && icon->getMouseOverGraphic() != nullptr
                                           ? icon->getMouseOverGraphic()
                                           : icon->getGraphic());
  parameters[ATIS_TOColour].setColour(&colour);
  return colour.w > 0.0f ? AVF_TacticalOverlay : 0u;
}

void ATITemplateSobs::displayAt(const Sob& sob, const Camera& camera, ATIParameter* parameters, uint32_t flags,
                                float time) const {
  // Shared by missiles and resources. The caller's array must have ATIS_Count slots, since the
  // icon slots are written into it; toColour is declared here because one of them points at it
  // during both draws.
  vector4 toColour;
  flags |= computeTOParams(sob, camera.getPosition(), flags, parameters, toColour);
  PrimRectangle rect;
  if (sobRectangle(sob, camera, rect)) display2D(rect, parameters, ATIS_Count, flags, time);
  // The added 1 keeps level 0 from scaling to nothing: a radius of 50 gives 50 at level 0 and 150
  // at level 2, so the 3-D items grow as the detail level number rises.
  const float scale = sob.GetBoundingSphere().radius * static_cast<float>(sob.getCurrentLOD() + 1);
  display3D(&camera, sob.getInterpolatedGeometricCenter(), {scale, scale, scale}, rect.area(), parameters, ATIS_Count,
            flags, time);
}

void ATITemplateSobs::displayMissile(const Sob& missile, const Camera* camera, uint32_t flags, float time) const {
  // The type is tested here because the projection step reads it unchecked. The slots start
  // without a type, so a missile binds nothing but its tactical icon.
  if (camera == nullptr || missile.getStatic() == nullptr) return;
  ATIParameter parameters[ATIS_Count];
  displayAt(missile, *camera, parameters, flags, time);
}

void ATITemplateSobs::display(const Selection& resources, const OrderFeedbackValue* value, const Camera* camera,
                              uint32_t flags, float time) const {
  if (camera == nullptr) return;
  const Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  // Full sight is level 2 for the local player. The index is tested for its sign and against the
  // object's player count before it is used, and without a local player nothing counts as fully
  // seen.
  const auto fullySeen = [&](Sob& sob) {
    return local != nullptr && local->getPlayerIndex() >= 0 &&
           static_cast<unsigned>(local->getPlayerIndex()) < sob.getVisibility()->getPlayerCount() &&
           sob.getVisibility()->getLevel(static_cast<unsigned>(local->getPlayerIndex())) == 2;
  };
  // Both loops below use this one filter, so the total covers the same objects that get a label.
  // The type test also has to come before the casts to Resource.
  const auto drawn = [](const Sob& sob) {
    return (sob.getSobType() == SobType::Asteroid || sob.getSobType() == SobType::Salvage) &&
           sob.getStatic() != nullptr && !sob.isLocalFlagSet(Sob::LocalNotSelectable | Sob::LocalOutsideView);
  };
  // The total, known only while every one counted is fully seen.
  int64_t total = 0;
  bool totalKnown = true;
  for (Sob* sob : resources) {
    if (!drawn(*sob)) continue;
    total += static_cast<const Resource*>(sob)->getResourceValue().whole();
    totalKnown = totalKnown && fullySeen(*sob);
  }
  wchar_t totalText[256];
  // Formatted once, ahead of the drawing, because each object carries the same total. Two objects
  // of 300 and 200 units, one of them not fully seen, hand 500 to the unknown-total format.
  formatUnits(totalKnown ? totalRUFormatString : unknownTotalRUFormatString, total, totalText, 256);

  // Without feedback the command colours are all zero, so the slots still have a colour to point
  // at.
  const vector4 head = value != nullptr ? value->headColour : vector4{0.0f, 0.0f, 0.0f, 0.0f};
  const vector4 scaled = head * commandColourScalar;
  // Lives until the method returns, so the whole loop draws in the overlay state and the former
  // one is back afterwards.
  const OverlayRenderState state;
  bool first = true;
  for (Sob* sob : resources) {
    if (!drawn(*sob)) continue;
    const bool seen = fullySeen(*sob);
    wchar_t own[256];
    formatUnits(seen ? RUFormatString : unknownRUFormatString,
                static_cast<const Resource*>(sob)->getResourceValue().whole(), own, 256);
    // A new array for each object, so an icon set for one cannot carry over to the next.
    ATIParameter parameters[ATIS_Count];
    parameters[ATIS_ResourceText].setText(own);
    parameters[ATIS_TotalResourceText].setText(totalText);
    parameters[ATIS_CommandColour].setColour(&head);
    parameters[ATIS_CommandColourScaled].setColour(&scaled);
    uint32_t f = flags | AVF_Resources;
    if (sob->isSelecting()) f |= AVF_Selecting;
    // The flag goes to the first object that passes the filter, not the first of the selection, so
    // items conditioned on it, for instance the total, can show once for the group.
    if (first) f |= AVF_SquadLeader;
    if (seen) f |= AVF_Visible;
    first = false;
    displayAt(*sob, *camera, parameters, f, time);
  }
}

void ATITemplateSobs::display(const PrimRectangle& rect, uint32_t flags, float time) const {
  // No parameters are given, so the items' bindings find no slot and are ignored.
  display2D(rect, nullptr, 0, flags, time);
}

void ATITemplateSobs::display(const Camera* camera, const vector3& position, float radius, const vector4& colour,
                              uint32_t flags, float time) const {
  ATIParameter parameters[ATIS_Count];
  const OverlayRenderState state;
  const vector4 scaled = colour * commandColourScalar;
  parameters[ATIS_CommandColour].setColour(&colour);
  parameters[ATIS_CommandColourScaled].setColour(&scaled);
  // Only 3-D items are drawn, with the radius as the scale of all three axes. No screen rectangle
  // is measured, so the area is given as 0.
  display3D(camera, position, {radius, radius, radius}, 0.0f, parameters, ATIS_Count, flags, time);
}

void ATITemplateSobs::display(Squadron& squadron, const Camera* camera, uint32_t flags, float time) const {
  // Fills one parameter array from the lead ship, then draws either the squadron's rectangle, when
  // it has one ship, or a rectangle per ship. In the second case only the health slots are
  // renewed; command, power, texts and tactical icon stay those of the lead.
  Ship* lead = squadron.getLeadShip();
  if (lead == nullptr) return;
  // Ships passing through hyperspace show no overlay while their command forbids it.
  if (Command* active = squadron.getActiveCommand(); active != nullptr && !active->allowPassiveActions()) return;
  const uint32_t settings = TacticalOverlay::i()->m_settings;
  // Moves the three setting bits up to the AVF_TO_ flags: 0x1 lands on 0x10000000 and 0x4 on
  // 0x40000000. The two sets of values must therefore stay 28 places apart.
  flags |= (settings & (TO_SphereModifiers | TO_SelectionIcons | TO_DistantTOs)) << 28;

  PrimRectangle rect = squadron.screenRectangle();
  const float w = std::min(rect.width, clampATIWidth), h = std::min(rect.height, clampATIHeight);
  // The limits shrink the rectangle about its centre: a width of 0.5 with a limit of 0.3 becomes
  // 0.3, and x moves right by 0.1.
  rect = {rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h};

  ATIParameter parameters[ATIS_Count];
  vector4 healthColour, background, toColour;
  // Each call overwrites the two colours the slots point at, so a ship must be drawn before this
  // is called for the next. A maximum of zero counts as no health instead of dividing by it.
  auto health = [&](const Ship& ship) {
    const float max = ship.getMaxHealth();
    const float fraction = max > 0.0f ? ship.getCurrentHealth() / max : 0.0f;
    ATIGetHealthColour(fraction, healthColour, background);
    parameters[ATIS_Health].setFloat(fraction);
    parameters[ATIS_HealthColour].setColour(&healthColour);
    parameters[ATIS_HealthBackground].setColour(&background);
  };
  health(*lead);

  const int32_t style = lead->getStatic()->m_healthBarStyle;
  // Style 2 gives 0x400000, inside AVM_HealthBarStyles. The range test matters because a style of
  // 4 would land on AVF_CohesiveSquad.
  if (style >= 0 && style < static_cast<int32_t>(AVN_HealthBarStyles)) flags |= AVF_HealthBarStyle0 << style;
  Command* command = squadron.getActiveCommand();
  if (command != nullptr) {
    if (UIGraphicTexture2D* icon = commandIconGet(command->getCommandType())) parameters[ATIS_CommandIcon].setGraphic2D(icon);
  } else {
    // With no command there is no icon to bind, so the caller's request for one is dropped.
    flags &= ~static_cast<uint32_t>(AVF_CommandIcon);
  }
  // A collector's load against its capacity.
  if (const int32_t capacity = lead->getResourceCapacity(); capacity >= 1) {
    // The capacity is at least 1 here, so the division holds: a load of 300 in 400 gives 0.75.
    parameters[ATIS_Resources].setFloat(lead->getResources().toFloat() / static_cast<float>(capacity));
    flags |= AVF_Resources;
  } else {
    // Cleared even when the caller had set it, since the slot has no value for a ship without
    // capacity.
    flags &= ~static_cast<uint32_t>(AVF_Resources);
  }
  if (const CaptureManager* capture = CaptureManager::of(lead); capture != nullptr && capture->m_captureProgess > 0.0f) {
    parameters[ATIS_Capture].setFloat(capture->m_captureProgess);
    flags |= AVF_Capture;
  }
  // Auxiliary power: what is left of the defense field's budget, else of the cloak's. A disabled
  // ship shows an empty EMP bar instead, and one whose EMP shield lies below the template's
  // level shows that shield while it has just been hit.
  float auxiliary = 0.0f;
  // Staying null means that there is no bar, and both slots are then left unset.
  const vector4* auxiliaryColour = nullptr;
  // A ship with a field manager that cannot use it at the moment falls through to the cloak test.
  if (const DefenseFieldManager* field = DefenseFieldManager::of(lead);
      field != nullptr && lead->isCurrentlyAble(AB_DefenseField)) {
    auxiliary = field->getCurrentUsage();
    auxiliaryColour = &defenseFieldColour;
    flags |= AVF_AuxiliaryPower;
  } else if (const CloakManager* cloak = CloakManager::of(lead); cloak != nullptr && lead->isCurrentlyAble(AB_Cloak)) {
    // The field's number is passed on as it comes, while the cloak's is turned round: a usage of
    // 0.3 shows as 0.7.
    auxiliary = 1.0f - cloak->getCloakingUsage();
    auxiliaryColour = &cloakColour;
    flags |= AVF_AuxiliaryPower;
  }
  const float maxEMP = lead->getMaxShield(ShieldType::EMP);
  // Comes after the auxiliary choice because it overrides that value and colour.
  // AVF_AuxiliaryPower stays set if it was chosen above, so both flags can be on while the slots
  // hold the EMP values.
  if (lead->m_disabledTime > 0.0f) {
    auxiliary = 0.0f;
    auxiliaryColour = &EMPColour;
    flags |= AVF_EMPShield;
  } else if (maxEMP > 0.0f && maxEMP < EMPLevelIgnore && lead->getRecentDamageToShield(ShieldType::EMP)) {
    // The maximum was tested above zero. With EMPLevelIgnore at 100, a shield of 40 out of 80
    // gives 0.5, while a maximum of 100 or more shows nothing here.
    auxiliary = lead->getShield(ShieldType::EMP) / maxEMP;
    auxiliaryColour = &EMPColour;
    flags |= AVF_EMPShield;
  }
  if (auxiliaryColour != nullptr) {
    parameters[ATIS_AuxiliaryValue].setFloat(auxiliary);
    parameters[ATIS_AuxiliaryColour].setColour(auxiliaryColour);
  }
  // What forming a gate costs, while the cursor offers one to a ship able to form it.
  wchar_t gateText[256];
  // gateText is declared outside this block because its slot is read only at the draws further
  // down.
  if (g_pCursor != nullptr && g_pCursor->getType() == CursorNamespace::kCursorFormHyperspaceGate &&
      lead->isCurrentlyAble(AB_FormHyperspaceGate)) {
    if (const FormHyperspaceGateCommand::RU cost = FormHyperspaceGateCommand::costOfSettingUpGate(&squadron);
        cost.raw > 0) {
      formatUnits(gateCostFormatString, cost.whole(), gateText, 256);
      parameters[ATIS_GateCost].setText(gateText);
      flags |= AVF_GateCost;
    }
  }
  if (!ATIHealthBars.empty()) parameters[ATIS_HealthBar].setGraphic2D(ATIHealthBars.front().get());
  if (!ATIHealthBarOutlines.empty()) parameters[ATIS_HealthBarOutline].setGraphic2D(ATIHealthBarOutlines.front().get());
  const int32_t group = lead->m_displayedHotkeyGroup;
  // Group 0 and numbers past the table leave the slot unset, so the dash is not passed from here.
  if (group >= 1 && group <= 20) parameters[ATIS_GroupNumber].setText(ATIGroupStrings[group]);
  if (Player* owner = squadron.getPlayerOwner()) parameters[ATIS_PlayerName].setText(owner->getName().c_str());
  vector4 team;
  if (teamColourOf(lead->getTeamColourHandle(), team)) parameters[ATIS_TeamColour].setColour(&team);
  parameters[ATIS_TypeName].setText(lead->getStatic()->m_displayedName.c_str());
  if (UIGraphicTexture2D* tactics = tacticsIconGet(squadron.getTactics())) parameters[ATIS_TacticsIcon].setGraphic2D(tactics);
  // One ship being selected is enough to mark the overlays of the whole squadron.
  for (Sob* ship : squadron.getShips())
    if (ship->isSelecting()) flags |= AVF_Selecting;

  // Without a camera the tactical icon's distance is measured from the origin.
  const vector3 eye = camera != nullptr ? camera->getPosition() : vector3{};
  // Worked out once, from the lead, so the ships of a squadron share one icon, fade and colour
  // instead of fading one by one.
  const uint32_t toFlag = computeTOParams(*lead, eye, flags, parameters, toColour);
  // A lone ship uses the clamped squadron rectangle and needs no camera. Larger squadrons project
  // each ship, and the clamp limits do not apply to them.
  if (squadron.getShipCount() == 1) {
    display2D(rect, parameters, ATIS_Count, flags | AVF_SquadLeader | toFlag, time);
    return;
  }
  if (camera == nullptr) return;
  for (Sob* sob : squadron.getShips()) {
    auto* ship = static_cast<Ship*>(sob);
    // Ships outside the view are passed over, the lead included; in that case no ship of the
    // squadron carries AVF_SquadLeader.
    if (ship->isLocalFlagSet(Sob::LocalOutsideView)) continue;
    PrimRectangle own;
    if (!sobRectangle(*ship, *camera, own)) continue;
    // Replaces the lead's health with this ship's; it must come before the draw.
    health(*ship);
    display2D(own, parameters, ATIS_Count, flags | toFlag | (ship == lead ? AVF_SquadLeader : 0u), time);
  }
}

// ---- subsystems -------------------------------------------------------------------------------------

bool ATITemplateSubsystem::rectangleOf(SubSystem& subsystem, const Camera* camera, PrimRectangle& out) const {
  // The selection target's own rectangle is preferred. Only without a target is the subsystem
  // projected, which needs both a camera and a type; otherwise the answer is false and the callers
  // draw nothing.
  if (SelTarg* target = subsystem.getSelTarg()) {
    target->getRectangle(out, false, FLT_MAX);
    return true;
  }
  return camera != nullptr && subsystem.getStatic() != nullptr && sobRectangle(subsystem, *camera, out);
}

void ATITemplateSubsystem::display(SubSystem& subsystem, const Camera* camera, uint32_t flags, float time) const {
  Ship* ship = subsystem.getShip();
  const SobStatic* type = subsystem.Sob::getStatic();
  if (ship == nullptr || type == nullptr) return;
  const SelTarg* target = subsystem.getSelTarg();
  const float distance = target != nullptr ? target->depth : subsystem.getDistanceToCamera();
  // Written as a negated less-than, so a distance equal to the limit is refused and one that is
  // not a number is refused too.
  if (!(distance < type->m_selectionLimit)) return;
  // The same command rule as for squadrons, taken from the ship that carries the subsystem; a ship
  // without a squadron passes.
  if (Squadron* squadron = ship->getSquadron()) {
    if (Command* active = squadron->getActiveCommand(); active != nullptr && !active->allowPassiveActions()) return;
  }
  PrimRectangle rect;
  if (!rectangleOf(subsystem, camera, rect)) return;

  ATIParameter parameters[ATIS_Count];
  const float max = subsystem.getMaxHealth();
  const float fraction = max > 0.0f ? subsystem.getCurrentHealth() / max : 0.0f;
  vector4 healthColour, background, team;
  ATIGetHealthColour(fraction, healthColour, background);
  parameters[ATIS_Health].setFloat(fraction);
  parameters[ATIS_HealthColour].setColour(&healthColour);
  parameters[ATIS_HealthBackground].setColour(&background);
  const Player* owner = subsystem.getPlayerOwner();
  if (owner != nullptr) parameters[ATIS_PlayerName].setText(owner->getName().c_str());
  if (teamColourOf(subsystem.getTeamColourHandle(), team)) parameters[ATIS_TeamColour].setColour(&team);
  // Held in a local because the slot keeps only a pointer to the text, which has to be valid when
  // display2D reads it.
  const std::wstring name = Localizer::String2LocString(type->getName());
  parameters[ATIS_TypeName].setText(name.c_str());
  const Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  const Visibility* seen = ship->getVisibility();
  // Tests the ship's visibility, not the subsystem's. The flag is only added here, so one the
  // caller has already set stays on even without full sight.
  if (local != nullptr && seen != nullptr && local->getPlayerIndex() >= 0 &&
      static_cast<unsigned>(local->getPlayerIndex()) < seen->getPlayerCount() &&
      seen->getLevel(static_cast<unsigned>(local->getPlayerIndex())) == 2)
    flags |= AVF_Visible;
  display2D(rect, parameters, ATIS_Count, flags, time);
}

// Skips the distance and command tests of display and binds no parameters; items show by the two
// fixed flags alone.
void ATITemplateSubsystem::displaySelecting(SubSystem& subsystem, float time) const {
  PrimRectangle rect;
  if (rectangleOf(subsystem, currentCamera(), rect)) display2D(rect, nullptr, 0, AVF_Selecting | AVF_Visible, time);
}

// ---- start and stop --------------------------------------------------------------------------------

bool ATIStartup(const char* file) {
  // A mask name unknown at parse time is ignored, so registering after the templates are built
  // would lose those conditions.
  ATIPossibleVisFlagsAdd(ATIVisibilityFlags);
  LuaConfig config("ATI");
  config.RegisterLibrary(kRenderingLibrary);
  if (!config.LoadFile(file)) {
    dbTracef("%s did not load; the in-world overlays are empty", file);
    // A file that does not load is no startup failure. The templates keep what they hold, which is
    // nothing on a first start.
    return true;
  }
  const std::pair<ATITemplateSobs*, const char*> sobs[] = {
      {&ATIFriendly, "friendly"},
      {&ATIAllied, "allied"},
      {&ATIEnemy, "enemy"},
      {&ATIResource, "resource"},
      {&ATIMissileFriendly, "missilefriendly"},
      {&ATIMissileAllied, "missileallied"},
      {&ATIMissileEnemy, "missileenemy"},
      {&ATISphereModifierFriendly, "sphereRangeModifierAllied"},
  };
  // Each template is built as a temporary and moved into its global, replacing what an earlier
  // start put there.
  for (const auto& [target, name] : sobs) {
    *target = ATITemplateSobs(config, name);
  }
  const std::pair<ATITemplateSubsystem*, const char*> subsystems[] = {
      {&ATISubSystemFriendly, "subsystemFriendly"},
      {&ATISubSystemAllied, "subsystemAllied"},
      {&ATISubSystemEnemy, "subsystemEnemy"},
  };
  for (const auto& [target, name] : subsystems) {
    *target = ATITemplateSubsystem(config, name);
  }
  ATIRallyPoint = ATITemplate(config, "rallyPoint");
  readBars(config, "healthBars", ATIHealthBars);
  readBars(config, "healthBarOutlines", ATIHealthBarOutlines);
  return true;
}

bool ATIStartup() { return ATIStartup(kATIFile); }

bool ATIShutdown() {
  // Assigning empty templates destroys their graphics now and not at program exit, and leaves the
  // globals ready for another start.
  for (ATITemplateSobs* t : {&ATIFriendly, &ATIAllied, &ATIEnemy, &ATIResource, &ATIMissileFriendly, &ATIMissileAllied,
                             &ATIMissileEnemy, &ATISphereModifierFriendly})
    *t = ATITemplateSobs();
  for (ATITemplateSubsystem* t : {&ATISubSystemFriendly, &ATISubSystemAllied, &ATISubSystemEnemy})
    *t = ATITemplateSubsystem();
  ATIRallyPoint = ATITemplate();
  ATIHealthBars.clear();
  ATIHealthBarOutlines.clear();
  ATIPossibleVisFlagsRemove(ATIVisibilityFlags);
  return true;
}

// The function is kept and called at each draw, so it must stay callable until it is replaced;
// null takes the camera away.
void ATISetCameraSource(const Camera* (*source)()) { s_cameraSource = source; }

// ---- the slots it fills ----------------------------------------------------------------------------

void atiFillSquadronsUpCalls(SquadronsUpCalls& squadrons) {
  squadrons.displayATI = [](Squadron& squadron, const OrderFeedbackValue*, uint32_t flags) {
    Player* owner = squadron.getPlayerOwner();
    Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
    // Equality is tested first, so a player's own squadrons do not reach the alliance test. A
    // squadron without an owner takes the friendly template when there is no local player either,
    // as both are null.
    const ATITemplateSobs& chosen = owner == local                      ? ATIFriendly
                                    : Ship::playersAllied(owner, local) ? ATIAllied
                                                                        : ATIEnemy;
    chosen.display(squadron, currentCamera(), flags, 0.0f);
  };
}

namespace {

const ATITemplateSubsystem& subsystemTemplate(int relation) {
  // Any value other than friendly or allied, an unexpected one included, gets the enemy template.
  return relation == SubSystem::OverlayFriendly ? ATISubSystemFriendly
         : relation == SubSystem::OverlayAllied ? ATISubSystemAllied
                                                : ATISubSystemEnemy;
}

}  // namespace

void atiFillShipsUpCalls(ShipsUpCalls& ships) {
  ships.subSystemDisplaySelecting = [](SubSystem& subsystem, int relation) {
    subsystemTemplate(relation).displaySelecting(subsystem, 0.0f);
  };
  // The ship's being selected shows on its subsystems' overlays.
  ships.subSystemDisplayATI = [](SubSystem& subsystem, int relation, const OrderFeedbackValue*, uint32_t flags) {
    const Ship* ship = subsystem.getShip();
    if (ship != nullptr && ship->isSelected()) flags |= AVF_Selected;
    subsystemTemplate(relation).display(subsystem, currentCamera(), flags, 0.0f);
  };
  ships.overlaySettings = [] { return TacticalOverlay::i()->m_settings; };
  ships.isShipSelected = [](const Ship& ship) { return ship.isSelected(); };
  ships.drawRallyPoint = [](const vector3& at) {
    // With all bits set, the visibility conditions are met, but a slot that names an invisibility
    // bit fails. No parameters are bound, so a rally point shows its graphics as the template
    // describes them.
    ATIRallyPoint.display3D(currentCamera(), at, {1.0f, 1.0f, 1.0f}, 0.0f, nullptr, 0, 0xFFFFFFFFu, 0.0f);
  };
}

void atiClearSquadronRectangles() {
  // Does nothing while there is no universe, as there are then no squadrons to go through.
  if (universe == nullptr) return;
  for (const auto& [id, squadron] : universe->getSquadronsById()) squadron->clearRectangle();
}
