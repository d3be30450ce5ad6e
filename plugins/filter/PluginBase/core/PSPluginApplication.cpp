/*
 * Ties a filter run to the host: settings come in from the last-used document and then the host's
 * descriptor, and are saved to the same two places. LoadLastParams has to run before the output
 * decisions, because its descriptor read sets the silent mode and output target that
 * OnBeforeApply, SendsResultElsewhere and SaveLastParams consult. Refusals print a message on
 * standard error and report a parameter error to the host.
 */
#include "core/PSPluginApplication.h"

#include <cstdio>

#include "core/ApplicationFunction.h"
#include "core/ImagePSDataProvider.h"
#include "core/PluginMain.h"
#include "core/ProductIdentity.h"
#include "core/TextUtils.h"
#include "tvsdk/HostErrors.h"

TARVELLO_NS_BEGIN

namespace {
constexpr long kPresetIdKey = 'stvS';
}  // namespace

CPSPluginApplication::CPSPluginApplication() = default;

CPSPluginApplication::~CPSPluginApplication() = default;

void CPSPluginApplication::InitDataProvider() {
  SetImageDataProvider(gFilterRecord ? new CImagePSDataProvider(this) : nullptr);
}

long CPSPluginApplication::GetPresetIDKey() { return kPresetIdKey; }

CValue* CPSPluginApplication::CurrentValue(long key) { return GetSession()->GetCurrent()->GetByKey(key); }

bool CPSPluginApplication::IsRunningFromConsole() {
  CValue* value = CurrentValue(kRunFromConsoleKey);
  return value && value->GetInt() == 1;
}

bool CPSPluginApplication::HasOutputOptions() {
  CApplicationFunction* function = GetFunction();
  return function == nullptr || function->HasOutputOptions();
}

bool CPSPluginApplication::OnBeforeApply() {
  // A silent run is judged by what the descriptor said, a dialog run by the current output value,
  // where a missing value means filtering in place.
  if (IsSilentMode()) return !SendsResultElsewhere();
  CValue* output = CurrentValue(kOutputTargetKey);
  return !(output && output->GetInt() != 0);
}

bool CPSPluginApplication::SendsResultElsewhere() {
  // With target 2, a silent replay gives true, but the same run started by the console gives false
  // and filters.
  return IsSilentMode() && HasOutputOptions() && m_DescriptorOutputTarget != 0 && !m_DescriptorFromConsole;
}

bool CPSPluginApplication::CheckImage() {
  auto* provider = dynamic_cast<CImagePSDataProvider*>(GetImageDataProvider());
  // Without a host data provider there is no size to check, so the image passes.
  if (!provider || provider->IsImageSupported()) return true;
  const std::string product = ZephyraName ? WideToUtf8(ZephyraName) : std::string("The filter");
  std::fprintf(stderr,
               "%s: the image area is %d x %d pixels; this filter processes images of at most %d x %d pixels. "
               "Nothing was changed.\n",
               product.c_str(), provider->GetImageWidth(), provider->GetImageHeight(), kMaxImageSide,
               kMaxImageSide);
  ReportError(kHostErrParam);
  return false;
}

void CPSPluginApplication::ReportError(int16_t code) { ReportHostResult(code); }

void CPSPluginApplication::RefuseGivenSettings() {
  const std::string product = ZephyraName ? WideToUtf8(ZephyraName) : std::string("The filter");
  std::fprintf(stderr,
               "%s: the settings it was given are not its own: they hold none or too few of its values (they "
               "belong to another filter, or are damaged). Nothing was changed.\n",
               product.c_str());
  std::fflush(stderr);
  ReportError(kHostErrParam);
}

bool CPSPluginApplication::LoadLastParams() {
  SetSilentMode(false);
  // Loaded before the descriptor, so that values recorded there override the last-used ones.
  GetSession()->LoadLastUsed();
  ReadScriptParams();  // errors of older per-value entries do not stop the run
  if (m_UnusableSettings) {
    RefuseGivenSettings();
    return false;
  }
  GetSession()->GetInitial()->FillFrom(GetSession()->GetCurrent());
  return true;
}

bool CPSPluginApplication::SaveLastParams() {
  const bool saved = GetSession()->SaveLastUsed();
  // An ordinary silent run skips the descriptor write. A failed write does not change the result,
  // which speaks only for the last-used document.
  if (!IsSilentMode() || SendsResultElsewhere()) WriteScriptParams();
  return saved;
}

bool CPSPluginApplication::ReadScriptParams() {
  bool showDialog = true;
  const int16_t result = ReadScriptParameters(&showDialog);
  // When the host passes no descriptor parameters, showDialog stays true and the run is not
  // silent.
  SetSilentMode(!showDialog);
  return result == 0;
}

bool CPSPluginApplication::WriteScriptParams() { return WriteScriptParameters() == 0; }

TARVELLO_NS_END
