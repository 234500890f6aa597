/*
 * Draws the feedback of orders given to squadrons: a line from each formation to its destination,
 * a circle there and a pulse running along the line. Registering a selection adds a timestamped
 * entry; each render ages the entries, fades and drops old ones, then adds squadrons of the
 * current player that the overlay settings keep on. Both passes ask the squadron for its feedback
 * info and go through displayCommand, which picks the end points, to drawFeedback, which draws one
 * leg. Colours and pulse shape come from a table indexed by command kind, which the manager's
 * constructor fills from a Lua file, so Initialize has to run before i() is used.
 */
#include "game/sensors/overlay/orderfeedback.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/task.h"
#include "core/debug.h"
#include "game/commands/commandinfo.h"
#include "game/sensors/alphablend.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/sensors/pieplate.h"
#include "game/sensors/upcalls.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/orderfeedbackinfo.h"
#include "game/squadrons/squadron.h"
#include "game/view/camera.h"
#include "game/view/dotmanager.h"
#include "game/world/sob/selection.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "render/rndtable.h"

float twkOrderFeedbackPingScale = 20.0f;
float twkOrderFeedbackFullTime = 3.0f;
float twkOrderFeedbackFadeTime = 3.0f;
float twkOrderFeedbackPingLifetime = 0.4f;

namespace {

OrderFeedbackManager* s_orderFeedback = nullptr;
// Indexed by command type. The table stands outside the manager, so it outlives Finalize and holds
// its values until the next constructor refills it.
std::array<OrderFeedbackValue, kOrderFeedbackValues> s_feedbackValues{};
bool s_persistantRender = false;

// These two are compared with the active command's type, and kLayMines also indexes
// s_feedbackValues, so they must keep the numbering of CommandType.
constexpr int32_t kWaypointMove = 7;
constexpr int32_t kLayMines = 18;

void readValue(LuaConfig& config, OrderFeedbackValue& value) {
  config.GetBool("showFeedback", value.showFeedback);
  config.GetFloat("pulseSize", value.pulseSize);
  config.GetFloat("pulseHertz", value.pulseHertz);
  const std::pair<const char*, vector4*> colours[] = {
      {"pulseColour", &value.pulseColour}, {"headColour", &value.headColour}, {"tailColour", &value.tailColour}};
  for (const auto& [key, colour] : colours) {
    float c[4];
    // A colour is replaced only when all four components are read; a shorter table leaves the
    // inherited colour whole instead of mixing in unset floats.
    if (config.GetType(key) == LuaConfig::LT_TABLE && config.GetFloatArray(key, c, 4) == 4)
      *colour = {c[0], c[1], c[2], c[3]};
  }
}

// Without a table of that name, value stays as the caller filled it, which is how a command
// inherits the "Default" row. The pop must match the push, or the later lookups would run inside
// the wrong table.
void readTable(LuaConfig& config, const char* name, OrderFeedbackValue& value) {
  if (config.GetType(name) != LuaConfig::LT_TABLE) return;
  config.PushTable(name);
  readValue(config, value);
  config.PopTable();
}

bool anyShipFlagged(const Squadron& squadron, uint32_t flag) {
  for (Sob* ship : squadron.getShips())
    if (ship->isLocalFlagSet(flag)) return true;
  return false;
}

// Whether the overlay's settings keep the squadron's feedback on whatever its age.
bool keptOn(const Squadron& squadron, uint32_t settings) {
  if ((settings & TO_OrderFeedbackAlwaysOn) != 0) return true;
  if ((settings & TO_OrderFeedbackSelection) != 0 && anyShipFlagged(squadron, Sob::LocalSelected)) return true;
  return (settings & TO_OrderFeedbackMouseOver) != 0 && anyShipFlagged(squadron, Sob::LocalMouseOver);
}

// A faded entry that pending feedback keeps has a negative intensity: it draws transparent.
vector4 faded(vector4 colour, float intensity) {
  colour.w *= intensity > 0.0f ? intensity : 0.0f;
  return colour;
}

// One brand-new ship switches the whole group from interpolated to plain extents, so the centre
// never mixes the two kinds of position.
vector3 formationCentre(const Selection& ships) {
  vector3 min, max, centre;
  bool brandNew = false;
  for (Sob* ship : ships)
    if (ship->getInterpolData().isBrandNew()) brandNew = true;
  if (brandNew) ships.getExtents(&min, &max, &centre);
  else ships.getInterpolatedExtents(&min, &max, &centre);
  return centre;
}

}  // namespace

