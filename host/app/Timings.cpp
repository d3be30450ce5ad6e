/*
 * Collects run times by phase name in process-wide state that has no locking, so calls must not
 * overlap between threads. A Scope registers its phase when it starts and adds the elapsed time
 * when it ends; print writes the sums and clears them, but leaves the start of the total
 * unchanged.
 */
#include "Timings.h"

#include <vector>

namespace plughost {

namespace {

struct Phase {
  std::string name;
  double seconds = 0;
  int64_t runs = 0;
};

bool gEnabled = false;
std::vector<Phase> gPhases;
std::chrono::steady_clock::time_point gStart;

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Adds the phase when it is new. The reference holds only until the next new phase, which may move
// the vector.
Phase& Find(const std::string& phase) {
  for (Phase& p : gPhases)
    if (p.name == phase) return p;
  gPhases.push_back(Phase{phase, 0, 0});
  return gPhases.back();
}

}  // namespace

void Timings::setEnabled(bool on) {
  gEnabled = on;
  gPhases.clear();
  gStart = std::chrono::steady_clock::now();
}

bool Timings::enabled() { return gEnabled; }

void Timings::add(const std::string& phase, double seconds) {
  if (!gEnabled) return;
  Phase& p = Find(phase);
  p.seconds += seconds;
  ++p.runs;
}

void Timings::print(FILE* to) {
  if (!gEnabled) return;
  std::fprintf(to, "plughost: timings (seconds):\n");
  for (const Phase& p : gPhases) {
    const bool part = !p.name.empty() && p.name[0] == ' ';
    const std::string name = part ? p.name.substr(1) : p.name;
    // A part gets two more spaces of indent and a name column of 18 instead of 20, so the seconds
    // line up.
    std::fprintf(to, "  %s%-*s %8.3f", part ? "  " : "", part ? 18 : 20, name.c_str(), p.seconds);
    if (p.runs > 1) std::fprintf(to, "  (%lld runs)", static_cast<long long>(p.runs));
    std::fputc('\n', to);
  }
  std::fprintf(to, "  %-20s %8.3f\n", "total", Since(gStart));
  gPhases.clear();
}

Timings::Scope::Scope(const char* phase) : phase_(phase) {
  if (!gEnabled) return;
  Find(phase);  // keeps the order in which phases start
  start_ = std::chrono::steady_clock::now();
}

Timings::Scope::~Scope() {
  if (gEnabled) add(phase_, Since(start_));
}

}  // namespace plughost
