// One frame of effects, FXManager::Update plus Display on the recording fake of the rendering
// table, with ring particles spread round the camera (half of them behind it), against the same
// particles kept in a std::vector<std::unique_ptr<Particle>> and updated and drawn every frame,
// each with its own shader application: no budget for what is out of view, no culling, no
// batching. And the effects' MakeAlignZAxis (approximate reciprocal root) against the same frame
// built with std::sqrt.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fx/fxgl.h"
#include "fx/fxmanager.h"
#include "fx/fxmath.h"
#include "game/view/frustum.h"
#include "render/rndtable.h"
#include "support/looking_camera.h"
#include "support/render/rndrecorder.h"
#include "support/fx_shaded_type.h"

namespace {

constexpr float kFrame = 1.0f / 30.0f;

// What a ring particle does each update and draw: turn round its centre, face along its
// motion, and draw one quad.
struct RingMotion {
  vector3 centre;
  float radius = 0.0f;
  float angle = 0.0f;
  matrix4 transform;

  void Step(float dt) {
    angle += dt;
    const vector3 along(-std::sin(angle), 0.0f, std::cos(angle));
    fxmath::MakeAlignZAxis(transform, along, centre + vector3(std::cos(angle), 0.0f, std::sin(angle)) * radius);
  }
  void Draw(float fade) const {
    FatVertex quad[4];
    for (int i = 0; i < 4; ++i) {
      quad[i].position[0] = transform.m[12] + static_cast<float>(i & 1);
      quad[i].position[1] = transform.m[13] + static_cast<float>(i >> 1);
      quad[i].position[2] = transform.m[14];
      quad[i].colour[3] = fade;
    }
    FXGL::m_gl->renderPrimitive(quadList, 4, quad, 0x1 | 0x4);
  }
};

class RingObject final : public FXManager::Object {
 public:
  RingObject(const FXManager::Type* type, FXManager::Handle own, FXManager::Handle parent, int argument)
      : FXManager::Object(type, own, parent, argument) {
    SetCullingRadius(2.0f);
  }
  bool Update(float dt) override {
    motion.Step(dt);
    SetTransform(motion.transform);
    return false;
  }
  void Display(float fade) override { motion.Draw(fade); }
  RingMotion motion;
};

// Particle i's ring: centres on a circle of 400 round the origin, so half lie behind a camera
// at the origin looking down −z.
RingMotion Placed(int i, int count) {
  RingMotion motion;
  const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
  motion.centre = vector3(400.0f * std::cos(a), 0.0f, 400.0f * std::sin(a));
  motion.radius = 5.0f;
  motion.angle = a;
  motion.Step(0.0f);
  return motion;
}

struct Scene {
  Scene() : recorder(gl) {
    camera.createFrustum(frustum);
    recorder.calls.reserve(1 << 16);
  }
  RndRecorder recorder;
  vr2test::LookingCamera camera{vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, -1.0f)};
  Frustum frustum;
};

void BM_FXFrameManager(benchmark::State& state) {
  Scene scene;
  FXManager::Initialize();
  FXManager* fx = FXManager::Instance();
  fx->TypeAdd(std::make_unique<fxtest::ShadedType<RingObject>>("ring", FXManager::STYLE_RING, FXManager::Type::BLEND_ADDITIVE));
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    const FXManager::Handle handle = fx->ObjectCreate("ring", nullptr, 0);
    static_cast<RingObject*>(fx->ObjectForTests(handle))->motion = Placed(i, count);
  }
  for (auto _ : state) {
    fx->Update(0, kFrame);
    fx->Display(0, scene.frustum, &scene.camera);
    scene.recorder.calls.clear();
  }
  FXManager::Stats stats;
  fx->StatsGet(stats);
  state.counters["drawn"] = stats.renderCount;
  state.counters["applies"] = stats.shaderApply;
  FXManager::Shutdown();
}
BENCHMARK(BM_FXFrameManager)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

struct Particle {
  RingMotion motion;
};

void BM_FXFrameNaive(benchmark::State& state) {
  Scene scene;
  FXGL::m_gl = &gl;
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Particle>> particles;
  for (int i = 0; i < count; ++i) particles.push_back(std::make_unique<Particle>(Particle{Placed(i, count)}));
  FXShader shader;
  for (auto _ : state) {
    for (auto& particle : particles) particle->motion.Step(kFrame);
    for (auto& particle : particles) {
      shader.apply(nullptr);
      particle->motion.Draw(1.0f);
    }
    scene.recorder.calls.clear();
  }
}
BENCHMARK(BM_FXFrameNaive)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Directions spread over the sphere, a few near the world z axis.
std::vector<vector3> Directions() {
  std::vector<vector3> directions;
  for (int i = 0; i < 1024; ++i) {
    const float a = 0.37f * static_cast<float>(i), b = 0.11f * static_cast<float>(i);
    directions.emplace_back(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b) * 3.0f);
  }
  return directions;
}

void BM_FXAlignZApprox(benchmark::State& state) {
  const std::vector<vector3> directions = Directions();
  matrix4 m;
  for (auto _ : state) {
    for (const vector3& d : directions) {
      fxmath::MakeAlignZAxis(m, d, d);
      benchmark::DoNotOptimize(m);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(directions.size()));
}
BENCHMARK(BM_FXAlignZApprox);

vector3 ExactNormalised(const vector3& v) { return v * (1.0f / std::sqrt(v.lengthSquared())); }

// The same frame with exact roots.
void AlignZExact(matrix4& m, const vector3& direction, const vector3& position) {
  const vector3 z = direction == vector3() ? vector3(0.0f, 0.0f, 1.0f) : ExactNormalised(direction);
  const bool nearZ = std::fabs(z.z) > 0.9f;
  const vector3 first = ExactNormalised(nearZ ? cross(z, vector3(1.0f, 0.0f, 0.0f)) : cross(vector3(0.0f, 0.0f, 1.0f), z));
  const vector3 second = ExactNormalised(nearZ ? cross(first, z) : cross(z, first));
  m = matrix4::ident;
  m.PutVector3InRow(0, nearZ ? second : first);
  m.PutVector3InRow(1, nearZ ? first : second);
  m.PutVector3InRow(2, z);
  m.PutVector3InRow(3, position);
}

void BM_FXAlignZSqrt(benchmark::State& state) {
  const std::vector<vector3> directions = Directions();
  matrix4 m;
  for (auto _ : state) {
    for (const vector3& d : directions) {
      AlignZExact(m, d, d);
      benchmark::DoNotOptimize(m);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(directions.size()));
}
BENCHMARK(BM_FXAlignZSqrt);

}  // namespace