// Gives null for a kind outside the table, such as the -1 that stands for no command. The pointer
// is into the shared table, so a later manager's constructor changes what it shows.
const OrderFeedbackValue* orderFeedbackValueGet(int32_t kind) {
  if (kind < 0 || kind >= kOrderFeedbackValues) return nullptr;
  return &s_feedbackValues[static_cast<std::size_t>(kind)];
}

// Returns the previous setting so that a caller can put it back.
bool orderFeedbackSetPersistantRender(bool on) {
  const bool previous = s_persistantRender;
  s_persistantRender = on;
  return previous;
}

// Builds the values in layers: the built-in numbers, then the "Default" table over them, then each
// command's own table over that. The globals are reset first so that a second manager doesn't
// inherit what an earlier file set.
OrderFeedbackManager::OrderFeedbackManager(const char* file) {
  twkOrderFeedbackPingScale = 20.0f;
  twkOrderFeedbackFullTime = 3.0f;
  twkOrderFeedbackFadeTime = 3.0f;
  twkOrderFeedbackPingLifetime = 0.4f;
  OrderFeedbackValue defaults;
  LuaConfig config("OrderFeedback");
  const bool loaded = config.LoadFile(file);
  if (loaded) {
    config.GetFloat("pingScale", twkOrderFeedbackPingScale);
    config.GetFloat("fullTime", twkOrderFeedbackFullTime);
    config.GetFloat("fadeTime", twkOrderFeedbackFadeTime);
    config.GetFloat("pingLifetime", twkOrderFeedbackPingLifetime);
    readTable(config, "Default", defaults);
  } else {
    dbTracef("%s did not load; the order feedback keeps its defaults", file);
  }
  twkOrderFeedbackFullTime /= static_cast<float>(m_fadeValue);
  // Rendering reads these member copies, not the globals, so changing the globals afterwards
  // doesn't alter a manager already built.
  m_fadeTime = twkOrderFeedbackFadeTime;
  m_pingLifetime = twkOrderFeedbackPingLifetime;
  // Must come after "Default" is read and before the per-command tables. When the file failed to
  // load, every row still gets the built-in defaults here.
  s_feedbackValues.fill(defaults);
  if (!loaded) return;
  for (int32_t kind = 0; kind < kOrderFeedbackValues; ++kind) {
    const char* name = commandNameGet(static_cast<CommandType>(kind));
    // Kinds without a name can't be looked up in the file and keep the defaults.
    if (name != nullptr) readTable(config, name, s_feedbackValues[static_cast<std::size_t>(kind)]);
  }
}

OrderFeedbackManager::~OrderFeedbackManager() = default;

// Replaces an existing manager, whose registered entries go with it; deleting null on the first
// call is harmless.
bool OrderFeedbackManager::Initialize() {
  delete s_orderFeedback;
  s_orderFeedback = new OrderFeedbackManager();
  return true;
}

bool OrderFeedbackManager::Finalize() {
  delete s_orderFeedback;
  s_orderFeedback = nullptr;
  return true;
}

OrderFeedbackManager* OrderFeedbackManager::i() { return s_orderFeedback; }

