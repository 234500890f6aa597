#pragma once
// The distance fog of the game scene: its kind, start, end, density and colour, whether fog
// may be used at all (scripts allow it) and whether it is on now (the scene frame switches it
// around the solid passes), and interpolators that move parameters over time.
//
// A singleton made on first use. Main thread only. Nothing here fails: a kind the back end
// does not know means no fog.

#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "render/rgltypes.h"

struct rndTable;
class LuaConfig;
class LuaLibrary;

/// The kind that means no fog (beside linear 3328, exp 3329 and exp2 3330).
inline constexpr FogType kNoFog = static_cast<FogType>(0xD03);

/// The parameter an interpolator drives.
enum FogInterpParam { FogStart = 0, FogEnd = 1, FogDensity = 2, FogRed = 3, FogGreen = 4, FogBlue = 5 };

class FogManager {
 public:
  /// The instance, made with no fog, start 0, end 1, density 1 and white on first call.
  static FogManager* i();

  void setFogType(FogType type) { m_params.fogType = type; }
  void setFogStart(float start) { m_params.fogStart = start; }
  void setFogEnd(float end) { m_params.fogEnd = end; }
  void setFogDensity(float density) { m_params.fogDensity = density; }
  void setFogColour(const vector4& colour) { m_params.fogColour = colour; }
  /// Whether fog may be switched on at all.
  void setFogCanActivate(bool can) { m_canActivate = can; }
  /// Switching on while fog may not activate does nothing and answers false; otherwise stores
  /// the flag and answers its previous value (so a caller can put it back as it found it).
  bool setFogActive(bool on);
  bool isFogActive() const { return m_active; }
  const FogParam& params() const { return m_params; }

  /// Hands the fog to the back end: on with the parameters when fog is on and has a kind,
  /// otherwise off with a neutral parameter record.
  void applyFog(rndTable* table) const;
  /// The fog colour with the fog amount at distance in its alpha (linear fog); (1, 1, 1, 0)
  /// with fog off; out untouched for the other kinds.
  void evalFog(vector4& out, float distance) const;
  /// Moves parameter p from its value now to target over duration seconds; a duration of 0
  /// or less sets the target at once.
  void addInterpolator(FogInterpParam p, float duration, float target);
  /// Advances every interpolator by dt seconds; one whose time is over leaves the list after
  /// the part of dt that was still inside it.
  void updateFog(float dt);
  /// How many interpolators are running.
  std::size_t interpolatorCount() const { return m_interps.size(); }

 private:
  struct Interp {
    FogInterpParam param;
    float elapsed;
    float duration;
    float rate;
  };
  float& param(FogInterpParam p);

  bool m_active = false;
  bool m_canActivate = false;
  FogParam m_params{kNoFog, 0.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}};
  std::vector<Interp> m_interps;
};

/// Makes the instance if needed; true when it exists.
bool fogManagerStartup();
/// Destroys the instance (making one first when there is none); true.
bool fogManagerShutdown();

/// Binds the fog's script functions into config, kept by library: fogSetActive, fogSetStart,
/// fogSetEnd, fogSetDensity, fogSetColour, fogSetType and fogAddInterpolator.
void fogBindToLua(LuaLibrary& library, LuaConfig& config);
