#pragma once
// SoundEventHandler: the fleet's battle chatter. It listens to the game-event bus, maps every
// event of the local player to one of the 81 chatter events (getChatterEvent), lets it through
// a random gate and three filters (distance from the camera, repetition at the same place and
// in time), and then queues the event's fleet speech line through the sound manager's speech
// queue, or calls the speech logic scripts' function for it. The scripts
// ("data:soundscripts\speechlogic\*.lua", run in a Lua state of the handler's own with only
// the string library) define the probability classes, the chatter events and their wording,
// and may call back into the handler's play functions.
//
// One handler per game, made by the game module row "GameSoundEventHandler" (initialise) and
// deleted with the game (shutDown). Main thread only, inside the bus's publication. A script
// that fails, or a chatter event without "id", leaves chatter off for that game with a message
// naming the file; the game goes on. Nothing here feeds the simulation: its random numbers come
// from the sound's own stream.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "game/players/gameeventsys.h"

class LuaConfig;
class Selection;
class Sob;
class Squadron;

class SoundEventHandler final : public GameEventSys::Listener {
 public:
  /// The number of chatter events.
  static constexpr int kChatterEvents = 81;
  /// A class's weight that always passes the gate, and the modifier that stands for 1.
  static constexpr uint32_t kAlways = 32768;
  static constexpr uint32_t kModifierOne = 256;

  /// What the handler asks of the interface around it; the base answers as a game without
  /// hot-key groups, strike groups, events list or interface sounds, and takes the camera's
  /// eye from the game's camera command.
  class Surroundings {
   public:
    virtual ~Surroundings() = default;
    /// The camera's eye; false outside the game view.
    virtual bool cameraEye(vector3& eye) const;
    /// The members of hot-key group (1 to 20), or null when there is none.
    virtual const Selection* hotKeyGroup(int group) const;
    /// Whether the object can build and accept docking now.
    virtual bool isBuilderAcceptingDocks(Sob& object) const;
    virtual bool inStrikeGroup(const Squadron& squadron) const;
    /// The centre squadron's visible position of a strike group; false when it has none.
    virtual bool strikeGroupCentre(const void* strikeGroup, vector3& position) const;
    /// Lists a speech line in the events screen, with its place when valid.
    virtual void showEventPos(const char* text, bool valid, const vector3& position);
    virtual void playInterfaceSound(const char* name);
    /// Whether the game is a campaign's.
    virtual bool inCampaign() const;
  };

  /// One probability class.
  struct probabilityInfo {
    uint32_t randomWeight = 0;
    float maxDistance = 0.0f;
    float expDistance = 1.0f;
    float minWaveLength = 0.0f;
    float expWaveLength = 1.0f;
    float minRepeatProximity = 0.0f;
    float expRepeatProximity = 1.0f;
  };

  /// One chatter event as the scripts define it.
  class ChatterEvent {
   public:
    enum functionType : int { FT_Speech = 0, FT_S0 = 1, FT_N0, FT_S0S1, FT_S0N0, FT_S0S1N0, FT_S0N0N1 };

    const std::string& getAction() const { return action; }
    const std::string& getActor() const { return actor; }
    bool hasSpoken() const { return spoken; }
    /// Remembers when and where the event last passed its filters.
    void update(const float& time, const vector3* position);

    std::string name;
    std::string action;
    std::string actor;
    int probability = 0;
    functionType type = FT_Speech;
    float lastTime = 0.0f;
    vector3 lastPosition;
    int followedBy = -1;
    std::vector<float> numbers = std::vector<float>(2, 0.0f);
    std::vector<std::string> strings = std::vector<std::string>(2);
    bool spoken = false;
  };

  /// Creates the handler and makes it the instance; true.
  static bool initialise();
  /// Deletes the instance; true.
  static bool shutDown();
  static SoundEventHandler* i() { return s_instance; }
  /// Hands the handler its surroundings (null: the base's answers); not owned.
  static void setSurroundings(Surroundings* surroundings);

  /// The profile's and the scripts' chatter frequency: 256 stands for the events' own.
  static void setGlobalFrequencyModifier(uint32_t modifier) { m_chtGlobalFrequencyModifier = modifier; }
  static uint32_t globalFrequencyModifier() { return m_chtGlobalFrequencyModifier; }
  static float globalFrequencyMin() { return m_chtGlobalFrequencyMin; }
  static float globalFrequencyMax() { return m_chtGlobalFrequencyMax; }

  void OnEvent(const GameEventSys::Event& event) override;

  // ---- the steps of OnEvent, for the handler's tests -------------------------------------------
  /// The chatter event of a game event, or -1; fills the event's arguments and position.
  int getChatterEvent(const GameEventSys::Event& event, vector3& position);
  /// Whether a draw passes the gate of a class weight.
  bool passGate(uint32_t weight);
  bool passFilterDistance(ChatterEvent* event, const vector3& position);
  bool passFilterRepeatProximity(ChatterEvent* event, const vector3& position);
  bool passFilterWavelength(ChatterEvent* event);
  void queueEvent(int number);
  /// The fleet line of file through the actor's variants 1 to count from a random one.
  long internalPlaySpeechActor(const char* file, const char* actor, int count, float gap, long link);

  /// Whether the scripts loaded; false leaves chatter off for the game.
  bool enabled() const { return m_enabled; }
  ChatterEvent* chatterEvent(int number) const;
  const std::vector<probabilityInfo>& probabilities() const { return m_probabilities; }
  LuaConfig& lua() { return *m_lua; }
  bool positionValid() const { return m_positionValid; }
  const vector3& eventPosition() const { return m_eventPosition; }
  void setEventPosition(bool valid, const vector3& position) {
    m_positionValid = valid;
    m_eventPosition = position;
  }
  bool speechReleased() const { return m_speechReleased; }
  /// Replaces the sound stream for the tests.
  void setRandom(std::function<uint32_t()> random) { m_random = std::move(random); }

  SoundEventHandler();
  ~SoundEventHandler();
  SoundEventHandler(const SoundEventHandler&) = delete;
  SoundEventHandler& operator=(const SoundEventHandler&) = delete;

 private:
  struct Bindings;

  uint32_t rand();
  // Whether a draw passes with probability r.
  bool passChance(double r);
  // Reads the scripts' tables; false with the message traced when they are unusable.
  bool loadChatter(const char* file);
  // Calls the Lua function name with the event's arguments of the pattern type.
  void callScript(const std::string& name, const ChatterEvent& event);
  // Queues a fleet line (no callback, timeout by the configuration); its key or -1.
  long queueLine(const char* file, float gap, long link, const char* actor);
  Surroundings& surroundings() const;

  bool m_positionValid = false;
  vector3 m_eventPosition;
  std::unique_ptr<LuaConfig> m_lua;
  std::vector<probabilityInfo> m_probabilities;
  std::vector<std::unique_ptr<ChatterEvent>> m_events;
  std::set<uint32_t> m_announced;
  bool m_speechReleased = false;
  bool m_enabled = false;
  std::function<uint32_t()> m_random;
  std::unique_ptr<Bindings> m_bindings;

  friend struct ChatterScriptCalls;
  friend class ChatterMapping;

  static SoundEventHandler* s_instance;
  static uint32_t m_chtGlobalFrequencyModifier;
  static float m_chtGlobalFrequencyMin;
  static float m_chtGlobalFrequencyMax;
};
