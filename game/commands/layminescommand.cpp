/*
 * Keeps a squadron cycling through three states: choose the front point of m_points, travel there,
 * then wait out the drop delay and drop. The list works as a queue: dropMine erases its front, and
 * Notify_Removal, called through the observed selection m_droppedMines, appends the place of a
 * lost mine. The static point makers stand apart from that cycle and compute whole fields from a
 * grid or from sphere patterns, which initialiseSpheres must have built beforehand.
 */
#include "game/commands/layminescommand.h"

#include <cmath>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/sob.h"

namespace {

constexpr float kDefaultDropDelay = 2.5f;
constexpr float kLookAgainTime = 3.0f;
constexpr float kDefaultMineSpacing = 100.0f;
// The formation counts as arrived within 100 (squared distance) of the end of its path.
constexpr float kMineArrivedSqr = 100.0f;
constexpr uint32_t kSpherePatterns = 20;
constexpr float kMinePi = 3.14159265f;

std::vector<std::vector<vector3>>& Spheres() {
  static std::vector<std::vector<vector3>> spheres;
  return spheres;
}

float Spacing() {
  const ITweak* tweak = ITweak::i();
  const float spacing = tweak != nullptr ? tweak->mineLayingInfo.mineSpacing : kDefaultMineSpacing;
  // The result is above 0 in every case, which Axis needs because it divides by it; the comparison
  // also turns away NaN.
  if (spacing > 0.0f) return spacing;
  static bool warned = false;
  if (!warned) {
    warned = true;
    dbTracef("MineLayingInfo: mineSpacing %g is not above 0, 100 is used", spacing);
  }
  return kDefaultMineSpacing;
}

// Shares points among lists lists, in order: each list takes the total divided by the count,
// the first lists one more each for the remainder. Lists that would be empty are not made.
void Share(const std::vector<vector3>& points, uint32_t lists, std::vector<std::vector<vector3>>& out) {
  if (lists == 0) return;
  const size_t total = points.size();
  size_t next = 0;
  for (uint32_t k = 0; k < lists; ++k) {
    // 11 points for 4 lists give 3, 3, 3 and 2. With 3 points for 5 lists the fourth share is 0,
    // and the loop can stop there because shares never grow. out is added to, not cleared.
    const size_t share = total / lists + (k < total % lists ? 1 : 0);
    if (share == 0) break;
    out.emplace_back(points.begin() + static_cast<std::ptrdiff_t>(next),
                     points.begin() + static_cast<std::ptrdiff_t>(next + share));
    next += share;
  }
}

// One axis of the grid: the count of points from -half to +half at spacing, and the signed step.
void Axis(float half, float spacing, uint32_t& count, float& step) {
  // The cast rounds down, and the 1 counts the starting point. A half size of 120 at spacing 100
  // gives 3.4, so 3 points at -120, -20 and 80; a half size of -120 walks from 120 down to -80.
  count = static_cast<uint32_t>(1.0f + 2.0f * std::fabs(half) / spacing);
  step = half < 0.0f ? -spacing : spacing;
}

}  // namespace

LayMinesCommand::LayMinesCommand(Squadron* squadron, const std::vector<vector3>& points, CommandOrigin origin)
    : Command(squadron, origin), m_points(points) {
  m_droppedMines.Register_Observer(this);
}

LayMinesCommand::LayMinesCommand(SaveGameData* data) : Command(data) { m_droppedMines.Register_Observer(this); }

LayMinesCommand::~LayMinesCommand() {
  // The observer is taken off before the selection is emptied, so that no removal can reach
  // Notify_Removal and add points to a command being destroyed.
  m_droppedMines.Remove_Observer(this);
  m_droppedMines.clear();
  m_points.clear();
}

bool LayMinesCommand::install() {
  return SaveObjectRegistryInstall("LayMinesCommand",
                                   [](SaveGameData* data) -> SaveObject* { return new LayMinesCommand(data); });
}

const vector3& LayMinesCommand::getDestinationDtrm() const {
  // The reference points into m_points, so it must not be kept past a drop or a lost mine, which
  // change the vector.
  return m_points.empty() ? Command::getDestinationDtrm() : m_points.front();
}

