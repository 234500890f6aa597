#include "game/view/visuals/shipdrawing.h"

#include <strings.h>

#include <initializer_list>
#include <string>

#include "app/task.h"
#include "game/players/player.h"
#include "game/players/teamcolour.h"
#include "game/players/teamcolourregistry.h"
#include "game/players/upcalls.h"
#include "game/defs/defstatics.h"
#include "game/ships/hardpoint.h"
#include "game/ships/ship.h"
#include "game/ships/subsystem.h"
#include "game/ships/upcalls.h"
#include "game/view/debug/renderdebug.h"
#include "game/view/viewer.h"
#include "game/squadrons/squadron.h"
#include "game/view/dotmanager.h"
#include "game/view/gamerender3d.h"
#include "game/view/lighting.h"
#include "game/view/upcalls.h"
#include "game/weapons/upcalls.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/interpolator.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/mesh/mesh.h"
#include "render/stateblock.h"
#include "render/stateblockmanager.h"
#include "render/statevarinstance.h"
#include "render/texregistry.h"

namespace {

// Shader-variable rows of the key table (lighting.h).
enum Key : int {
  kThruster = 2,
  kThrusterLight = 3,
  kThrusterAdditiveLight = 4,
  kBadge = 6,
  kBadgeAdditiveLight = 7,
  kDiffuseOn = 8,
  kDiffuseOff = 9,
  kGlowOn = 10,
  kGlowOff = 11,
  kTeamBase = 15,
  kBadgeTexture = 13,
  kTeamStripe = 16,
  kDiffuse0 = 18,
  kGlow0 = 19,
  kWeight = 20,
  kShadowColour = 39,
};
constexpr const char* kDefaultBadge = "builtin:badges\\default.tga";

uint32_t key(Key row) { return Internal::g_nameKeys[row].key; }

// Whether entry i of the instance's current list is a block of one of the named kinds.
bool blockIs(const MeshInstance& mesh, uint32_t i, std::initializer_list<Key> rows) {
  const CompoundStateBlock* block = mesh.getBlock(i);
  if (block == nullptr) return false;
  for (Key row : rows)
    if (block->getKey() == key(row)) return true;
  return false;
}

// The badge texture of name; when that is not found and the name has more than 4 characters,
// the name with ".tga", ".otx" or ".dds" (in this order, skipping its own ending, in any case)
// in place of its last 4. foundAs, when given, receives the name that was found.
const Texture* findBadge(TextureRegistry& registry, const std::string& name, std::string* foundAs = nullptr) {
  const Texture* texture = name.empty() ? nullptr : registry.find(name.c_str(), false, true, false, "badge");
  if (texture != nullptr || name.size() <= 4) {
    if (texture != nullptr && foundAs != nullptr) *foundAs = name;
    return texture;
  }
  const std::string stem = name.substr(0, name.size() - 4);
  for (const char* ending : {".tga", ".otx", ".dds"}) {
    if (strcasecmp(name.c_str() + stem.size(), ending) == 0) continue;
    texture = registry.find((stem + ending).c_str(), false, true, false, "badge");
    if (texture != nullptr) {
      if (foundAs != nullptr) *foundAs = stem + ending;
      return texture;
    }
  }
  return nullptr;
}

// The texture of a team colour's badge, loaded the first time it is named; null for none or
// for a file that cannot be read. Asked by each ship when its team colour changes: the last
// name that could not be loaded is remembered while the registry holds the same number of
// textures, so that the ships of one colour look for a missing file once.
const Texture* badgeTexture(const std::string& name) {
  static std::string s_missing;
  static size_t s_missingAt = 0;
  TextureRegistry* registry = TextureRegistry::instance();
  if (name.empty() || (name == s_missing && registry->size() == s_missingAt)) return nullptr;
  const Texture* texture = findBadge(*registry, name);
  if (texture == nullptr) {
    s_missing = name;
    s_missingAt = registry->size();
  }
  return texture;
}

RenderModelVis* visualOf(Sob& sob) { return dynamic_cast<RenderModelVis*>(sob.getSobVis()); }

// The ship's mounted subsystems in hardpoint order (the list keeps its room between calls; the
// drawing is not re-entered).
const std::vector<SubSystem*>& subSystemsOf(const Ship& ship) {
  static std::vector<SubSystem*> s_list;
  ship.getHardPointManager().getSubSystems(s_list);
  return s_list;
}

void renderAlphas(const Ship& ship, float& first, float& second) {
  first = second = 1.0f;
  viewUpCalls().renderAlphas(&ship, &first, &second);
}

unsigned levelOfDetail(const Ship& ship) { return viewUpCalls().autoLOD(&ship, ship.getDistanceToCamera(), 0u); }

// The dot setting asked for a missile (the relations of owners are 0 to 2).
constexpr int kMissileDot = 3;

// The dot colour and size of the owner's relation to the world's current player.
void dotStyle(const SobWithMesh& object, vector4& colour, float& size) {
  static const vector4 kColours[3] = {vector4(0, 1, 0, 1), vector4(1, 1, 0, 1), vector4(1, 0, 0, 1)};
  const Player* owner = object.getPlayerOwner();
  const Player* current = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  int relation = 2;
  if (owner != nullptr && owner == current)
    relation = 0;
  else if (owner != nullptr && current != nullptr &&
           viewUpCalls().isAllied(owner->getPlayerIndex(), current->getPlayerIndex()))
    relation = 1;
  colour = kColours[relation];
  size = 1.0f;
  viewUpCalls().dotSettings(relation, &colour, &size);
}

// True when nothing more is drawn in this pass.
bool renderHelper(Ship& ship, const Camera* camera, bool dotsAllowed) {
  float alpha = 1.0f;
  const SobWithMesh::MeshView view = ship.checkMeshInView(&alpha);
  if (view != SobWithMesh::DrawMesh) {
    if (dotsAllowed && view == SobWithMesh::DrawDot) {
      vector4 colour;
      float size;
      dotStyle(ship, colour, size);
      const vector3& at = ship.getInterpolData().getInterpolPosition();
      if (DotManager* dots = DotManager::i()) dots->batchPoint(vector4(at.x, at.y, at.z, 1.0f), colour, size, srcalphaBlend, invsrcalphaBlend);
    }
    return true;
  }
  float strength = 0.0f;
  if (viewUpCalls().sensorsEnabled()) {
    const SobStatic* s = ship.Sob::getStatic();
    if (s != nullptr)
      strength = shipHighlightStrength(ship.getDistanceToCamera(), s->m_smHighlightDistMin, s->m_smHighlightDistMax,
                                       viewUpCalls().highlightMaxAlpha());
  }
  // The ship's subsystems fade and light up with it.
  const auto light = [&](Sob& sob) {
    RenderModelVis* vis = visualOf(sob);
    if (vis == nullptr) return;
    vis->setBaseAlpha(alpha);
    if (strength > 0.0f) vis->setAdditiveColour(vector4(1.0f, 1.0f, 1.0f, strength), RenderModelVis::Steady, 1);
  };
  light(ship);
  for (SubSystem* subsystem : subSystemsOf(ship)) light(*subsystem);
  return false;
}

void adjustShader(Ship& ship) {
  MeshInstance* mesh = ship.getMeshInstance();
  if (mesh != nullptr) {
    float first, second;
    renderAlphas(ship, first, second);
    vector4 shadow = viewUpCalls().shadowColour();
    shadow.w = second;
    const float thrust = viewUpCalls().engineThrust(&ship);
    const vector4 weight(thrust, thrust, thrust, thrust);
    const uint32_t count = static_cast<uint32_t>(mesh->getList(static_cast<StateBlock_Type>(mesh->currentList)).size());
    for (uint32_t i = 0; i < count; ++i) {
      StateVariableInstance* vars = mesh->getVariable(i);
      if (vars == nullptr) continue;
      vars->setVariable(key(kShadowColour), shadow);
      if (!blockIs(*mesh, i, {kThruster, kThrusterLight, kThrusterAdditiveLight})) continue;
      const Texture* diffuse = nullptr;
      const Texture* glow = nullptr;
      const bool on = thrust > 0.01f;
      vars->getVariable(key(on ? kDiffuseOn : kDiffuseOff), diffuse);
      vars->getVariable(key(on ? kGlowOn : kGlowOff), glow);
      vars->setVariable(key(kDiffuse0), diffuse);
      vars->setVariable(key(kGlow0), glow);
      vars->setVariable(key(kWeight), weight);
    }
  }
  vector4 fog;
  ship.computeFogColour(fog);
  shipResetShaderVars(ship, fog);
}

void renderSection(Ship& ship, const Camera* camera, Ship::RenderStyle style, MeshRenderProxy& proxy, bool hyperspace,
                   int pass) {
  if (style == Ship::RenderNothing) return;
  if (renderHelper(ship, camera, style == Ship::RenderDots)) return;
  matrix4 world;
  const uint32_t before = ship.renderStart(camera, world, gameRenderGetCounter());
  if (style != Ship::RenderDots) ship.setLastRenderFrame(before);
  if (style == Ship::RenderMesh) adjustShader(ship);
  const SceneFrameSwitches* switches = sceneFrameUpCalls().switches();
  if (switches == nullptr || switches->renderShips) {
    const unsigned lod = levelOfDetail(ship);
    float first, second;
    renderAlphas(ship, first, second);
    if (style == Ship::RenderMesh) {
      ship.renderMesh(camera, world, proxy, lod, first, second, vector4(0, 0, 0, 0), pass);
      // The subsystems the viewer listed, at the ship's level of detail (the joints take it as
      // their level: mesh instances keep none of their own).
      for (SubSystem* subsystem : subSystemsOf(ship)) {
        const SubSystemStatic* s = subsystem->getSubSystemStatic();
        if (!subsystem->isInRenderList() || s == nullptr || !s->m_visible) continue;
        subsystem->render(camera, world, proxy, lod, first, second, vector4(0, 0, 0, 0), pass);
      }
    }
    if (style == Ship::RenderDots) {
      const float elapsed = taskDeltaTimeElapsed() * (Interpolator::m_bPaused ? 0.0f : Interpolator::m_timeDistortion) *
                            Interpolator::m_realTimeDistortion;
      viewUpCalls().navLightsUpdate(&ship, elapsed);
      if (hyperspace) {
        const float power = shipNavLightPower(ship);
        viewUpCalls().navLightsSetPower(&ship, power);
        for (SubSystem* subsystem : subSystemsOf(ship)) viewUpCalls().navLightsSetPower(subsystem, power);
      }
    }
  }
  ship.renderEnd(camera);
}

int shouldDrawShadow(Ship& ship, const Camera*) {
  float first, second;
  renderAlphas(ship, first, second);
  const SobStatic* s = ship.Sob::getStatic();
  if (levelOfDetail(ship) != 0 || second < 0.001f || ship.checkMeshInView(nullptr) != SobWithMesh::DrawMesh ||
      s == nullptr || !s->m_canHaveShadows || viewUpCalls().shadowCount() == 0)
    return 0;
  const StateBlockManager* blocks = StateBlockManager::i();
  return blocks != nullptr && blocks->singlePassShadows() ? 2 : 1;
}

// A subsystem on the ship drawn with shipMatrix: stamped with the frame, its joints drawn in the
// hardpoint's frame when its type is visible (with the ship-debug axes), its navigation lights
// advanced by the frame's time.
void renderSubSystem(SubSystem& subsystem, const Camera* camera, const matrix4& shipMatrix, MeshRenderProxy& proxy,
                     unsigned lod, float alpha, float fadeAlpha, const vector4& colour, int pass) {
  subsystem.setLastRenderFrame(gameRenderGetCounter());
  const SubSystemStatic* s = subsystem.getSubSystemStatic();
  if (s != nullptr && s->m_visible) {
    if (HierarchyDynamic* joints = subsystem.getHierarchy()) {
      const matrix4 world = subsystem.renderMatrix(shipMatrix);
      joints->render(camera, world, proxy, subsystem.getMeshInstance(), lod, alpha, fadeAlpha, colour, pass);
      renderSubSystemDebug(subsystem);
    }
  }
  viewUpCalls().navLightsUpdate(&subsystem, taskDeltaTimeElapsed());
}

// True when an innate subsystem carries a tint, which the batch cannot draw.
bool needsDirectRendering(Ship& ship) {
  for (SubSystem* subsystem : subSystemsOf(ship)) {
    const SubSystemStatic* s = subsystem->getSubSystemStatic();
    const RenderModelVis* vis = visualOf(*subsystem);
    if (s != nullptr && s->m_bInnate && vis != nullptr && vis->hasAdditiveColour()) return true;
  }
  return false;
}

bool isPartiallyTransparent(Ship& ship) {
  float first, second;
  renderAlphas(ship, first, second);
  // The meshes' own transparency test does not exist yet: only the alphas count.
  return second > 0.0f && second < first;
}

}  // namespace

