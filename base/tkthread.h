#pragma once
// Worker threads and the locks they meet the main thread with.
//
// A worker is stopped cooperatively: its owner calls CleanTerminate, whose request the
// thread's loop polls between passes, then WaitForTermination, then destroys the object.
// Failures are status values (TK_STATUS_*); nothing here reports or throws.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

/// A wait limit in milliseconds.
using TKTIMEOUT = int32_t;
/// The wait limit that means "without limit"; every wait of the program passes it.
inline constexpr TKTIMEOUT TK_TIMEOUT_FOREVER = 0x7FFFFFFF;

/// Status of a lock, semaphore or thread operation.
inline constexpr int TK_STATUS_OK = 0;
/// The wait limit passed before the lock, count or thread was there.
inline constexpr int TK_STATUS_TIMEOUT = -1;
/// The operation was refused (a semaphore at its maximum, a thread the system would not start).
inline constexpr int TK_STATUS_FAILED = -2;

/// A recursive lock: the holding thread may enter again; each Enter needs one Leave.
class TKCriticalSection {
 public:
  TKCriticalSection();
  ~TKCriticalSection();
  TKCriticalSection(const TKCriticalSection&) = delete;
  TKCriticalSection& operator=(const TKCriticalSection&) = delete;

  /// Replaces the lock by a new one; nobody may hold or wait for it. Returns true.
  bool Create();
  /// Enters, waiting at most timeout ms; TK_STATUS_OK or TK_STATUS_TIMEOUT.
  int Enter(TKTIMEOUT timeout);
  /// Leaves one level of holding; the caller must hold the lock. Returns TK_STATUS_OK.
  int Leave();

 private:
  std::unique_ptr<std::recursive_mutex> m_region;
};

/// A counting semaphore bounded by a maximum count.
class TKSemaphore {
 public:
  /// A semaphore holding initial counts (at most maximum, which is at least 1).
  TKSemaphore(int32_t maximum, int32_t initial);
  virtual ~TKSemaphore();
  TKSemaphore(const TKSemaphore&) = delete;
  TKSemaphore& operator=(const TKSemaphore&) = delete;

  /// Takes one count, waiting at most timeout ms; TK_STATUS_OK or TK_STATUS_TIMEOUT.
  int Wait(TKTIMEOUT timeout);
  /// Gives one count back; TK_STATUS_FAILED (nothing changes) when the count is at its maximum.
  int Signal();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int32_t m_maximum;
  int32_t m_count;
};

/// Base of every worker thread. Derived classes put the thread body in Main. A derived class
/// whose Main reads its own members calls StopAndJoin in its destructor.
class TKThread {
 public:
  /// A thread not yet started. The stack size is a hint this platform does not use (0: default).
  explicit TKThread(int stackSize = 0);
  /// Requests a stop and waits for Main to return when the thread was started.
  virtual ~TKThread();
  TKThread(const TKThread&) = delete;
  TKThread& operator=(const TKThread&) = delete;

  /// Starts Main on a new thread; a second call does nothing. TK_STATUS_OK, or
  /// TK_STATUS_FAILED when the system refused a thread (the object then counts as never started).
  int Run();
  /// Requests the thread's loop to end.
  void CleanTerminate();
  /// Whether a stop was requested.
  bool Terminated() const;
  /// Waits without limit until Main has returned; returns at once when never started.
  void WaitFor();
  /// Waits at most timeout ms until Main has returned; TK_STATUS_OK when it has (or the thread
  /// was never started), TK_STATUS_TIMEOUT otherwise.
  int WaitForTermination(TKTIMEOUT timeout);

 protected:
  /// The thread body; the base returns 0.
  virtual int Main();
  /// Requests a stop and joins the thread; safe to call more than once and when never started.
  void StopAndJoin();

 private:
  static void ThreadProc(TKThread* self);

  std::atomic<bool> m_stopRequested{false};
  bool m_started = false;
  std::thread m_task;
  std::mutex m_doneMutex;
  std::condition_variable m_doneSignal;
  bool m_done = false;
};

/// Test hook: the next count calls of TKThread::Run fail as if the system refused a thread.
void tkFailNextThreadStarts(int count);

/// A thread that calls a callback once per period until stopped.
class TKThreadedTimer : public TKThread {
 public:
  /// Callback arguments: timer id (0), message (0), the user value, two reserved (0).
  using Callback = void (*)(uint32_t id, uint32_t message, uint32_t user, uint32_t reserved1, uint32_t reserved2);

  /// A timer (not started) that sleeps periodMs milliseconds before each call of callback.
  TKThreadedTimer(uint32_t periodMs, uint32_t user, Callback callback);
  ~TKThreadedTimer() override;

 protected:
  int Main() override;

 private:
  uint32_t m_period;
  uint32_t m_user;
  Callback m_callback;
};

/// A thread that calls a function with a null argument, then sleeps 10 ms, until stopped.
class TKFuncThread : public TKThread {
 public:
  using Function = void (*)(void* argument);

  /// A thread (not started) that will run function.
  explicit TKFuncThread(Function function);
  ~TKFuncThread() override;

 protected:
  int Main() override;

 private:
  Function m_function;
};
