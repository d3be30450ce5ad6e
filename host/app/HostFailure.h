// Failures of plughost: a one-line message for the user and the exit code
// that tells scripts which kind of failure it was.
#pragma once

#include <stdexcept>
#include <string>

namespace plughost {

enum ExitCode : int {
  kExitOk = 0,
  kExitInternal = 1,         // a fault of plughost itself
  kExitUsage = 2,            // bad command line
  kExitInput = 3,            // input image unreadable or unsupported
  kExitOutput = 4,           // output image cannot be written
  kExitPluginLoad = 5,       // plug-in not found, bad manifest, cannot be loaded
  kExitModeRefused = 6,      // the plug-in does not accept the image's mode
  kExitPluginError = 7,      // the plug-in reported an error
  kExitCancelled = 8,        // the user cancelled
  kExitPluginContract = 9,   // the plug-in broke the interface's rules
  kExitAction = 10,          // action file unreadable or invalid
  kExitNoDisplay = 11,       // an interactive run without a display
  kExitBatchPartly = 12,     // a batch wrote some images, others failed
};

class HostFailure : public std::runtime_error {
 public:
  HostFailure(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

}  // namespace plughost
