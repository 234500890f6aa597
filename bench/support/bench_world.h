#pragma once
// The worlds the game benchmarks run in, set up and taken down the same way everywhere.
//
// BenchData mounts a data folder as "data" and reads the tuning from it: a given tree (the
// bundled data), or a fresh temporary folder holding the files the benchmark writes.
// BenchWorld adds, in this order, the benchmark's own services, object ids, the bodies' engine
// when asked for, the creators of its object types and a universe; it takes them all down
// again in reverse order, the universe (and every object in it) first.
//
// Main thread only; one world at a time, since everything it starts is process-wide.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/filepath.h"
#include "core/math/vector.h"
#include "core/filepath_hd.h"
#include "game/world/itweak.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"
#include "tests/game/world/static_creators.h"

namespace vr2bench {

/// A fixed scatter in [-1, 1) from a linear congruential state: the same every run, so the
/// benchmarks' worlds are the same every run.
inline float Scatter(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}
/// A point scattered in the box of half-extents extent round the origin: x, y, then z.
inline vector3 ScatterIn(uint32_t& state, const vector3& extent) {
  const float x = extent.x * Scatter(state);
  const float y = extent.y * Scatter(state);
  const float z = extent.z * Scatter(state);
  return vector3(x, y, z);
}

/// An object flying in a straight line that turns back once it is farther than the square root
/// of turnSqr from the y axis; moved by MoveShips in the world's physics slot.
class MovingSob : public Sob {
 public:
  MovingSob(SobType type, const vector3& p, const vector3& v, float turnSqr)
      : Sob(type, "Bench"), m_position(p), m_velocity(v), m_turnSqr(turnSqr) {
    changedPosition();
  }
  const vector3& getPosition() const override { return m_position; }
  const vector3& getOldPosition() const override { return m_old; }
  const matrix3& getCoordSys() const override {
    static const matrix3 identity;
    return identity;
  }
  int update(float dt) override {
    m_old = m_position;
    m_position += m_velocity * dt;
    if (m_position.x * m_position.x + m_position.z * m_position.z > m_turnSqr) m_velocity = -m_velocity;
    changedPosition();
    return 0;
  }

 private:
  vector3 m_position, m_old, m_velocity;
  float m_turnSqr;
};

/// The physics slot of a world of moving objects: every awake ship steps once.
inline void MoveShips(Universe& world) {
  const Selection& ships = world.getAwakeSobsOfType(SobType::Ship);
  for (uint32_t i = 0; i < ships.size(); ++i) ships[i]->update(world.getTimeDelta());
}

/// The data the game ships with: the source tree's data folder.
inline const char* BundledData() {
  static const std::string folder = std::string(vr2test::SourcePath()) + "/data";
  return folder.c_str();
}

/// Files written below a temporary data folder: name relative to it, contents.
using DataFiles = std::vector<std::pair<std::string, std::string>>;

class BenchData {
 public:
  /// Mounts folder as "data" (any other alias is dropped), or when folder is null a fresh
  /// temporary folder holding files; then reads the tuning.
  BenchData(const char* folder, const DataFiles& files) {
    if (folder == nullptr) {
      m_dir.emplace();
      for (const auto& [name, contents] : files) m_dir->write(name, contents);
    }
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "bench", 10,
                       FilePathHD::Create(folder != nullptr ? folder : m_dir->path().c_str(), SM_Read));
    ITweak::initialize();
  }
  ~BenchData() {
    ITweak::shutdown();
    FilePath::RemoveAllAliases();
  }
  BenchData(const BenchData&) = delete;
  BenchData& operator=(const BenchData&) = delete;

 private:
  std::optional<vr2test::TempDir> m_dir;
};

/// A start-up of the benchmark's own and what undoes it (empty: nothing).
struct Service {
  std::function<void()> start;
  std::function<void()> stop;
};

struct WorldParts {
  /// The data folder; null: a temporary one holding files, or no data at all without files.
  const char* dataFolder = nullptr;
  DataFiles files{};
  /// Started in order once the data is mounted, stopped in reverse once the universe is gone.
  std::vector<Service> services{};
  /// Whether the bodies' engine runs.
  bool physics = false;
  /// The creators of the object types the benchmark makes.
  std::vector<std::pair<SobType, SobStaticCreate>> types{};
};

class BenchWorld {
 public:
  explicit BenchWorld(WorldParts parts) : m_parts(std::move(parts)) {
    if (m_parts.dataFolder != nullptr || !m_parts.files.empty()) m_data.emplace(m_parts.dataFolder, m_parts.files);
    for (const Service& service : m_parts.services)
      if (service.start) service.start();
    SobID::Initialize();
    if (m_parts.physics) PhysicsEngine::startup();
    for (const auto& [type, create] : m_parts.types) vr2test::setStaticCreate(type, create);
    universe = new Universe();
  }
  ~BenchWorld() {
    delete universe;
    universe = nullptr;
    for (const auto& [type, create] : m_parts.types) vr2test::setStaticCreate(type, nullptr);
    staticClose();
    if (m_parts.physics) PhysicsEngine::shutdown();
    SobID::Shutdown();
    for (auto service = m_parts.services.rbegin(); service != m_parts.services.rend(); ++service)
      if (service->stop) service->stop();
    m_data.reset();
  }
  BenchWorld(const BenchWorld&) = delete;
  BenchWorld& operator=(const BenchWorld&) = delete;

 private:
  WorldParts m_parts;
  std::optional<BenchData> m_data;
};

}  // namespace vr2bench