// How long an entry stays at full intensity before fading starts. The setting counts as seconds
// from 1 to 99; 100 or more gives ten million seconds, over 115 days, so in practice no fade. At 0
// entries aren't drawn, but still need a finite age to be dropped, hence 1.
float OrderFeedbackManager::fullTime() const {
  if (m_fadeValue == 0) return 1.0f;
  if (m_fadeValue >= 100) return 10000000.0f;
  return static_cast<float>(m_fadeValue);
}

void OrderFeedbackManager::registerRecentlyOrderedShips(const Selection& ships) {
  registerRecentlyOrderedShips(ships, taskTotalTimeElapsed());
}

// The time must come from the same clock as the one passed to render, since an entry's age is the
// difference of the two.
void OrderFeedbackManager::registerRecentlyOrderedShips(const Selection& ships, float now) {
  Entry entry;
  entry.squadrons.convert(ships);
  entry.time = now;
  // A squadron stands in its newest entry only.
  for (Entry& old : m_entries) {
    // The match is by ships: a squadron leaves its old entry as soon as one of its ships is in the
    // new selection. An entry emptied this way stays in the list until the next render drops it.
    for (auto it = old.squadrons.begin(); it != old.squadrons.end();) {
      if (ships.containsAnyOfMe((*it)->getShips())) it = old.squadrons.erase(it);
      else ++it;
    }
  }
  m_entries.push_back(std::move(entry));
}

// Runs in two passes: the registered entries with their age, then the current player's squadrons
// that the settings keep on. It also prunes the entries, so they pile up if it isn't called.
void OrderFeedbackManager::render(const Camera* camera, float now) {
  static const BooleanCap kCaps[] = {depthbufferCap, cullCap, gouraudCap, linesmoothCap, blendCap, allCaps};
  const AlphaBlendScope blending(kCaps);

  const uint32_t settings = TacticalOverlay::i()->m_settings;
  const float full = fullTime(), fade = m_fadeTime;
  // Ids drawn in the first pass, so that the second doesn't draw the same squadron again in this
  // frame.
  std::set<uint32_t> shown;
  OrderFeedbackInfo info;
  for (auto entry = m_entries.begin(); entry != m_entries.end();) {
    const float age = now - entry->time;
    bool pending = false;
    if (m_fadeValue != 0) {
      // Grows from 0 to 1 over the ping lifetime and makes the line shoot out from the squadron:
      // with a lifetime of 0.4, an age of 0.1 gives 0.25, a quarter of the line.
      const float ping = age < m_pingLifetime ? age / m_pingLifetime : 1.0f;
      for (Squadron* squadron : entry->squadrons) {
        float intensity = 1.0f;
        // Falls linearly to 0 over the fade time: with full 3 and fade 3, an age of 4.5 gives (3 -
        // 1.5) / 3 = 0.5. Past age 6 it turns negative, which faded() clamps.
        if (age > full && !keptOn(*squadron, settings)) intensity = (fade - (age - full)) / fade;
        shown.insert(squadron->getID());
        squadron->GetUIFeedback(info);
        displayCommand(camera, info, intensity, ping, now);
        if (squadron->hasPendingFeedback()) pending = true;
      }
    } else {
      // With feedback switched off nothing is drawn here, but pending feedback still has to keep
      // its entry alive.
      for (Squadron* squadron : entry->squadrons)
        if (squadron->hasPendingFeedback()) pending = true;
    }
    // One pending squadron keeps the whole entry. A kept-on squadron doesn't: once its entry is
    // gone, the second pass draws it.
    if ((age > full + fade && !pending) || entry->squadrons.empty()) entry = m_entries.erase(entry);
    else ++entry;
  }

  Player* player = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  if (player != nullptr) {
    for (PlayerSquadronList* list : {player->getAwakeSquadrons(), player->getSleepingSquadrons()}) {
      if (list == nullptr) continue;
      for (uint32_t k = 0; k < list->size(); ++k) {
        Squadron* squadron = list->at(k);
        Ship* first = squadron->getFirstShip();
        // Rally points come before the filter below, so they don't depend on the feedback settings
        // or on a recent order.
        if (first != nullptr)
          if (auto* hold = static_cast<ShipHold*>(first->getCompanion(ShipCompanionKind::ShipHold)))
            hold->displayRallyPoint();
        if (!keptOn(*squadron, settings) || shown.count(squadron->getID()) != 0) continue;
        squadron->GetUIFeedback(info);
        // No order age is known here, so the line is drawn at full intensity and full length.
        displayCommand(camera, info, 1.0f, 1.0f, now);
      }
    }
  }
}

