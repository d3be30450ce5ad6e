/*
 * Runs a filter plug-in on a document's current layer by calling its entry point with one selector
 * after another, and shows its About box. RunFilter fills the record that both sides share;
 * between calls, PixelExchange serves the areas the plug-in asked for and writes its output back.
 * Callbacks made during a call reach the run through gRun. Broken rules are collected in the
 * session and turned into a HostFailure by ThrowIfViolated after each call. However a run ends,
 * its handles are removed, and the layer is put back if the run did not succeed and a backup was
 * asked for.
 */
#include "FilterRun.h"

#include <unistd.h>

#include <algorithm>
#include <unordered_set>

#include "DisplayPixels.h"
#include "FourCC.h"
#include "HostFailure.h"
#include "HostSession.h"
#include "PixelExchange.h"
#include "Terminal.h"
#include "Timings.h"
#include "tvsdk/HostErrors.h"

namespace plughost {

namespace {

// The run whose callbacks are being served. Runs do not overlap, but a
// listener may start one after another has ended, so the pointer is saved
// and restored around each run.
struct ActiveRun {
  HostSession* session;
  PixelExchange* exchange;
  bool cancelDelivered = false;
  int32_t progressDone = -1, progressTotal = -1;  // the last progress reported
  uint64_t advances = 0;                          // advanceState calls served
};
// Null while no run is active. The callbacks are plain functions without a context argument, so
// this is how they find their run. It points to a local of RunFilter and has to be reset before
// that function leaves.
ActiveRun* gRun = nullptr;

// Lets the plug-in get its next pixels without returning from its call. A cancel request is
// answered before any pixels are exchanged, and cancelDelivered keeps the fact for RunFilter,
// which then reports a cancelled run even if the plug-in returns 0.
int16_t AdvanceState() {
  if (!CallbackAllowed("advanceState")) return kHostErrParam;
  if (!gRun) return kHostErrParam;
  if (gRun->session->cancelRequested().load()) {
    Terminal::trace("advanceState -> cancelled by the user");
    gRun->cancelDelivered = true;
    return kHostErrUserCancelled;
  }
  int16_t r;
  {
    Timings::Scope t(" advanceState");
    ++gRun->advances;
    r = gRun->exchange->advance();
  }
  Terminal::trace("  advanceState -> " + std::to_string(r));
  return r;
}

void Progress(int32_t done, int32_t total) {
  if (!CallbackAllowed("the progress procedure")) return;
  Terminal::trace("progress " + std::to_string(done) + " of " + std::to_string(total));
  if (gRun) {
    // Kept for ContinueState: a plug-in whose progress moves is not taken for stuck.
    gRun->progressDone = done;
    gRun->progressTotal = total;
  }
  Terminal::progress(done, total);
}

HostBool Abort() {
  if (!CallbackAllowed("the abort procedure")) return 0;
  // Only reports the request. Unlike AdvanceState it does not set cancelDelivered, so polling it
  // does not by itself decide the run's result.
  return gRun && gRun->session->cancelRequested().load() ? 1 : 0;
}

const char* SelectorName(int16_t s) {
  static const char* names[] = {"About", "Parameters", "Prepare", "Start", "Continue", "Finish"};
  return s >= 0 && s <= 5 ? names[s] : "?";
}

int64_t AvailableMemory() {
  long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 for a value it cannot tell, and 1 GiB is assumed then. Otherwise half the
  // physical memory is offered: 4194304 pages of 4096 bytes are 16 GiB, so 8 GiB. The cast below
  // makes the product 64-bit.
  if (pages <= 0 || size <= 0) return int64_t(1) << 30;
  return static_cast<int64_t>(pages) * size / 2;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

// Ends the run with the plug-in's first broken rule, if it broke any.
void ThrowIfViolated(HostSession& session, const Plugin& plugin) {
  if (!session.hasViolations()) return;
  std::vector<std::string> v = session.takeViolations();
  throw HostFailure(kExitPluginContract, "the plug-in '" + plugin.name() + "' broke the interface's rules: it " + v.front());
}

// One call of the entry point, inside its own suite ledger.
int16_t CallEntry(HostSession& session, Plugin& plugin, int16_t selector, void* record) {
  // Declared outside the block below, so that what the plug-in still holds can be read after the
  // frame has ended.
  SuiteLedger ledger;
  int16_t result = 0;
  {
    SuiteRegistry::Frame frame(session.suites(), &plugin, &ledger, SelectorName(selector));
    Terminal::trace(std::string("call ") + SelectorName(selector));
    Timings::Scope t(SelectorName(selector));
    try {
      plugin.filterEntry()(selector, record, plugin.dataSlot(), &result);
    } catch (...) {
      // The result may still be 0 here, so callers must rely on ThrowIfViolated after the call,
      // not on the result, to end the run.
      session.contractViolation(std::string("let an exception escape from its entry point during ") +
                                SelectorName(selector));
    }
  }
  Terminal::trace(std::string(SelectorName(selector)) + " returned " + std::to_string(result));
  std::vector<std::string> held = SuiteRegistry::outstanding(ledger);
  if (!held.empty())
    session.contractViolation(std::string("returned from ") + SelectorName(selector) +
                              " still holding the suite(s) " + Join(held));
  return result;
}

// Continue calls in a row that may leave everything as it was: the same
// requests, the same output written back and no progress. A plug-in that
// goes on beyond it is stuck.
constexpr int kMaxUnchangedContinues = 1000;

// What the host sees of the plug-in's work after a Continue call.
struct ContinueState {
  HostRect32 in{}, out{}, mask{};
  int16_t inLo = 0, inHi = 0, outLo = 0, outHi = 0;
  HostFixed inputRate = 0, maskRate = 0;
  int16_t inputPadding = 0, maskPadding = 0;
  uint64_t outputHash = 0;
  int32_t progressDone = 0, progressTotal = 0;
  bool served = false;  // the call asked for pixels itself (advanceState)

  static bool Same(const HostRect32& a, const HostRect32& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  bool operator==(const ContinueState& o) const {
    // A call that had pixels served through advanceState equals no other, not even itself, which
    // sets the count of unchanged calls back to 0.
    return !served && !o.served && Same(in, o.in) && Same(out, o.out) && Same(mask, o.mask) && inLo == o.inLo &&
           inHi == o.inHi && outLo == o.outLo && outHi == o.outHi && inputRate == o.inputRate &&
           maskRate == o.maskRate && inputPadding == o.inputPadding && maskPadding == o.maskPadding &&
           outputHash == o.outputHash && progressDone == o.progressDone && progressTotal == o.progressTotal;
  }
};

// The output buffer the host handed out for a Continue call: what it
// writes back after the call.
struct ServedOutput {
  const uint8_t* data = nullptr;
  HostRect32 rect{};
  int32_t rowBytes = 0;
  int planes = 0;
};

// Taken before the call, because the plug-in overwrites the record's output fields with its next
// request. The plane range is inclusive, so 0 to 2 makes three. With no buffer or an empty area,
// data stays null and nothing is hashed.
ServedOutput OutputServed(const HostFilterRecord& rec) {
  ServedOutput o;
  if (!rec.outData || IsEmpty(rec.outRect) || rec.outRowBytes <= 0) return o;
  o.data = static_cast<const uint8_t*>(rec.outData);
  o.rect = rec.outRect;
  o.rowBytes = rec.outRowBytes;
  o.planes = rec.outHiPlane - rec.outLoPlane + 1;
  return o;
}

// The state after a call: its requests for the next call, a hash of the
// output it left in the buffer served for it, and its progress. A call that
// had pixels served itself changed what the host holds.
ContinueState StateAfterCall(const HostFilterRecord& rec, const ActiveRun& run, const ServedOutput& served,
                             bool servedDuringCall, int depth) {
  ContinueState s;
  s.in = rec.inRect;
  s.out = rec.outRect;
  s.mask = rec.maskRect;
  s.inLo = rec.inLoPlane;
  s.inHi = rec.inHiPlane;
  s.outLo = rec.outLoPlane;
  s.outHi = rec.outHiPlane;
  s.inputRate = rec.inputRate;
  s.maskRate = rec.maskRate;
  s.inputPadding = rec.inputPadding;
  s.maskPadding = rec.maskPadding;
  s.progressDone = run.progressDone;
  s.progressTotal = run.progressTotal;
  s.served = servedDuringCall;
  // FNV-1a over the output buffer the host is about to write back.
  uint64_t h = 1469598103934665603ull;
  if (served.data && !servedDuringCall) {
    const int64_t rows = static_cast<int64_t>(served.rect.bottom) - served.rect.top;
    // Only bytes that hold pixels count, not the padding of a row: 100 pixels of 3 planes at 16
    // bits are 600 bytes, even if the rows are 640 apart.
    const int64_t rowBytes = std::min<int64_t>(served.rowBytes, (static_cast<int64_t>(served.rect.right) -
                                                                 served.rect.left) * served.planes * (depth == 16 ? 2 : 1));
    for (int64_t y = 0; y < rows; ++y) {
      const uint8_t* row = served.data + y * served.rowBytes;
      for (int64_t x = 0; x < rowBytes; ++x) h = (h ^ row[x]) * 1099511628211ull;
    }
  }
  s.outputHash = h;
  return s;
}

void PrepareForCall(Plugin& plugin) {
  if (plugin.manifest().kind != PluginKind::Filter)
    throw HostFailure(kExitPluginLoad, "'" + plugin.name() + "' is an automation plug-in, not a filter");
  Timings::Scope t("load plug-in");
  plugin.load();
}

}  // namespace

std::string ResultText(int16_t result) {
  switch (result) {
    case 0: return "success";
    case kHostErrUserCancelled: return "cancelled";
    case kHostErrParam: return "a parameter error (-50)";
    case kHostErrMemoryFull: return "not enough memory (-108)";
  }
  return "error " + std::to_string(result);
}

std::string StatusText(HostStatus status) {
  if (status >= INT16_MIN && status <= INT16_MAX) return ResultText(static_cast<int16_t>(status));
  return "error " + FourCCName(static_cast<uint32_t>(status));
}

// The refusals come before anything is set up, so they need no cleaning up. Once the calls begin,
// a failure goes one of two ways: a broken rule is thrown as HostFailure, while an error code or a
// cancel comes back in the result.
FilterRunResult RunFilter(HostSession& session, Plugin& plugin, Document& doc, const FilterRunOptions& options) {
  PrepareForCall(plugin);
  if (!plugin.accepts(doc.mode(), doc.depth()))
    throw HostFailure(kExitModeRefused, "the plug-in '" + plugin.name() + "' does not accept " +
                                            ModeSpelling(doc.mode(), doc.depth()) + " images (it accepts " +
                                            plugin.acceptedModes() + ")");
  if (doc.layerCount() == 0) throw HostFailure(kExitInput, "the document has no layers");
  const HostRect32 filterRect = doc.selectionBounds();
  if (IsEmpty(filterRect)) throw HostFailure(kExitInput, "the selection is empty: nothing to filter");

  Layer& layer = doc.layer(doc.currentLayer());
  std::optional<Layer> backup;
  // A copy of the layer, made only on request; cleanUp moves it back after an exception or a
  // result other than 0.
  if (options.restoreOnFailure) backup.emplace(layer);
  // Noted before the descriptor handle below is made, so that handle too counts as the run's own
  // and is removed by cleanUp.
  std::vector<const void*> handlesBefore = session.handles().ids();

  HostDescriptorParameters params{};
  params.descriptorParametersVersion = kHostDescriptorParametersVersion;
  params.playInfo = options.playInfo;
  params.recordInfo = kHostRecordDialogOptional;
  params.descriptor = options.descriptor ? session.makeHandle(options.descriptor->serialize()) : nullptr;
  // The mark tells the host's handle from one the plug-in puts in its place, which is how a
  // recording is recognised after the run.
  if (params.descriptor) session.findHandle(params.descriptor)->givenToFilter = true;
  params.readDescriptorProcs = ReadDescriptorProcsTable();
  params.writeDescriptorProcs = WriteDescriptorProcsTable();

  HostFilterRecord rec{};
  rec.recordVersion = kHostFilterRecordVersion;
  rec.recordSize = sizeof(HostFilterRecord);
  rec.basicSuite = session.suites().basicSuite();
  rec.plugInRef = plugin.ref();
  rec.bufferSpace = 0;
  rec.maxSpace = AvailableMemory();
  rec.imageMode = ImageModeNumber(doc.mode(), doc.depth());
  rec.depth = static_cast<int16_t>(doc.depth());
  rec.planes = static_cast<int16_t>(layer.planeCount());
  rec.inLayerPlanes = rec.outLayerPlanes = static_cast<int16_t>(layer.colorPlanes());
  rec.inTransparencyMask = rec.outTransparencyMask = layer.hasTransparency() ? 1 : 0;
  rec.haveMask = doc.hasSelection() ? 1 : 0;
  rec.imageBounds = HostRect32{0, 0, doc.width(), doc.height()};
  rec.filterRect = filterRect;
  rec.inputRate = rec.maskRate = HOST_FIXED_ONE;
  rec.advanceState = AdvanceState;
  rec.progressProc = Progress;
  rec.abortProc = Abort;
  rec.displayPixels = DrawPixelMap;
  rec.propertyProcs = session.propertySuite();
  rec.handleProcs = session.handleProcs();
  rec.descriptorParameters = &params;

  PixelExchange exchange(doc, layer, rec);
  ActiveRun run{&session, &exchange};
  ActiveRun* outer = gRun;
  gRun = &run;

  FilterRunResult out;
  bool finished = false;
  auto cleanUp = [&] {
    gRun = outer;
    Terminal::progressEnd();
    // Handles made for this run go with it.
    std::unordered_set<const void*> before(handlesBefore.begin(), handlesBefore.end());
    for (const void* h : session.handles().ids())
      if (!before.count(h)) session.handles().remove(h);
    if (!finished && backup) layer = std::move(*backup);
  };
  try {
    Terminal::progressBegin(plugin.name());
    int16_t result = 0;
    if (!options.descriptor) {
      result = CallEntry(session, plugin, kFilterSelectorParameters, &rec);
      ThrowIfViolated(session, plugin);
    }
    if (result == 0) {
      result = CallEntry(session, plugin, kFilterSelectorPrepare, &rec);
      ThrowIfViolated(session, plugin);
      Terminal::trace("Prepare: bufferSpace " + std::to_string(rec.bufferSpace) + ", maxSpace " +
                      std::to_string(rec.maxSpace));
    }
    if (result == 0) {
      result = CallEntry(session, plugin, kFilterSelectorStart, &rec);
      // Writes back output served during Start through advanceState, before the first request is
      // looked at.
      exchange.flush();
      ThrowIfViolated(session, plugin);
      std::optional<ContinueState> last;
      int unchanged = 0;
      while (result == 0 && exchange.anyRequest()) {
        if (session.cancelRequested().load()) {
          // Leaving the loop, not the function, still gives the plug-in its Finish call.
          result = kHostErrUserCancelled;
          break;
        }
        int16_t served = exchange.serve();
        if (served != 0) {
          session.contractViolation("left a request the host cannot serve (" + exchange.lastRefusal() + ")");
          ThrowIfViolated(session, plugin);
        }
        const ServedOutput output = OutputServed(rec);
        const uint64_t advancesBefore = run.advances;
        result = CallEntry(session, plugin, kFilterSelectorContinue, &rec);
        // Has to come before flush, while the served buffer still holds what the call left in it.
        ContinueState now = StateAfterCall(rec, run, output, run.advances != advancesBefore, doc.depth());
        exchange.flush();
        ThrowIfViolated(session, plugin);
        // The first call has nothing to compare with and counts 0, so 1001 equal calls in a row
        // bring the count to 1000 and end the run; a single change starts it again.
        unchanged = last && *last == now ? unchanged + 1 : 0;
        last = now;
        if (unchanged >= kMaxUnchangedContinues) {
          session.contractViolation("asked for the same area " + std::to_string(unchanged + 1) +
                                    " times in a row without changing anything and was stopped (at " +
                                    RectText(rec.inRect.right > rec.inRect.left ? rec.inRect : rec.outRect) + ")");
          ThrowIfViolated(session, plugin);
        }
      }
      // Once Start has returned without a broken rule, Finish follows even an error code or a
      // cancel, so the plug-in can let go of what it holds. Its result counts only if nothing
      // failed before.
      int16_t finishResult = CallEntry(session, plugin, kFilterSelectorFinish, &rec);
      ThrowIfViolated(session, plugin);
      if (result == 0) result = finishResult;
    }
    // A plug-in that was told of the cancel but returned 0 still counts as cancelled, so its layer
    // is restored if there is a backup.
    if (result == 0 && run.cancelDelivered) result = kHostErrUserCancelled;
    out.result = result;
    out.recordInfo = params.recordInfo;
    out.wroteOutput = exchange.wroteOutput();
    // What the plug-in recorded in this run: a descriptor handle of its own.
    // One that leaves the host's in place recorded nothing (a silent run),
    // so the run is not described by the settings it was given: a replayed
    // step that asked for a new layer must not be taken for one that still
    // needs it.
    HandleBlock* given = params.descriptor ? session.findHandle(params.descriptor) : nullptr;
    // Done before cleanUp removes the handle, and whatever the result, so a cancelled run may
    // carry a recording as well.
    if (given && given->givenToFilter) {
      Terminal::trace("the plug-in recorded nothing of its own");
    } else if (params.descriptor) {
      HandleBlock* b = given;
      if (!b) {
        Terminal::warning("the plug-in '" + plugin.name() + "' returned a descriptor handle the host did not make; ignored");
      } else if (auto d = Descriptor::parse(b->bytes.data(), b->bytes.size())) {
        out.recorded = std::move(*d);
        if (Terminal::tracing()) Terminal::trace("recorded descriptor:\n" + out.recorded->describe("    "));
      } else {
        Terminal::warning("the plug-in '" + plugin.name() + "' returned a descriptor handle without a descriptor; ignored");
      }
    }
    finished = result == 0;
  } catch (...) {
    // gRun has to leave this run before the unwinding destroys run and exchange.
    cleanUp();
    throw;
  }
  cleanUp();
  return out;
}

// Needs no document and sets up no active run; the record carries just the suite and the plug-in's
// reference. Cancelling is accepted as a way to close the box, so only other codes are failures.
void RunAbout(HostSession& session, Plugin& plugin) {
  PrepareForCall(plugin);
  HostAboutRecord about{};
  about.recordVersion = kHostAboutRecordVersion;
  about.recordSize = sizeof(HostAboutRecord);
  about.basicSuite = session.suites().basicSuite();
  about.plugInRef = plugin.ref();
  int16_t result = CallEntry(session, plugin, kFilterSelectorAbout, &about);
  ThrowIfViolated(session, plugin);
  if (result != 0 && result != kHostErrUserCancelled)
    throw HostFailure(kExitPluginError, "the plug-in '" + plugin.name() + "' reported " + ResultText(result) +
                                            " from its About box");
}

}  // namespace plughost