const vector3& LayMinesCommand::getDestinationVis() const {
  return m_points.empty() ? Command::getDestinationVis() : m_points.front();
}

bool LayMinesCommand::update(float dt) {
  Squadron* squadron = m_pSquadron;
  switch (m_State) {
    case ChoosePoint: {
      // m_Time holds the wait set when the list was empty. With 3 and steps of 0.5, the sixth
      // update reaches 0 and looks at the points in that same call.
      if (m_Time > 0.0f) {
        m_Time -= dt;
        if (m_Time > 0.0f) return true;
      }
      if (m_points.empty()) {
        m_Time = kLookAgainTime;
        Formation* main = squadron != nullptr ? squadron->getMainFormation() : nullptr;
        if (main != nullptr) main->stop();
        return true;
      }
      if (squadron == nullptr) return true;
      squadron->FormFormations(1);
      if (Formation* main = squadron->getMainFormation()) {
        FlyToPoint goal(m_points.front());
        goal.setMatchGoalHeading(false);
        goal.setDoPathFinding(true);
        goal.setMoveInfinitelyClose(true);
        main->Move(goal);
      }
      m_State = Travel;
      return true;
    }
    case Travel: {
      Formation* main = squadron != nullptr ? squadron->getMainFormation() : nullptr;
      if (main == nullptr || !main->finishedPathAsFarAsItGoes(kMineArrivedSqr)) return true;
      main->stop();
      m_State = WaitToDrop;
      const auto* info = dynamic_cast<const LayMinesCommandStaticInfo*>(getStaticInfo());
      m_Time = info != nullptr ? info->m_dropDelay : kDefaultDropDelay;
      return true;
    }
    case WaitToDrop:
      if (m_Time > 0.0f) {
        m_Time -= dt;
        if (m_Time > 0.0f) return true;
      }
      dropMine();
      return true;
    default:
      return false;
  }
}

void LayMinesCommand::dropMine() {
  m_State = ChoosePoint;
  if (m_points.empty() || m_pSquadron == nullptr) return;
  const vector3 point = m_points.front();
  std::vector<Sob*> created;
  for (Sob* sob : m_pSquadron->getShips()) {
    if (Ship* ship = sob->getShipPtr()) squadronsUpCalls().fireDroppables(*ship, point, created);
  }
  // The point is done even when no ship created anything.
  m_points.erase(m_points.begin());
  for (Sob* sob : created) {
    if (sob->getSobType() == SobType::Missile) m_droppedMines.push_back(sob);
  }
}

void LayMinesCommand::Notify_Removal(Sob* sob) {
  vector3 point;
  // Each lost mine adds its own launch position at the back, without a check for duplicates: three
  // mines lost from one drop can queue three points, visited after those already waiting.
  if (sob != nullptr && squadronsUpCalls().missileLaunchPosition(sob, &point)) m_points.push_back(point);
}

// ---- point makers -------------------------------------------------------------------------------

void LayMinesCommand::getPointsFromCuboidFor(const matrix3& orientation, const vector3& centre, const vector3& extent,
                                             uint32_t lists, std::vector<std::vector<vector3>>& out) {
  if (lists == 0) return;
  const float spacing = Spacing();
  const vector3 rows[3] = {orientation.GetRow(0), orientation.GetRow(1), orientation.GetRow(2)};
  // Each half size is the extent projected on that axis, so it can be negative: a row 0 of (0, -1,
  // 0) with extent (200, 100, 50) gives -100, and Axis then steps the other way.
  const vector3 half(dot(rows[0], extent), dot(rows[1], extent), dot(rows[2], extent));
  uint32_t nx, ny, nz;
  float sx, sy, sz;
  Axis(half.x, spacing, nx, sx);
  Axis(half.y, spacing, ny, sy);
  Axis(half.z, spacing, nz, sz);
  std::vector<vector3> points;
  points.reserve(static_cast<size_t>(nx) * ny * nz);
  // The flags are kept across the loops, so each row starts where the last one ended and
  // neighbouring points are one step apart. With 2 by 2 by 3 points, y runs 0, 1, 1, 0 while z
  // alternates between 0 1 2 and 2 1 0.
  bool yForward = true, zForward = true;
  for (uint32_t ix = 0; ix < nx; ++ix) {
    const float x = -half.x + static_cast<float>(ix) * sx;
    for (uint32_t jy = 0; jy < ny; ++jy) {
      const uint32_t iy = yForward ? jy : ny - 1 - jy;
      const float y = -half.y + static_cast<float>(iy) * sy;
      for (uint32_t jz = 0; jz < nz; ++jz) {
        const uint32_t iz = zForward ? jz : nz - 1 - jz;
        const float z = -half.z + static_cast<float>(iz) * sz;
        points.push_back(centre + rows[0] * x + rows[1] * y + rows[2] * z);
      }
      zForward = !zForward;
    }
    yForward = !yForward;
  }
  Share(points, lists, out);
}

