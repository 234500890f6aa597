#pragma once
// The visuals of space objects: the render-side companion each drawn object owns. A
// render-model visual plays the model's effect animations on the object (its render-model
// instance and event sink), fades the mesh in and out with the fog of war and after death,
// blinks it in the sensors view and tints it additively for selection and mouse-over. Ships add
// the hyperspace window effect; weapon fire only hides shots of attackers the local player
// does not see.
//
// The object factory makes them (visualsFillUpCalls); the per-frame update is SimVis (simvis.h).
// Visuals run on render time and never write simulation state; cosmetic choices use the C
// library's rand. Effects and sounds go through the view's up-calls (upcalls.h), idle until an
// effect manager and a sound system fill them. Render-model and weapon-fire visuals keep the
// effects attached to their object (an EffectContainerBase the effects system makes; none while
// it is not installed). A ship's visual keeps the ship's sound emitters (its EmitterContainer,
// which the ship reaches through the ships' up-call the visuals fill). Render-model visuals own
// the object's battle scars (a BattleScarOwner the ship effects make; none while they are not
// installed), which are their only saved part. Main thread only.

#include <cstdint>
#include <memory>

#include "core/fixedalloc.h"
#include "core/math/interp.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/view/rendermodel/rendermodelinstance.h"
#include "game/view/upcalls.h"
#include "game/view/visuals/battlescarowner.h"
#include "game/view/visuals/effectcontainer.h"
#include "game/world/sob/sobvis.h"

class Camera;
class EmitterContainer;
class MeshInstance;
class Sob;
struct ShipsUpCalls;
struct SquadronsUpCalls;

// The interface's mouse-over pulse: the alpha floor and the frequency of a pulsing tint (tunables
// the command interface registers in the object-script state).
extern float muiTwkMouseOverPulseAlphaOffset;
extern float muiTwkMouseOverPulseFreqMult;

/// The object's render transform: its interpolated orientation with its interpolated position
/// as the translation row.
void RenderModelGetSobTransform(const Sob& sob, matrix4& out);

/// Switches the "additive" pass of every block in all three shader lists of the instance and,
/// switching on, writes colour into each block's "$addColour"; the current list is kept.
void activateAdditiveColour(MeshInstance* instance, bool on, const vector4& colour);

class RenderModelVis : public SobVis {
 public:
  enum AdditiveColourMode { Steady = 0, Pulsing = 1 };

  /// A new object's visual: its visibility record is the object's own.
  explicit RenderModelVis(const Sob* sob);
  /// A restored object's: postRestore takes the record.
  RenderModelVis(const Sob* sob, SaveGameData* data);
  ~RenderModelVis() override;

  void init() override;
  void setHierarchy(const HierarchyDynamic* hierarchy);
  /// Per frame: the render-model instance, the death fade, the fog fade and the tint.
  void update(const Camera& camera, float t, float dt, int player) override;
  /// Places the attached effects on the object as it is drawn now, advancing nothing.
  void placeEffects(const Camera& camera);
  bool hasEffectEvent(const char* name) const;
  void startEffectEvent(const char* name, float t) override;
  void stopEffectEvent(const char* name) override;
  virtual void setEffectVariable(const char* name, float value, float t);
  /// Sets "Damage" from the health, lets the battle scars heal after a repair and starts the
  /// death fade at zero health.
  void onHealthChange(float delta) override;
  /// Only the battle scars are saved (nothing without them).
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  void postRestore() override;

  int getMarkerID(const char* name) const;
  /// The world position of a marker; false for a negative id (beyond the markers and joints:
  /// the object's own position).
  bool getMarkerPosition(int id, vector3& out) const;

  /// 1 with fog-of-war visuals off; else fog fade × death fade (× the sensors blink of a
  /// selected object that may blink) × base alpha.
  float getAlpha() const;
  void setBaseAlpha(float alpha) { m_baseAlpha = alpha; }
  float getBaseAlpha() const { return m_baseAlpha; }
  bool hasAdditiveColour() const { return m_additiveActive; }
  /// Arms the tint for frames updates; the same colour while active is not sent again.
  void setAdditiveColour(const vector4& colour, AdditiveColourMode mode, unsigned long frames);
  void updateAlpha(float dt, int player);

  RenderModelInstance& getRenderModelInstance() { return m_instance; }
  const RenderModelInstance& getRenderModelInstance() const { return m_instance; }
  const Sob* getSob() const { return m_sob; }
  /// Shows the mesh at full alpha at once the next time the object becomes seen.
  void setSkipFadeIn(bool on) { m_skipFadeIn = on; }
  /// The sound emitters the object keeps (ships only); null for other objects.
  EmitterContainer* getEmitterContainer() const { return m_emitters.get(); }
  /// The effects attached to the object; null while no effects system makes containers.
  EffectContainerBase* getEffectContainer() const { return m_effects.get(); }
  /// The object's battle scars; null while no scar system makes them.
  BattleScarOwner* getRenderModelScars() const { return m_scars.get(); }