float shipHighlightStrength(float d, float minimum, float maximum, float maxAlpha) {
  if (d <= minimum) return 0.0f;
  if (maximum <= minimum || d >= maximum) return maxAlpha;
  return maxAlpha * (d - minimum) / (maximum - minimum);
}

float shipNavLightPower(const Ship& ship) {
  const Squadron* squadron = ship.getSquadron();
  if (squadron == nullptr) return 0.0f;
  const float progress = squadron->getHyperspaceProgress();
  if (squadron->isHyperspaceEntering() && progress < 0.1f) return 10.0f * progress;
  if (!squadron->isHyperspaceEntering() && progress > 0.9f) return 10.0f * (progress - 0.9f);
  return 0.0f;
}

// Puts the team colour of the object's handle (base, stripe, badge) into every state block of
// its mesh when the colour's checksum differs from crc, which then takes the new checksum.
static void applyTeamColour(SobWithMesh& object, uint32_t& crc) {
  MeshInstance* mesh = object.getMeshInstance();
  TeamColourRegistry* registry = TeamColourRegistry::Instance();
  const uint32_t handle = object.getTeamColourHandle();
  if (mesh != nullptr && registry != nullptr && registry->IsValidHandle(handle)) {
    if (registry->GetTeamColour(handle).getBadgeTextureName().empty()) {
      TeamColour copy(registry->GetTeamColour(handle));
      copy.setBadgeTexture(kDefaultBadge);
      if (!copy.getBadgeTextureName().empty()) registry->ModifyTeamColour(handle, copy);
    }
    const TeamColour& colour = registry->GetTeamColour(handle);
    if (colour.getCRC() != crc) {
      const Texture* badge = badgeTexture(colour.getBadgeTextureName());
      const uint32_t remembered = mesh->currentList;
      for (uint32_t list = 0; list < SBT_Count; ++list) {
        mesh->currentList = list;
        const uint32_t count = static_cast<uint32_t>(mesh->getList(static_cast<StateBlock_Type>(list)).size());
        for (uint32_t i = 0; i < count; ++i) {
          StateVariableInstance* vars = mesh->getVariable(i);
          if (vars == nullptr) continue;
          vars->setVariable(key(kTeamBase), colour.getBaseColour());
          vars->setVariable(key(kTeamStripe), colour.getStripeColour());
          if (badge != nullptr && blockIs(*mesh, i, {kBadge, kBadgeAdditiveLight})) vars->setVariable(key(kBadgeTexture), badge);
        }
      }
      mesh->currentList = remembered;
      crc = colour.getCRC();
    }
  }
}