// Chooses the legs for one squadron. It draws nothing when the command's kind has feedback turned
// off, the squadron has a strike group station or already sits exactly on its target, or its first
// ship is latched with no feedback pending.
void OrderFeedbackManager::displayCommand(const Camera* camera, const OrderFeedbackInfo& info, float intensity,
                                          float ping, float now) {
  const OrderFeedbackValue* value = orderFeedbackValueGet(static_cast<int32_t>(info.m_kind));
  Squadron* squadron = info.m_squadron;
  if (value == nullptr || !value->showFeedback || squadron == nullptr) return;
  if (sensorsUpCalls().strikeGroupStation(squadron) != nullptr) return;
  const vector3& target = info.m_target.getPosition();
  const vector3& position = squadron->getPositionVis();
  if (target.x == position.x && target.y == position.y && target.z == position.z) return;
  Ship* first = squadron->getFirstShip();
  if (!squadron->hasPendingFeedback() && first != nullptr && first->isLatched()) return;

  // All circles lie in the horizontal plane.
  const vector3 up{0.0f, 1.0f, 0.0f};
  vector3 a, b;
  mathlibMakePerpendicularVectors(up, a, b);
  const vector3 minusA = a * -1.0f;
  // The rows are b, up and minus a, with no translation: it only turns the circles into the
  // horizontal plane, and their centres are passed separately.
  const matrix4 orientation(b.x, b.y, b.z, 0.0f, up.x, up.y, up.z, 0.0f, minusA.x, minusA.y, minusA.z, 0.0f, 0.0f,
                            0.0f, 0.0f, 1.0f);

  Command* active = squadron->getActiveCommand();
  const int32_t activeKind = active != nullptr ? static_cast<int32_t>(active->getCommandType()) : -1;
  const std::vector<Formation*>& formations = squadron->getFormations();
  std::vector<vector3> points;
  for (Formation* formation : formations) {
    const vector3 centre = formationCentre(formation->getShips());
    if (activeKind == kWaypointMove && sensorsUpCalls().waypointLegs(active, &points)) {
      vector3 from = centre;
      // The first leg starts at the formation's centre, where there is no circle; each later leg
      // starts at the previous waypoint's circle and must stop at its edge.
      bool connect = false;
      for (const vector3& point : points) {
        drawFeedback(squadron, from, point, orientation, camera, intensity, ping, now, info, connect);
        from = point;
        connect = true;
      }
    } else if (activeKind == kLayMines && sensorsUpCalls().minePoints(active, &points)) {
      const OrderFeedbackValue* mines = orderFeedbackValueGet(kLayMines);
      if (DotManager* dots = DotManager::i())
        for (const vector3& point : points)
          dots->batchPoint({point.x, point.y, point.z, 1.0f}, mines->headColour, 1.1f, srcalphaBlend, invsrcalphaBlend);
      drawFeedback(squadron, centre, active->getDestinationVis(), orientation, camera, intensity, ping, now, info,
                   false);
    } else {
      const FormationCommand* own = formation->getCommand();
      // The squadron's target serves a lone formation, a formation without a command, and an order
      // still pending. Otherwise each formation points to its own destination, so that split
      // formations get separate lines.
      const bool useTarget = formations.size() == 1 || own == nullptr || squadron->hasPendingFeedback();
      const vector3 destination = useTarget ? target : own->getDestinationVis();
      drawFeedback(squadron, centre, destination, orientation, camera, intensity, ping, now, info, false);
    }
  }
}

