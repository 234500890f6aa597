#pragma once
// The game-event bus: simulation objects and the in-game interface publish small event
// records (gameevents.h), and every registered listener hears each one at once, synchronously,
// in the order the listeners registered. Nothing is queued or copied: publishing returns after
// the last listener has returned, and records live on the publisher's stack.
//
// One bus per game (game module row "GameEventSys"). A listener registered or unregistered
// from inside OnEvent takes effect once the outermost publication has ended, so a publication
// always reaches exactly the listeners registered when it began. Main thread only; nothing
// here fails.

#include <cstdint>
#include <memory>

class Player;

class GameEventSys {
 public:
  /// The base of every event record: the player it concerns (may be null) and its type, 1 to 44.
  class Event {
   public:
    Event(int32_t type, const Player* player) : m_player(player), m_type(type) {}
    /// Writes the event's localised description into out (at most capacity characters,
    /// terminated) and returns true; false when the event has none.
    virtual bool GetString(wchar_t* out, uint32_t capacity) const;

    const Player* m_player;
    int32_t m_type;

   protected:
    // Records are plain values on the publisher's stack, never deleted through the base.
    ~Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
  };

  /// What a listener implements beside its other bases.
  class Listener {
   public:
    /// Every published record, whatever its type.
    virtual void OnEvent(const Event& event) = 0;

   protected:
    ~Listener() = default;
  };

  /// Creates the bus with no listeners (replacing one that exists); true.
  static bool Initialize();
  /// Deletes the bus; listeners still registered are not told; true.
  static bool Shutdown();
  /// The bus, or null outside a game.
  static GameEventSys* Instance();

  /// Appends the listener; registering twice makes it hear each event twice.
  void RegisterClient(Listener* listener);
  /// Removes the first registration of the listener; nothing when it has none.
  void UnregisterClient(Listener* listener);
  /// Whether the listener is registered (counting changes waiting for a publication to end).
  bool IsClientRegistered(const Listener* listener) const;
  /// Calls OnEvent of every listener in registration order.
  void PublishEvent(const Event& event);

  GameEventSys();
  ~GameEventSys();
  GameEventSys(const GameEventSys&) = delete;
  GameEventSys& operator=(const GameEventSys&) = delete;

 private:
  struct Data;
  std::unique_ptr<Data> m_data;
};
