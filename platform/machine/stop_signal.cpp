/*
 * Turns SIGTERM, SIGHUP and SIGINT into a note that ordinary code polls: the handler stores the
 * signal's number and raises a count, and a request is pending while that count differs from the
 * one last taken.
 */
#include "platform/machine/stop_signal.h"

#include <signal.h>

#include <atomic>
#include <csignal>

namespace pc {
namespace {

// Written by the handler, so plain lock-free atomics rather than a module record.
volatile std::sig_atomic_t g_signal = 0;
std::atomic<int> g_caught{0};
int g_taken = 0;

static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void NoteStopSignal(int sig) {
  g_signal = sig;
  g_caught.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void CatchStopSignals() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // reads and writes go on; the waits look at the note
    for (const int sig : kStopSignals) sigaction(sig, &action, nullptr);
    return true;
  }();
  (void)installed;
}

int StopSignal() { return g_signal; }

bool StopRequested() { return g_caught.load(std::memory_order_relaxed) != g_taken; }

bool TakeStopRequest() {
  const int caught = g_caught.load(std::memory_order_relaxed);
  if (caught == g_taken) return false;
  // Taking the whole count folds several signals into one request: with 3 caught and 1 taken, this
  // returns true once and then false.
  g_taken = caught;
  return true;
}

void EndByStopSignal() {
  const int sig = g_signal;
  if (sig == 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  // A blocked signal would stay pending and raise would return, so it is unblocked first.
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
}

}  // namespace pc
