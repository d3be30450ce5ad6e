// The time each phase of a plughost command took, for --timings: reading
// and converting the image, each call of the plug-in (with the time the host
// spent serving its advanceState calls inside them) and writing. Printed on
// standard error once the command ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace plughost {

class Timings {
 public:
  static void setEnabled(bool on);
  static bool enabled();
  // Adds seconds (and one more run) to a phase. Phases are printed in the
  // order they first started; a phase whose name starts with a space is a
  // part of the phase before it and is printed indented under it.
  static void add(const std::string& phase, double seconds);
  // The phases so far, then forgets them. The total is the time since
  // setEnabled(true).
  static void print(FILE* to);

  // Times the phase from its construction to its destruction (only when
  // timings are on).
  class Scope {
   public:
    explicit Scope(const char* phase);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const char* phase_;
    std::chrono::steady_clock::time_point start_;
  };
};

}  // namespace plughost