void LayMinesCommand::getPointsFromSphereFor(const vector3& centre, float radius, float sizeFactor, uint32_t lists,
                                             std::vector<std::vector<vector3>>& out) {
  if (lists == 0) return;
  // sizeFactor affects only the choice of pattern, and so the number of points; radius alone
  // scales them. Radius 2500 with factor 1 gives 2.5 and pattern 2, while 50000 gives 50 and is
  // held to pattern 19.
  const float scaled = 0.001f * radius * sizeFactor;
  uint32_t index = scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
  if (index >= kSpherePatterns || !(scaled < static_cast<float>(kSpherePatterns))) index = kSpherePatterns - 1;
  std::vector<vector3> points;
  for (const vector3& q : spherePattern(index)) points.push_back(centre + q * radius);
  Share(points, lists, out);
}

bool LayMinesCommand::initialiseSpheres() {
  auto& spheres = Spheres();
  spheres.assign(kSpherePatterns, {});
  for (uint32_t k = 0; k < kSpherePatterns; ++k) {
    std::vector<vector3>& pattern = spheres[k];
    // Pattern k has two poles and k + 1 rings, 360/n degrees of latitude apart, with fewer points
    // on the smaller rings. For k = 0 one ring of 4 at the equator makes 6 points in all; for k =
    // 1 rings at 30 and -30 degrees hold 5 each, 12 in all.
    const uint32_t n = 2 * k + 4;
    pattern.emplace_back(0.0f, 0.0f, 1.0f);
    for (uint32_t i = 1; i <= k + 1; ++i) {
      const float a = kMinePi / 2.0f - static_cast<float>(i) * 2.0f * kMinePi / static_cast<float>(n);
      const uint32_t m = static_cast<uint32_t>(static_cast<float>(n) * std::cos(a));
      for (uint32_t j = 0; j < m; ++j) {
        const float t = static_cast<float>(j) * 2.0f * kMinePi / static_cast<float>(m);
        pattern.emplace_back(std::cos(a) * std::cos(t), std::cos(a) * std::sin(t), std::sin(a));
      }
    }
    pattern.emplace_back(0.0f, 0.0f, -1.0f);
  }
  return true;
}

bool LayMinesCommand::shutdownSpheres() {
  Spheres().clear();
  return true;
}

const std::vector<vector3>& LayMinesCommand::spherePattern(uint32_t index) {
  static const std::vector<vector3> kNone;
  // The returned reference is good until the patterns are rebuilt or dropped.
  const auto& spheres = Spheres();
  return index < spheres.size() ? spheres[index] : kNone;
}

// ---- saving -------------------------------------------------------------------------------------

const SaveData LayMinesCommand::kSaveRows[4] = {
    VR2_SAVE_ROW(LayMinesCommand, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(LayMinesCommand, m_points, 1, 0, SK_Vector3Vectors, SDF_Deterministic),
    VR2_SAVE_ROW(LayMinesCommand, m_droppedMines, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(LayMinesCommand, m_Time, 1, 4, SK_Records, SDF_Deterministic),
};

bool LayMinesCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "LayMinesCommand", kSaveRows, 4) && Command::save(data, type);
}

bool LayMinesCommand::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "LayMinesCommand", kSaveRows, 4)) return false;
  // The bad value is replaced before failing, so the command is not left in a state that update
  // does not know.
  if (m_State < ChoosePoint || m_State > WaitToDrop) {
    const int32_t state = m_State;
    m_State = ChoosePoint;
    return data->fail("the chunk LayMinesCommand holds the unknown state %d", state);
  }
  return Command::restore(data);
}
