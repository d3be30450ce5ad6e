// Fuzz target of the action file reader. Besides the sanitizers it checks
// that an action file that was read, written again, reads back with the
// same steps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ActionFile.h"
#include "FuzzCheck.h"
#include "HostFailure.h"

namespace {

void Check(bool condition, const char* what) { FuzzCheck(condition, "action file fuzzer", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  plughost::ActionFile action;
  try {
    action = plughost::ParseActionFile(text, "fuzz.action");
  } catch (const plughost::HostFailure& f) {
    Check(f.code() == plughost::kExitAction, "a bad action file fails with another exit code");
    return 0;
  }
  plughost::ActionFile again;
  try {
    again = plughost::ParseActionFile(plughost::ActionFileText(action), "again.action");
  } catch (const plughost::HostFailure&) {
    Check(false, "a written action file cannot be read");
  }
  Check(again.steps.size() == action.steps.size(), "a written action file reads back with other steps");
  for (size_t i = 0; i < action.steps.size(); ++i) {
    const plughost::ActionStep &a = action.steps[i], &b = again.steps[i];
    Check(a.event == b.event && a.plugin == b.plugin && a.dialog == b.dialog && a.settings == b.settings,
          "a step reads back changed");
  }
  return 0;
}
