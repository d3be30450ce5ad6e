// Fuzz target of the descriptor decoder (the serialised descriptors that
// descriptor handles and the Settings of action files hold). Besides the
// sanitizers it checks that a descriptor that was decoded encodes to bytes
// that decode again and encode to the same bytes (compared as bytes: a
// number that is not a number equals nothing, itself included).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Descriptor.h"
#include "FuzzCheck.h"

namespace {

void Check(bool condition, const char* what) { FuzzCheck(condition, "descriptor fuzzer", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<plughost::Descriptor> d = plughost::Descriptor::parse(data, size);
  if (!d) return 0;
  (void)d->describe();
  const std::vector<uint8_t> bytes = d->serialize();
  std::optional<plughost::Descriptor> again = plughost::Descriptor::parse(bytes.data(), bytes.size());
  Check(again.has_value(), "an encoded descriptor does not decode");
  Check(again->size() == d->size(), "an encoded descriptor decodes with other entries");
  Check(again->serialize() == bytes, "a descriptor encodes differently the second time");
  return 0;
}
