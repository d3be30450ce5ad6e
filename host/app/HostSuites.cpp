// The property, plug-ins and colour-space suites and the handle procedures.
#include <cstring>

#include "ColorEngine.h"
#include "FourCC.h"
#include "HostSession.h"
#include "Terminal.h"

namespace plughost {

namespace {

// ------------------------------------------------------------- properties

int16_t GetProperty(uint32_t signature, uint32_t key, int32_t index, intptr_t* simple, HostHandle* complex) {
  if (!CallbackAllowed("the property get procedure")) return kHostErrParam;
  HostSession& s = HostSession::current();
  // Cleared before the key is looked at, so the caller finds null here on success and on error
  // alike; neither property served has a complex value.
  if (complex) *complex = nullptr;
  int16_t r = 0;
  intptr_t v = 0;
  // A missing result pointer is reported ahead of an unknown key. Properties have a single value,
  // so an index of 1 is as unknown as a wrong signature.
  if (!simple) r = kHostErrMissingParameter;
  else if (signature != kHostPropertySignature || index != 0) r = kHostErrUnknownProperty;
  else if (key == kHostPropertyHighResolution) v = 0;
  else if (key == kHostPropertyWatchSuspension) v = s.watchSuspension;
  else r = kHostErrUnknownProperty;
  // Written on success only: after an error the caller's variable keeps its old value.
  if (r == 0) *simple = v;
  Terminal::trace("get property " + FourCCName(signature) + " " + FourCCName(key) + " [" + std::to_string(index) +
                  "] -> " + (r == 0 ? std::to_string(v) : "error " + std::to_string(r)));
  return r;
}

int16_t SetProperty(uint32_t signature, uint32_t key, int32_t index, intptr_t simple, HostHandle complex) {
  if (!CallbackAllowed("the property set procedure")) return kHostErrParam;
  HostSession& s = HostSession::current();
  int16_t r = 0;
  // A complex value is refused whatever the key. A negative watch suspension is a bad parameter
  // and leaves the stored one as it was, while the high-resolution property, which can be read, is
  // unknown here because it cannot be set.
  if (signature != kHostPropertySignature || index != 0 || complex) r = kHostErrUnknownProperty;
  else if (key == kHostPropertyWatchSuspension && simple >= 0) s.watchSuspension = simple;
  else if (key == kHostPropertyWatchSuspension) r = kHostErrParam;
  else r = kHostErrUnknownProperty;
  Terminal::trace("set property " + FourCCName(signature) + " " + FourCCName(key) + " [" + std::to_string(index) +
                  "] = " + std::to_string(simple) + " -> " + std::to_string(r));
  return r;
}

const HostPropertySuite kPropertySuite = {kHostPropertySuiteVersion, 2, GetProperty, SetProperty};

// --------------------------------------------------------------- plug-ins

HostStatus GetPluginFileSpecification(HostPluginRef ref, HostFileSpec* spec) {
  if (!CallbackAllowed("GetPluginFileSpecification")) return kHostErrParam;
  Plugin* p = HostSession::current().plugins().fromRef(ref);
  HostStatus r = 0;
  // The comparison is >= because the terminating NUL needs a byte too: a path as long as the array
  // is refused, one byte less fits. A path that is too long is refused whole, not cut.
  if (!p || !spec) r = kHostErrParam;
  else if (p->bundlePath().size() >= sizeof spec->path) r = kHostErrBufferTooSmall;
  else std::memcpy(spec->path, p->bundlePath().c_str(), p->bundlePath().size() + 1);
  Terminal::trace("plug-in file location -> " + (r == 0 ? std::string(spec->path) : "error " + std::to_string(r)));
  return r;
}

HostStatus GetPluginName(HostPluginRef ref, const char** name) {
  if (!CallbackAllowed("GetPluginName")) return kHostErrParam;
  Plugin* p = HostSession::current().plugins().fromRef(ref);
  // Both are checked before the name is stored, so a failed call leaves the caller's pointer
  // alone.
  if (!p || !name) return kHostErrParam;
  *name = p->name().c_str();
  return 0;
}

const HostPluginsSuite kPluginsSuite = {GetPluginFileSpecification, GetPluginName};

// ------------------------------------------------------------ colour space

const char* SpaceName(int32_t s) {
  // Serves the trace lines only. Convert traces refused calls as well, so values outside the three
  // spaces do arrive here.
  switch (s) {
    case kSpaceRGB: return "RGB";
    case kSpaceHSL: return "HSL";
    case kSpaceLab: return "Lab";
  }
  return "unknown";
}

// The RGB of the current document is that of its embedded profile, as its
// files and its conversions to Lab have it.
const IccProfile* DocumentProfile() {
  // Null stands for no open document; a document without a profile gives a pointer to an empty
  // block instead. The pointer leads into the document's own metadata, so it must not be kept
  // beyond the document.
  const Document* d = HostSession::current().currentDocument();
  return d ? &d->metadata().icc : nullptr;
}

// The shared body of Convert8 and Convert16, which differ in sample type and conversion function.
// The colours are converted in place, in the caller's array.
template <typename T>
HostStatus Convert(const char* what, int32_t in, int32_t out, T* colors, int16_t count,
                   bool (*fn)(int32_t, int32_t, T*, size_t, const IccProfile*)) {
  if (!CallbackAllowed(what)) return kHostErrParam;
  HostStatus r = 0;
  // A count of 0 is accepted, but the array must be given even then.
  if (!colors || count < 0 || !IsKnownColorSpace(in) || !IsKnownColorSpace(out)) r = kHostErrParam;
  else fn(in, out, colors, static_cast<size_t>(count), DocumentProfile());
  Terminal::trace(std::string(what) + " " + SpaceName(in) + " -> " + SpaceName(out) + ", " + std::to_string(count) +
                  " colours -> " + std::to_string(r));
  return r;
}

HostStatus Convert8(int32_t in, int32_t out, uint8_t* colors, int16_t count) {
  return Convert("Convert8", in, out, colors, count, ConvertColors8);
}

HostStatus Convert16(int32_t in, int32_t out, uint16_t* colors, int16_t count) {
  return Convert("Convert16", in, out, colors, count, ConvertColors16);
}

const HostColorSpaceSuite kColorSpaceSuite = {Convert8, Convert16};

// ---------------------------------------------------------------- handles

HandleBlock* FindHandle(HostHandle h, const char* what) {
  // A null result covers a refused call, a null handle and an unknown one; each caller turns it
  // into its own failure value. Only the unknown handle is traced here, as CallbackAllowed reports
  // the refused call itself.
  if (!CallbackAllowed(what)) return nullptr;
  HandleBlock* b = HostSession::current().findHandle(h);
  if (!b && h) Terminal::trace(std::string(what) + ": unknown handle");
  return b;
}

HostHandle NewHandle(int32_t size) {
  // The callback check stands first so that a breach is recorded even when the size is bad. Size 0
  // is valid and gives a handle to an empty block.
  if (!CallbackAllowed("the new-handle procedure") || size < 0) return nullptr;
  try {
    return HostSession::current().makeHandle(std::vector<uint8_t>(static_cast<size_t>(size), 0));
  } catch (const std::bad_alloc&) {
    // No C++ exception may cross the C interface, so running out of memory becomes a null handle.
    return nullptr;
  }
}

void DisposeHandle(HostHandle h) {
  // Null is tested before the callback check: disposing of nothing is a no-op and records no
  // violation.
  if (!h || !CallbackAllowed("the dispose-handle procedure")) return;
  if (!HostSession::current().handles().remove(h)) Terminal::trace("dispose of an unknown handle ignored");
}

int32_t GetHandleSize(HostHandle h) {
  HandleBlock* b = FindHandle(h, "the handle-size procedure");
  // An answer of 0 means an empty block or a handle that was not found.
  return b ? static_cast<int32_t>(b->bytes.size()) : 0;
}

int16_t SetHandleSize(HostHandle h, int32_t size) {
  HandleBlock* b = FindHandle(h, "the set-handle-size procedure");
  if (!b || size < 0) return kHostErrParam;
  try {
    // Growing appends zero bytes and shrinking cuts the end. The bytes may move, so a pointer from
    // an earlier LockHandle must be fetched again.
    b->bytes.resize(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    // A resize that fails leaves the block with its old size and contents.
    return kHostErrMemoryFull;
  }
  return 0;
}

void* LockHandle(HostHandle h) {
  HandleBlock* b = FindHandle(h, "the lock-handle procedure");
  if (!b) return nullptr;
  // Locks are counted, so nested locks each need an unlock. The pointer leads into the block
  // itself, and for an empty block it may be null.
  ++b->locks;
  return b->bytes.data();
}

void UnlockHandle(HostHandle h) {
  HandleBlock* b = FindHandle(h, "the unlock-handle procedure");
  // A surplus unlock is ignored, which keeps the count from going below zero.
  if (b && b->locks > 0) --b->locks;
}

// The entries are matched by position, so their order must stay that of the interface's struct.
const HostHandleProcs kHandleProcs = {kHostHandleProcsVersion, kHostHandleProcsCount, NewHandle, DisposeHandle,
                                      GetHandleSize, SetHandleSize, LockHandle, UnlockHandle};

}  // namespace

// The tables are private to this source file and reached through these functions. They are
// constants with static lifetime, so a plug-in may keep the pointer between calls.
const HostPropertySuite* PropertySuiteTable() { return &kPropertySuite; }
const HostPluginsSuite* PluginsSuiteTable() { return &kPluginsSuite; }
const HostColorSpaceSuite* ColorSpaceSuiteTable() { return &kColorSpaceSuite; }
const HostHandleProcs* HandleProcsTable() { return &kHandleProcs; }

}  // namespace plughost
