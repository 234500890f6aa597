/*
 * Keeps a process-wide table from library names to device factories and supplies a thread that
 * calls a callback at a fixed frequency. Registration and lookup share the table without a lock,
 * so registration has to finish before another thread looks a name up.
 */
#include "sound/sedevice.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/tkthread.h"

namespace {

// The function-local static is built on first use, so a registration made during static
// initialisation finds a live table.
std::vector<std::pair<std::string, seDeviceFactory>>& libraries() {
  static std::vector<std::pair<std::string, seDeviceFactory>> table;
  return table;
}

// Calls its callback at a fixed frequency until deleted (the destructor joins).
class FrequencyTimer final : public TKThread {
 public:
  FrequencyTimer(seDevice::TimerCallback callback, unsigned long frequency, unsigned long user)
      : m_callback(callback), m_period(std::chrono::microseconds(1000000 / std::max(frequency, 1UL))), m_user(user) {}
  // The join happens here because Main reads this class's members, which are gone once this
  // destructor ends.
  ~FrequencyTimer() override { StopAndJoin(); }

 protected:
  int Main() override {
    while (!Terminated()) {
      // Sleeping first puts the first callback a full period after the start.
      std::this_thread::sleep_for(m_period);
      if (Terminated()) break;
      m_callback(m_user);
    }
    return 0;
  }

 private:
  seDevice::TimerCallback m_callback;
  std::chrono::microseconds m_period;
  unsigned long m_user;
};

}  // namespace

seDeviceFactory seDeviceLibrary(const char* library) {
  if (library == nullptr) return nullptr;
  for (const auto& entry : libraries())
    if (entry.first == library) return entry.second;
  return nullptr;
}

void seSetDeviceLibrary(const char* library, seDeviceFactory factory) {
  if (library == nullptr) return;
  auto& table = libraries();
  for (auto entry = table.begin(); entry != table.end(); ++entry) {
    if (entry->first != library) continue;
    if (factory == nullptr)
      table.erase(entry);
    else
      entry->second = factory;
    // The erase above invalidates entry, so the loop must not go on.
    return;
  }
  if (factory != nullptr) table.emplace_back(library, factory);
}

TKThread* seStartTimerThread(seDevice::TimerCallback callback, unsigned long frequency, unsigned long user) {
  if (callback == nullptr) return nullptr;
  auto* timer = new FrequencyTimer(callback, frequency, user);
  if (timer->Run() != TK_STATUS_OK) {
    delete timer;
    return nullptr;
  }
  return timer;
}