void shipResetShaderVars(Ship& ship, const vector4& fog) {
  applyTeamColour(ship, ship.m_shaderTeamColourCRC);
  MeshInstance* mesh = ship.getMeshInstance();
  if (mesh != nullptr) mesh->updateCacheVariable(0, &fog, sizeof fog);
}

void shipDrawingFillUpCalls(WeaponsUpCalls& weapons) {
  weapons.applyMissileTeamColour = [](SobWithMesh& missile, uint32_t& stamp) { applyTeamColour(missile, stamp); };
  // Too far for its mesh, a missile is a dot in the sensors' missile colour and size.
  weapons.renderMissileDot = [](SobWithMesh& missile, const Camera*) {
    vector4 colour(1.0f, 0.349f, 0.199f, 1.0f);
    float size = 4.0f;
    viewUpCalls().dotSettings(kMissileDot, &colour, &size);
    const vector3& at = missile.getInterpolData().getInterpolPosition();
    if (DotManager* dots = DotManager::i())
      dots->batchPoint(vector4(at.x, at.y, at.z, 1.0f), colour, size, srcalphaBlend, invsrcalphaBlend);
  };
}

void shipDrawingFillUpCalls(PlayersUpCalls& players) {
  // Without a texture registry nothing draws, and every badge name is kept as given.
  players.badgeTextureFound = [](const char* name, std::string* foundAs) {
    TextureRegistry* registry = TextureRegistry::instance();
    return registry == nullptr || findBadge(*registry, name != nullptr ? name : "", foundAs) != nullptr;
  };
}

