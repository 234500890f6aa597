#include "simresources.h"

#include <cmath>
#include <cstdio>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/ships/resource.h"

namespace {

// Fractional parts of multiples of these spread points evenly over the unit square (the
// two-dimensional golden ratio's sequence).
constexpr double kStepU = 0.7548776662466927;
constexpr double kStepV = 0.5698402909980532;
constexpr double kTwoPi = 6.283185307179586;

// Point i of count, spread through a ball of radius spread: the radius grows with the cube
// root of i's share, so the points fill the ball evenly; the direction comes from i alone.
vector3 placeInBall(int i, int count, const float* centre, float spread) {
  const double share = (i + 0.5) / count;
  const double u = std::fmod((i + 0.5) * kStepU, 1.0);
  const double v = std::fmod((i + 0.5) * kStepV, 1.0);
  const double z = 1.0 - 2.0 * u;
  const double ring = std::sqrt(1.0 - z * z);
  const double r = spread * std::cbrt(share);
  return {static_cast<float>(centre[0] + r * ring * std::cos(kTwoPi * v)),
          static_cast<float>(centre[1] + r * ring * std::sin(kTwoPi * v)), static_cast<float>(centre[2] + r * z)};
}

}  // namespace

bool PlaceResources(const std::vector<ScenarioResource>& resources) {
  for (size_t e = 0; e < resources.size(); ++e) {
    const ScenarioResource& entry = resources[e];
    for (int i = 0; i < entry.count; ++i) {
      const vector3 at = placeInBall(i, entry.count, entry.position, entry.spread);
      if (SpawnAsteroidRandomRotationSpeed(entry.type.c_str(), at, vector3(0.0f, 0.0f, 0.0f), matrix3(), 100, false) ==
          nullptr) {
        std::fprintf(stderr, "simrun: Resources.%zu: no asteroid of \"%s\"\n", e + 1, entry.type.c_str());
        return false;
      }
    }
  }
  return true;
}
