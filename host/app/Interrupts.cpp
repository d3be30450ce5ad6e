#include "Interrupts.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "HostFailure.h"

namespace plughost {

namespace {

std::atomic<bool>* gCancel = nullptr;
std::atomic<bool> gInterrupted{false};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The pipe whose read end InterruptWakeFd gives; made once per process.
int gWake[2] = {-1, -1};

void OnInterrupt(int) {
  const int saved = errno;
  gInterrupted.store(true);
  if (std::atomic<bool>* cancel = gCancel) cancel->store(true);
  if (gWake[1] >= 0) {
    const char byte = 1;
    // A full pipe has bytes enough to wake its reader.
    [[maybe_unused]] ssize_t n = write(gWake[1], &byte, 1);
  }
  errno = saved;
}

void MakeWakePipe() {
  if (gWake[0] >= 0) return;
  if (pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
}

}  // namespace

void HandleInterrupts(std::atomic<bool>* cancel) {
  MakeWakePipe();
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

int InterruptWakeFd() { return gWake[0]; }

void StopIfInterrupted() {
  if (Interrupted()) throw HostFailure(kExitCancelled, "cancelled");
}

}  // namespace plughost