void shipDrawingFillUpCalls(ShipsUpCalls& ships) {
  ships.renderSection = [](Ship& ship, const Camera* camera, Ship::RenderStyle style, MeshRenderProxy& proxy,
                           bool hyperspace, int pass) { renderSection(ship, camera, style, proxy, hyperspace, pass); };
  ships.shouldDrawShadow = shouldDrawShadow;
  ships.batchDot = [](const vector3& at, const vector4& colour, float size) {
    if (DotManager* dots = DotManager::i())
      dots->batchPoint(vector4(at.x, at.y, at.z, 1.0f), colour, size, srcalphaBlend, invsrcalphaBlend);
  };
  ships.needsDirectRendering = needsDirectRendering;
  ships.renderSubSystem = renderSubSystem;
  ships.isPartiallyTransparent = isPartiallyTransparent;
  ships.isVisHyperspacing = [](Ship& ship) { return visualsIsVisHyperspacing(&ship); };
  ships.skipFadeIn = [](Ship& ship) {
    if (RenderModelVis* vis = visualOf(ship)) vis->setSkipFadeIn(true);
  };
  ships.resetShaderVars = [](Ship& ship) { shipResetShaderVars(ship, vector4(0.0f, 0.0f, 0.0f, 0.0f)); };
  ships.removeFromRenderList = [](Ship& ship) {
    if (g_pViewer != nullptr) g_pViewer->removeFromRenderList(&ship);
  };
}
