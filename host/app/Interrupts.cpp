#include "Interrupts.h"

#include <signal.h>

namespace plughost {

namespace {

std::atomic<bool>* gCancel = nullptr;
std::atomic<bool> gInterrupted{false};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnInterrupt(int) {
  gInterrupted.store(true);
  if (std::atomic<bool>* cancel = gCancel) cancel->store(true);
}

}  // namespace

void HandleInterrupts(std::atomic<bool>* cancel) {
  gCancel = cancel;
  gInterrupted.store(false);
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaddset(&sa.sa_mask, s);
  // The handler goes with its first signal: the next one has the default
  // effect and ends plughost.
  sa.sa_flags = SA_RESETHAND;
  for (int s : kSignals) sigaction(s, &sa, nullptr);
}

void StopHandlingInterrupts() {
  for (int s : kSignals) signal(s, SIG_DFL);
  gCancel = nullptr;
}

bool Interrupted() { return gInterrupted.load(); }

}  // namespace plughost
