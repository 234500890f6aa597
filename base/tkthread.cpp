/*
 * Wraps the standard mutex, condition variable and thread in objects that report through status
 * values. A started worker enters ThreadProc, which calls the virtual Main and then sets m_done
 * for whoever is in WaitForTermination; the stop flag travels the other way, set by the owner and
 * polled by the loops in Main. An object runs at most one thread in its life, since neither
 * m_started nor the stop flag is cleared again.
 */
#include "base/tkthread.h"

#include <chrono>
#include <system_error>

namespace {

std::atomic<int> s_failNextStarts{0};

// Claims one injected start failure when any is pending.
bool takeInjectedFailure() {
  int pending = s_failNextStarts.load();
  while (pending > 0) {
    // A failed exchange reloads pending, so the loop tests the fresh count and concurrent starts
    // cannot take it below zero.
    if (s_failNextStarts.compare_exchange_weak(pending, pending - 1)) return true;
  }
  return false;
}

}  // namespace

// --- TKCriticalSection ---

TKCriticalSection::TKCriticalSection() : m_region(std::make_unique<std::recursive_mutex>()) {}

TKCriticalSection::~TKCriticalSection() = default;

bool TKCriticalSection::Create() {
  m_region = std::make_unique<std::recursive_mutex>();
  return true;
}

int TKCriticalSection::Enter(TKTIMEOUT timeout) {
  if (timeout == TK_TIMEOUT_FOREVER) {
    m_region->lock();
    return TK_STATUS_OK;
  }
  // Limited waits poll: the program itself always waits without limit, and a plain recursive
  // mutex keeps every entry visible to the thread sanitizer.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
  // The lock is tried before the deadline is checked, so a limit of 0 still makes one attempt.
  while (!m_region->try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return TK_STATUS_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return TK_STATUS_OK;
}

int TKCriticalSection::Leave() {
  m_region->unlock();
  return TK_STATUS_OK;
}

// --- TKSemaphore ---

TKSemaphore::TKSemaphore(int32_t maximum, int32_t initial)
    : m_maximum(maximum < 1 ? 1 : maximum), m_count(initial < 0 ? 0 : initial) {
  if (m_count > m_maximum) m_count = m_maximum;
}

TKSemaphore::~TKSemaphore() = default;

int TKSemaphore::Wait(TKTIMEOUT timeout) {
  std::unique_lock lock(m_mutex);
  auto available = [this] { return m_count > 0; };
  // The predicate is tested under the mutex after each wake-up, so a spurious one, or a count
  // another waiter took first, does not let the caller through.
  if (timeout == TK_TIMEOUT_FOREVER) {
    m_changed.wait(lock, available);
  } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeout < 0 ? 0 : timeout), available)) {
    return TK_STATUS_TIMEOUT;
  }
  --m_count;
  return TK_STATUS_OK;
}

int TKSemaphore::Signal() {
  {
    std::lock_guard lock(m_mutex);
    if (m_count >= m_maximum) return TK_STATUS_FAILED;
    ++m_count;
  }
  m_changed.notify_one();
  return TK_STATUS_OK;
}

// --- TKThread ---

TKThread::TKThread(int /*stackSize*/) {}

TKThread::~TKThread() { StopAndJoin(); }

int TKThread::Run() {
  if (m_started) return TK_STATUS_OK;
  if (takeInjectedFailure()) return TK_STATUS_FAILED;
  try {
    m_task = std::thread(&TKThread::ThreadProc, this);
  } catch (const std::system_error&) {
    return TK_STATUS_FAILED;
  }
  m_started = true;
  return TK_STATUS_OK;
}

void TKThread::CleanTerminate() { m_stopRequested.store(true); }

bool TKThread::Terminated() const { return m_stopRequested.load(); }

void TKThread::WaitFor() { WaitForTermination(TK_TIMEOUT_FOREVER); }

int TKThread::WaitForTermination(TKTIMEOUT timeout) {
  if (!m_started) return TK_STATUS_OK;
  std::unique_lock lock(m_doneMutex);
  auto done = [this] { return m_done; };
  if (timeout == TK_TIMEOUT_FOREVER) {
    m_doneSignal.wait(lock, done);
    return TK_STATUS_OK;
  }
  return m_doneSignal.wait_for(lock, std::chrono::milliseconds(timeout < 0 ? 0 : timeout), done) ? TK_STATUS_OK
                                                                                                 : TK_STATUS_TIMEOUT;
}

int TKThread::Main() { return 0; }

// Derived destructors call this first, because their members and their Main are gone once the base
// destructor runs. The base destructor's own call then finds the thread no longer joinable and
// does nothing more.
void TKThread::StopAndJoin() {
  CleanTerminate();
  if (m_task.joinable()) m_task.join();
}

void TKThread::ThreadProc(TKThread* self) {
  self->Main();
  {
    // Setting the flag under the mutex keeps a waiter from missing the signal between its test and
    // its sleep.
    std::lock_guard lock(self->m_doneMutex);
    self->m_done = true;
  }
  self->m_doneSignal.notify_all();
}

void tkFailNextThreadStarts(int count) { s_failNextStarts.store(count < 0 ? 0 : count); }

// --- TKThreadedTimer ---

TKThreadedTimer::TKThreadedTimer(uint32_t periodMs, uint32_t user, Callback callback)
    : m_period(periodMs), m_user(user), m_callback(callback) {}

TKThreadedTimer::~TKThreadedTimer() { StopAndJoin(); }

int TKThreadedTimer::Main() {
  while (!Terminated()) {
    // The sleep comes first, so a stop requested during it is noticed only after one more
    // callback; destroying the timer can take a full period plus that call.
    std::this_thread::sleep_for(std::chrono::milliseconds(m_period));
    if (m_callback) m_callback(0, 0, m_user, 0, 0);
  }
  return 0;
}

// --- TKFuncThread ---

TKFuncThread::TKFuncThread(Function function) : m_function(function) {}

TKFuncThread::~TKFuncThread() { StopAndJoin(); }

int TKFuncThread::Main() {
  while (!Terminated()) {
    if (m_function) m_function(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}