// Draws one leg: the circle at to, then the line in up to five pieces blending from tail to head
// colour with the pulse laid over it.
void OrderFeedbackManager::drawFeedback(Squadron* squadron, const vector3& from, const vector3& to,
                                        const matrix4& orientation, const Camera* camera, float intensity, float ping,
                                        float now, const OrderFeedbackInfo& info, bool connect) {
  const OrderFeedbackValue* value = orderFeedbackValueGet(static_cast<int32_t>(info.m_kind));
  if (value == nullptr) return;
  const vector4 head = faded(value->headColour, intensity), tail = faded(value->tailColour, intensity);
  const vector4 pulse = faded(value->pulseColour, intensity);

  static const PieplateTuning kDisc;
  float r = pieFindMaxSobRadius(squadron->getShips());
  // Clamps the radius by its size on screen at the destination, so the circle stays readable at
  // any distance; without a camera the world radius stands.
  if (camera != nullptr) r = pieScreenSizeOfCircleComputeMinMax(*camera, to, r, kDisc.circleSizeMin, kDisc.circleSizeMax);
  // The circle appears only once the growing line has reached the destination.
  if (ping > 0.99f) pieDrawCircle(to, r, kDisc.piePieces, orientation, head);

  const vector3 span = to - from;
  // Leaves out the line when its ends lie inside the circles: one radius for a single circle, two
  // when from has one as well.
  const float reach = connect ? 2.0f * r : r;
  if (span.lengthSquared() <= reach * reach) return;

  vector3 endA = pieDetermineDiscConnection(from, to, r, orientation);
  const vector3 endB = connect ? pieDetermineDiscConnection(to, from, r, orientation) : from;
  float length = (endA - endB).length();
  // Coinciding ends have no direction, so an arbitrary unit vector avoids dividing by zero.
  const vector3 d = length != 0.0f ? (endA - endB) * (1.0f / length) : vector3{0.0f, 0.0f, 1.0f};
  if (ping < 0.99f) {
    length *= ping;
    endA = endB + d * length;
  }

  const double cycles = static_cast<double>(now) * static_cast<double>(value->pulseHertz);
  // The fraction of the current cycle, which places the pulse's front. The product is taken in
  // double because a long running time would cost a float the precision of its fraction.
  const float f = static_cast<float>(cycles - std::trunc(cycles));
  const float p1 = length * f;
  float p0 = p1 - length * value->pulseSize;
  // Each side of the pulse gets a blend a quarter of its length. With length 100, f 0.5 and
  // pulseSize 0.2, the pulse runs from 30 to 50, q is 5 and the blends reach 25 and 55. q is taken
  // before the clamping below, so a pulse just leaving the start keeps its full front blend.
  const float q = (p1 - p0) / 4.0f;
  float s0 = p0 - q;
  const float s1 = p1 + q;
  if (p0 < 0.0f) p0 = 0.0f;
  if (s0 < 0.0f) s0 = 0.0f;
  // The line's own colour at distance t from endB, so the pieces beside the pulse join without a
  // visible step.
  auto colourAt = [&](float t) {
    const float k = length != 0.0f ? t / length : 0.0f;
    return tail + (head - tail) * k;
  };
  auto at = [&](float t) { return endB + d * t; };
  // Pieces of no length are skipped: at f 0.1 in the same example the pulse's rear is clamped to
  // 0, so neither the tail piece nor the rear blend is drawn.
  if (s0 > 0.0f) pieDrawLine(endB, tail, at(s0), colourAt(s0));
  if (p0 > 0.0f) pieDrawLine(at(s0), colourAt(s0), at(p0), pulse);
  pieDrawLine(at(p0), pulse, at(p1), pulse);
  if (p1 < length) pieDrawLine(at(p1), pulse, at(s1), colourAt(s1));
  if (s1 < length) pieDrawLine(at(s1), colourAt(s1), endA, head);
}
