/*
 * Keeps a list of listeners and calls them in turn for a published event. Registrations and
 * removals change the list at once while no publication runs; during one they wait in a pending
 * list, which the outermost publication applies before it returns. This state lives in the one bus
 * that Initialize creates and Shutdown deletes.
 */
#include "game/players/gameeventsys.h"

#include <algorithm>
#include <vector>

namespace {
GameEventSys* s_instance = nullptr;
}  // namespace

struct GameEventSys::Data {
  struct Change {
    Listener* listener;
    bool add;
  };
  std::vector<Listener*> listeners;
  // Registrations and removals asked for during a publication, applied in order once it ends.
  std::vector<Change> pending;
  // A depth, not a flag: the end of a nested publication takes it from 2 to 1, so the pending
  // changes stay put while the outer loop still walks the list.
  int publishing = 0;

  void apply(const Change& change) {
    if (change.add) {
      listeners.push_back(change.listener);
      return;
    }
    auto it = std::find(listeners.begin(), listeners.end(), change.listener);
    if (it != listeners.end()) listeners.erase(it);
  }
};

bool GameEventSys::Event::GetString(wchar_t*, uint32_t) const { return false; }

GameEventSys::GameEventSys() : m_data(std::make_unique<Data>()) {}
// Defined here because destroying the unique_ptr needs the complete Data type, which the header
// only declares.
GameEventSys::~GameEventSys() = default;

bool GameEventSys::Initialize() {
  delete s_instance;
  s_instance = new GameEventSys;
  return true;
}

bool GameEventSys::Shutdown() {
  delete s_instance;
  s_instance = nullptr;
  return true;
}

GameEventSys* GameEventSys::Instance() { return s_instance; }

void GameEventSys::RegisterClient(Listener* listener) {
  if (m_data->publishing > 0) {
    m_data->pending.push_back({listener, true});
    return;
  }
  m_data->apply({listener, true});
}

void GameEventSys::UnregisterClient(Listener* listener) {
  if (m_data->publishing > 0) {
    m_data->pending.push_back({listener, false});
    return;
  }
  m_data->apply({listener, false});
}

bool GameEventSys::IsClientRegistered(const Listener* listener) const {
  long count = std::count(m_data->listeners.begin(), m_data->listeners.end(), listener);
  // Replays the waiting changes as apply would. With no registration, a waiting removal and then a
  // waiting add count 0, 0, 1, so the answer is true; without the floor at zero it would end at 0.
  for (const Data::Change& change : m_data->pending) {
    if (change.listener != listener) continue;
    if (change.add) {
      ++count;
    } else if (count > 0) {
      --count;
    }
  }
  return count > 0;
}

void GameEventSys::PublishEvent(const Event& event) {
  Data& data = *m_data;
  ++data.publishing;
  // Indices, not iterators: nothing changes the list while publishing, but a nested
  // publication from a listener walks it too.
  const std::size_t count = data.listeners.size();
  for (std::size_t i = 0; i < count; ++i) data.listeners[i]->OnEvent(event);
  if (--data.publishing == 0 && !data.pending.empty()) {
    std::vector<Data::Change> changes;
    changes.swap(data.pending);
    for (const Data::Change& change : changes) data.apply(change);
  }
}
