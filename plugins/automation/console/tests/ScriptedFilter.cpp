/*
 * Moves settings and pixels between a filter and the host's record: GivenSettings reads the
 * descriptor handle in descriptorParameters, and RecordConfirmed puts a new handle in that same
 * field, so a run's given settings must be read before it records its own. InvertFilteredArea uses
 * neither and works on the pixels alone.
 */
#include "ScriptedFilter.h"

#include "HostSession.h"

namespace console_test {

namespace {
const HostActionDescriptorSuite* Descriptors() { return plughost::ActionDescriptorSuiteTable(); }
}  // namespace

std::string GivenSettings(HostFilterRecord* fr, bool* fromConsole) {
  std::string settings;
  // Cleared up front because the return below leaves before 'cnRn' is read.
  if (fromConsole) *fromConsole = false;
  HostActionDescriptor d = nullptr;
  if (!fr->descriptorParameters->descriptor ||
      Descriptors()->HandleToDescriptor(fr->descriptorParameters->descriptor, &d) != 0)
    return settings;
  int32_t length = 0;
  if (Descriptors()->GetDataLength(d, 'pdRw', &length) == 0) {
    settings.resize(static_cast<size_t>(length));
    Descriptors()->GetData(d, 'pdRw', settings.data(), length);
  }
  int32_t flag = 0;
  if (fromConsole) *fromConsole = Descriptors()->GetInteger(d, 'cnRn', &flag) == 0 && flag == 1;
  Descriptors()->Free(d);
  return settings;
}

void RecordConfirmed(HostFilterRecord* fr, std::optional<int32_t> target, const std::optional<std::string>& data,
                     std::optional<int32_t> opacity) {
  HostActionDescriptor d = nullptr;
  Descriptors()->Make(&d);
  if (target) Descriptors()->PutInteger(d, 'pdOu', *target);
  // Empty but present data still writes the key; only nullopt leaves it out.
  if (data) Descriptors()->PutData(d, 'pdRw', static_cast<int32_t>(data->size()), data->data());
  if (opacity) Descriptors()->PutInteger(d, 'pdNo', *opacity);
  Descriptors()->AsHandle(d, &fr->descriptorParameters->descriptor);
  Descriptors()->Free(d);
}

bool InvertFilteredArea(HostFilterRecord* fr) {
  fr->outRect = fr->filterRect;
  fr->outLoPlane = 0;
  // The last plane is inclusive: 3 planes give 0 to 2.
  fr->outHiPlane = static_cast<int16_t>(fr->inLayerPlanes - 1);
  // The rectangle and planes must be set before this call, which makes outData and outRowBytes
  // match them.
  if (fr->advanceState() != 0) return false;
  const int planes = fr->inLayerPlanes;
  const int32_t w = fr->filterRect.right - fr->filterRect.left, h = fr->filterRect.bottom - fr->filterRect.top;
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(fr->outData) + y * fr->outRowBytes;
    // Inverts in place, one byte per sample: 200 becomes 55.
    for (int32_t i = 0; i < w * planes; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
  }
  return true;
}

}  // namespace console_test
