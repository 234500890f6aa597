#pragma once
// Order feedback: where the local player's squadrons have been told to go, drawn in the 3-D view
// as a line from each formation to its destination with a pulse running along it and a circle
// at the destination. Squadrons just ordered show it at full strength for a while and then fade;
// the tactical overlay's settings can keep it on for all own squadrons, the selected ones or
// those under the mouse. The look of every command kind comes from "data:UI\OrderFeedback.lua".
//
// One instance (OrderFeedbackManager::i), built and destroyed by the game module row
// "OrderFeedBackManager". The command interface registers each order's ships and draws the
// feedback once per frame; the profile sets the fade value through the named calls
// "OrderFeedbackManager::SetFade", "MinFade" and "MaxFade". Main thread, render clock; nothing
// is saved. A missing file or key keeps the defaults; nothing here is fatal.

#include <array>
#include <cstdint>
#include <list>
#include <memory>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/squadrons/squadronlist.h"

class Camera;
class OrderFeedbackInfo;
class Selection;
class Squadron;

/// The look of the feedback of one command kind.
struct OrderFeedbackValue {
  bool showFeedback = true;
  /// The pulse's length as a fraction of the line's.
  float pulseSize = 0.0f;
  /// Passes per second.
  float pulseHertz = 0.0f;
  vector4 pulseColour{0.0f, 0.0f, 0.0f, 0.0f};
  /// At the destination end and on the circle.
  vector4 headColour{0.0f, 0.0f, 0.0f, 0.0f};
  /// At the squadron's end.
  vector4 tailColour{0.0f, 0.0f, 0.0f, 0.0f};
};

inline constexpr int32_t kOrderFeedbackValues = 22;

class OrderFeedbackManager {
 public:
  static constexpr const char* kFile = "data:UI\\OrderFeedback.lua";

  /// Reads file (a missing file keeps every default).
  explicit OrderFeedbackManager(const char* file = kFile);
  ~OrderFeedbackManager();
  OrderFeedbackManager(const OrderFeedbackManager&) = delete;
  OrderFeedbackManager& operator=(const OrderFeedbackManager&) = delete;

  /// The game module row's entries: build the instance from kFile, and destroy it; both true.
  static bool Initialize();
  static bool Finalize();
  /// The instance, or null outside a game.
  static OrderFeedbackManager* i();

  /// The ships of an order: their squadrons leave every older entry and stand in a new one
  /// stamped with the task system's total time.
  void registerRecentlyOrderedShips(const Selection& ships);
  /// The same at the time now (seconds).
  void registerRecentlyOrderedShips(const Selection& ships, float now);
  /// Draws the feedback for this frame; now is the task system's total time (seconds).
  void render(const Camera* camera, float now);

  /// Clamped to at most 100.
  void setFadeValue(uint32_t value) { m_fadeValue = value > 100u ? 100u : value; }
  uint32_t getFadeValue() const { return m_fadeValue; }
  static uint32_t getMinFadeValue() { return 0; }
  static uint32_t getMaxFadeValue() { return 100; }
  /// The full-strength time of the fade value, seconds.
  float fullTime() const;
  float fadeTime() const { return m_fadeTime; }
  float pingLifetime() const { return m_pingLifetime; }

  /// The recent entries, oldest first.
  struct Entry {
    SquadronList squadrons;
    float time = 0.0f;
  };
  const std::list<Entry>& entries() const { return m_entries; }

  /// One squadron's feedback at intensity and ping (growth 0 to 1).
  void displayCommand(const Camera* camera, const OrderFeedbackInfo& info, float intensity, float ping, float now);
  /// One line from → to with its pulse, and the destination circle.
  void drawFeedback(Squadron* squadron, const vector3& from, const vector3& to, const matrix4& orientation,
                    const Camera* camera, float intensity, float ping, float now, const OrderFeedbackInfo& info,
                    bool connect);

 private:
  std::list<Entry> m_entries;
  uint32_t m_fadeValue = 10;
  float m_fadeTime = 3.0f;
  float m_pingLifetime = 0.4f;
};

/// The look of a command kind (0 to 21; any other: null).
const OrderFeedbackValue* orderFeedbackValueGet(int32_t kind);
/// Stores the persistent-render flag and answers its previous value; the drawing does not
/// read it.
bool orderFeedbackSetPersistantRender(bool on);

/// Tunables read from the file; the ping scale and the full time are kept but not used.
extern float twkOrderFeedbackPingScale;
extern float twkOrderFeedbackFullTime;
extern float twkOrderFeedbackFadeTime;
extern float twkOrderFeedbackPingLifetime;