 protected:
  /// The object's visibility level for player (2 when it keeps no record).
  int levelFor(int player) const;

  const Sob* m_sob;
  std::unique_ptr<EmitterContainer> m_emitters;

 private:
  RenderModelInstance m_instance;
  std::unique_ptr<EffectContainerBase> m_effects;
  std::unique_ptr<BattleScarOwner> m_scars;
  int m_lastLevel = 0;
  const class Visibility* m_visibility = nullptr;
  float m_baseAlpha = 1.0f;
  LinearInterp m_fogFade{0.0f, 0.0f, 1.0f};
  LinearInterp m_deathFade{0.0f, 0.0f, 1.0f};
  bool m_dying = false;
  float m_timeSinceDeath = 0.0f;
  float m_fadeStart = 0.0f;
  bool m_skipFadeIn = false;
  AdditiveColourMode m_additiveMode = Steady;
  bool m_additiveActive = false;
  vector4 m_additiveColour{0.0f, 0.0f, 0.0f, 0.0f};
  unsigned long m_additiveFrames = 0;
  float m_pulseTime = 0.0f;
};

class ShipVis : public RenderModelVis {
 public:
  explicit ShipVis(const Sob* sob);
  ShipVis(const Sob* sob, SaveGameData* data);
  ~ShipVis() override;

  /// Starts the hyperspace window (type null: "hyperspace_gate"; sound null or empty: none);
  /// whether the effect was created.
  bool startHyperspaceFX(const vector3& position, const matrix3& orientation, float scale, float height, float length,
                         const char* type, const char* sound);
  void stopHyperspaceFX();
  /// True also for a window that was never created.
  bool isHyperspaceFXDead() const;
  void setHyperspaceFXVisible(bool visible);
  void setHyperspaceFXTransform(const matrix4& m);
  void getHyperspaceFXTransform(matrix4& out) const;
  void getHyperspaceFXOffset(vector3& out) const;
  void setHyperspaceFXSize(float scale, float height, float length);
  /// The render-model update, then the window's sound follows and the window shows while seen.
  void update(const Camera& camera, float t, float dt, int player) override;

 private:
  struct Hyperspace {
    EffectHandle effect = kInvalidEffect;
    long sound = -1;
    vector3 soundPosition;
  };
  std::unique_ptr<Hyperspace> m_hyperspace;
};

class WeaponFireVis : public SobVis {
 public:
  /// Hides shots whose owner the local player does not see.
  class ECVisUpdate final : public EffectContainerVisUpdate {
   public:
    /// False for none; true for anything but weapon fire; for weapon fire whether the owner is
    /// seen (an owner gone keeps the last answer).
    bool IsVisible(const Sob* sob) override;

   private:
    bool m_last = true;
  };

  /// The shot's attached effects show only while its owner is seen.
  explicit WeaponFireVis(const Sob* sob);
  ~WeaponFireVis() override;
  void init() override {}
  void onHealthChange(float delta) override;
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  void postRestore() override { init(); }
  /// Whether the shot is drawn this frame; its attached effects follow it.
  void update(const Camera& camera, float t, float dt, int player) override;
  /// Whether the shot is drawn now, its attached effects placed on it; advances nothing.
  void placeEffects(const Camera& camera);
  bool isVisible() const { return m_visible; }
  EffectContainerBase* getEffectContainer() const { return m_effects.get(); }

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

 private:
  const Sob* m_sob;
  ECVisUpdate m_visUpdate;
  bool m_visible = true;
  std::unique_ptr<EffectContainerBase> m_effects;
};

/// The object factory's makers of the visuals by kind (ships, weapon fire, the other drawn
/// kinds), for the new (data null) and the restored form.
void visualsFillUpCalls(SquadronsUpCalls& squadrons);
/// Installs the visuals' answers to the ships' sounds: a ship visual's emitter container and
/// the model's markers.
void visualsFillShipSounds(ShipsUpCalls& ships);
/// Whether the object's visual is a ship's whose hyperspace window has not finished.
bool visualsIsVisHyperspacing(const Sob* sob);
/// The effects attached to the object through its visual; null without a visual or container.
EffectContainerBase* visualsEffectContainer(const Sob* sob);
/// The visual's alpha of a mesh-carrying object (1 without a render-model visual).
float visualsMeshAlpha(const Sob* sob);
