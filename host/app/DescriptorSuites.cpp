// The action-descriptor and action-reference suites, and the entry-by-entry
// descriptor procedures of the filter record.
#include <cstring>

#include "FourCC.h"
#include "HostSession.h"
#include "Terminal.h"

namespace plughost {

namespace {

// Looks the caller's opaque reference up in the session's table instead of dereferencing it, so a
// reference the table does not hold comes back as null and becomes kHostErrBadObject in Check. The
// pointer returned still belongs to the table.
Descriptor* Desc(HostActionDescriptor d) { return HostSession::current().descriptors().find(d); }
Reference* Ref(HostActionReference r) { return HostSession::current().references().find(r); }

// The table takes ownership of a heap copy, and what it hands back is recast as the opaque type
// the suite exposes. The object then stays in the table until DFree removes it, so each descriptor
// returned by Make, HandleToDescriptor or GetObject needs its own Free.
HostActionDescriptor NewDescriptorObject(Descriptor d) {
  return reinterpret_cast<HostActionDescriptor>(
      HostSession::current().descriptors().add(std::make_unique<Descriptor>(std::move(d))));
}

// The reference counterpart of NewDescriptorObject: the new entry lives in the references table
// until RFree removes it.
HostActionReference NewReferenceObject(Reference r) {
  return reinterpret_cast<HostActionReference>(
      HostSession::current().references().add(std::make_unique<Reference>(std::move(r))));
}

void TraceDesc(const char* op, HostKeyID key, const std::string& detail, HostStatus r) {
  // Leaves before building the string, so the formatting here costs nothing when tracing is off.
  // Arguments such as DescribeValue's result are still computed by the caller.
  if (!Terminal::tracing()) return;
  std::string t = std::string("descriptor ") + op;
  // A zero key means the operation concerns the whole descriptor, as with Make or Free, and is
  // left out of the line.
  if (key) t += " " + FourCCName(key);
  if (!detail.empty()) t += " " + detail;
  // Zero prints as 0, results above 0xFFFF are shown as four-character codes, and the remaining
  // ones as decimal numbers.
  t += " -> " + (r == 0 ? std::string("0") : r > 0xFFFF ? FourCCName(static_cast<uint32_t>(r)) : std::to_string(r));
  Terminal::trace(t);
}

// Common entry checks of a descriptor function: main thread, inside a call,
// a live descriptor.
HostStatus Check(HostActionDescriptor d, Descriptor*& out, const char* what) {
  // On either early return out is left unset, so callers may touch it only after seeing a zero
  // status. That is why the functions below chain their steps on r == 0.
  if (!CallbackAllowed(what)) return kHostErrParam;
  if (!d) return kHostErrParam;
  out = Desc(d);
  return out ? 0 : kHostErrBadObject;
}

// ---------------------------------------------------- descriptor suite

HostStatus DMake(HostActionDescriptor* d) {
  if (!CallbackAllowed("descriptor Make")) return kHostErrParam;
  if (!d) return kHostErrParam;
  *d = NewDescriptorObject(Descriptor());
  TraceDesc("Make", 0, "", 0);
  return 0;
}

HostStatus DFree(HostActionDescriptor d) {
  if (!CallbackAllowed("descriptor Free")) return kHostErrParam;
  // Null is a parameter error, while a reference the table cannot remove is a bad object. A second
  // Free of the same descriptor falls in the latter case as long as its reference has not been
  // issued again.
  HostStatus r = !d ? kHostErrParam : HostSession::current().descriptors().remove(d) ? 0 : kHostErrBadObject;
  TraceDesc("Free", 0, "", r);
  return r;
}

// Builds a new descriptor from serialised bytes and is the inverse of DAsHandle. The handle is
// only read here, so the caller still has it afterwards, and the descriptor shares nothing with
// it.
HostStatus DHandleToDescriptor(HostHandle h, HostActionDescriptor* d) {
  if (!CallbackAllowed("descriptor HandleToDescriptor")) return kHostErrParam;
  if (!d) return kHostErrParam;
  *d = nullptr;
  // The output was set to null first, so a caller that ignores the status sees null rather than an
  // old value. An unknown handle and bytes that do not parse both give kHostErrParam.
  HandleBlock* b = HostSession::current().findHandle(h);
  HostStatus r = 0;
  if (!b) {
    r = kHostErrParam;
  } else if (auto parsed = Descriptor::parse(b->bytes.data(), b->bytes.size())) {
    *d = NewDescriptorObject(std::move(*parsed));
  } else {
    r = kHostErrParam;
  }
  TraceDesc("HandleToDescriptor", 0, "", r);
  return r;
}

HostStatus DAsHandle(HostActionDescriptor d, HostHandle* h) {
  Descriptor* x;
  HostStatus r = Check(d, x, "descriptor AsHandle");
  if (r == 0 && !h) r = kHostErrParam;
  // The handle receives a snapshot: later changes to the descriptor do not reach the bytes already
  // written. On failure *h is left as it was.
  if (r == 0) *h = HostSession::current().makeHandle(x->serialize());
  TraceDesc("AsHandle", 0, "", r);
  return r;
}

HostStatus DGetCount(HostActionDescriptor d, uint32_t* count) {
  Descriptor* x;
  HostStatus r = Check(d, x, "descriptor GetCount");
  if (r == 0 && !count) r = kHostErrParam;
  if (r == 0) *count = static_cast<uint32_t>(x->size());
  return r;
}

// Indexes run from 0 to count - 1 in the order the keys were first put. Replacing a value keeps
// its key's index, so a caller can walk the entries with GetCount and GetKey.
HostStatus DGetKey(HostActionDescriptor d, uint32_t index, HostKeyID* key) {
  Descriptor* x;
  HostStatus r = Check(d, x, "descriptor GetKey");
  if (r == 0 && !key) r = kHostErrParam;
  if (r == 0 && index >= x->size()) r = kHostErrNoSuchKey;
  if (r == 0) *key = x->keyAt(index);
  return r;
}

// A missing key is a normal answer here, a zero in *has with status 0, unlike the getters, which
// report kHostErrNoSuchKey.
HostStatus DHasKey(HostActionDescriptor d, HostKeyID key, HostBool* has) {
  Descriptor* x;
  HostStatus r = Check(d, x, "descriptor HasKey");
  if (r == 0 && !has) r = kHostErrParam;
  if (r == 0) *has = x->find(key) ? 1 : 0;
  // *has is read only when r is 0, since on failure the pointer may be null or its target unset.
  TraceDesc("HasKey", key, r == 0 ? (*has ? "yes" : "no") : "", r);
  return r;
}

// Lets a caller learn which getter fits a key. The typed getters return the same kHostErrNoSuchKey
// for a missing key and for a value of another type, so only this call tells the two apart.
HostStatus DGetType(HostActionDescriptor d, HostKeyID key, HostTypeID* type) {
  Descriptor* x;
  HostStatus r = Check(d, x, "descriptor GetType");
  if (r == 0 && !type) r = kHostErrParam;
  const Value* v = r == 0 ? x->find(key) : nullptr;
  if (r == 0 && !v) r = kHostErrNoSuchKey;
  if (r == 0) *type = TypeOf(*v);
  TraceDesc("GetType", key, r == 0 ? FourCCName(*type) : "", r);
  return r;
}

HostStatus DErase(HostActionDescriptor d, HostKeyID key) {
  Descriptor* x;
  HostStatus r = Check(d, x, "descriptor Erase");
  // erase runs only after a successful Check, and a key that is not there is reported instead of
  // passing silently.
  if (r == 0 && !x->erase(key)) r = kHostErrNoSuchKey;
  TraceDesc("Erase", key, "", r);
  return r;
}

HostStatus DClear(HostActionDescriptor d) {
  Descriptor* x;
  HostStatus r = Check(d, x, "descriptor Clear");
  if (r == 0) x->clear();
  return r;
}

// The shared path of the typed Put functions: each wraps its argument in the matching alternative
// of Value and passes its own name as op. An existing key is replaced in place, even when the new
// value has another type.
HostStatus Put(HostActionDescriptor d, HostKeyID key, Value v, const char* op) {
  Descriptor* x;
  HostStatus r = Check(d, x, op);
  // The text has to be made before the value is moved into the descriptor. Made this early, it
  // also appears in the trace of a put that failed.
  std::string detail = DescribeValue(v);
  if (r == 0) x->put(key, std::move(v));
  // The offset 11 skips "descriptor " with its space, because TraceDesc adds that word itself:
  // "descriptor PutInteger" becomes "PutInteger". An op without this exact prefix would be cut in
  // the wrong place or read past its end.
  TraceDesc(op + 11, key, detail, r);  // op is "descriptor Put..."
  return r;
}

// The shared path of the typed getters. On success out points into the stored entry, not to a
// copy, so callers copy from it at once, before anything can change or free the descriptor. No
// conversion takes place: asking for a double where an int32_t is stored fails.
template <typename T>
HostStatus Get(HostActionDescriptor d, HostKeyID key, const T*& out, const char* op) {
  Descriptor* x;
  HostStatus r = Check(d, x, op);
  // Set to null so that the trace below can test it on every path, including a failed Check.
  out = nullptr;
  if (r == 0) {
    out = x->get<T>(key);
    if (!out) r = kHostErrNoSuchKey;
  }
  TraceDesc(op + 11, key, out ? DescribeValue(Value(*out)) : "", r);
  return r;
}

HostStatus DPutInteger(HostActionDescriptor d, HostKeyID key, int32_t v) { return Put(d, key, v, "descriptor PutInteger"); }
HostStatus DGetInteger(HostActionDescriptor d, HostKeyID key, int32_t* v) {
  const int32_t* p;
  // A null output pointer is refused before Get runs, and p then stays unset. It is read only when
  // r is 0, and the other getters follow the same pattern.
  HostStatus r = v ? Get(d, key, p, "descriptor GetInteger") : kHostErrParam;
  if (r == 0) *v = *p;
  return r;
}

HostStatus DPutFloat(HostActionDescriptor d, HostKeyID key, double v) { return Put(d, key, v, "descriptor PutFloat"); }
HostStatus DGetFloat(HostActionDescriptor d, HostKeyID key, double* v) {
  const double* p;
  HostStatus r = v ? Get(d, key, p, "descriptor GetFloat") : kHostErrParam;
  if (r == 0) *v = *p;
  return r;
}

HostStatus DPutUnitFloat(HostActionDescriptor d, HostKeyID key, HostTypeID unit, double v) {
  return Put(d, key, UnitFloat{unit, v}, "descriptor PutUnitFloat");
}
HostStatus DGetUnitFloat(HostActionDescriptor d, HostKeyID key, HostTypeID* unit, double* v) {
  const UnitFloat* p;
  HostStatus r = v ? Get(d, key, p, "descriptor GetUnitFloat") : kHostErrParam;
  if (r == 0) {
    // The unit is optional and may be null; only the number is required. The enumerated and object
    // getters treat their type or class output the same way.
    if (unit) *unit = p->unit;
    *v = p->value;
  }
  return r;
}

HostStatus DPutBoolean(HostActionDescriptor d, HostKeyID key, HostBool v) {
  // The comparison yields a bool, so the variant holds the alternative that DGetBoolean asks for,
  // and any nonzero argument is read back as 1.
  return Put(d, key, v != 0, "descriptor PutBoolean");
}
HostStatus DGetBoolean(HostActionDescriptor d, HostKeyID key, HostBool* v) {
  const bool* p;
  HostStatus r = v ? Get(d, key, p, "descriptor GetBoolean") : kHostErrParam;
  if (r == 0) *v = *p ? 1 : 0;
  return r;
}

HostStatus DPutString(HostActionDescriptor d, HostKeyID key, const char* text) {
  if (!text) return kHostErrParam;
  // The bytes up to the terminator are copied into the Text, so the caller may reuse its buffer
  // after the call.
  return Put(d, key, Text{text}, "descriptor PutString");
}
HostStatus DGetStringLength(HostActionDescriptor d, HostKeyID key, uint32_t* length) {
  const Text* p;
  HostStatus r = length ? Get(d, key, p, "descriptor GetStringLength") : kHostErrParam;
  // Counts bytes of UTF-8 without the terminator, so the buffer for GetString must be at least one
  // larger.
  if (r == 0) *length = static_cast<uint32_t>(p->utf8.size());
  return r;
}
HostStatus DGetString(HostActionDescriptor d, HostKeyID key, char* buffer, uint32_t size) {
  const Text* p;
  HostStatus r = buffer ? Get(d, key, p, "descriptor GetString") : kHostErrParam;
  // The test is >= because the terminator needs a byte too: a text of 5 bytes fits a buffer of 6
  // but not one of 5. Nothing is written when it does not fit, and a size of 0 always fails.
  if (r == 0 && p->utf8.size() >= size) r = kHostErrBufferTooSmall;
  // The extra byte copies the terminator that c_str guarantees.
  if (r == 0) std::memcpy(buffer, p->utf8.c_str(), p->utf8.size() + 1);
  return r;
}

HostStatus DPutEnumerated(HostActionDescriptor d, HostKeyID key, HostTypeID type, HostTypeID value) {
  return Put(d, key, Enumerated{type, value}, "descriptor PutEnumerated");
}
HostStatus DGetEnumerated(HostActionDescriptor d, HostKeyID key, HostTypeID* type, HostTypeID* value) {
  const Enumerated* p;
  HostStatus r = value ? Get(d, key, p, "descriptor GetEnumerated") : kHostErrParam;
  if (r == 0) {
    if (type) *type = p->type;
    *value = p->value;
  }
  return r;
}

HostStatus DPutData(HostActionDescriptor d, HostKeyID key, int32_t length, const void* data) {
  // A null pointer is accepted only with length 0, which stores an empty block. Negative lengths
  // must be stopped here, before they serve as the end of the range copied below.
  if (length < 0 || (length > 0 && !data)) return kHostErrParam;
  const uint8_t* b = static_cast<const uint8_t*>(data);
  return Put(d, key, RawData{std::vector<uint8_t>(b, b + length)}, "descriptor PutData");
}
HostStatus DGetDataLength(HostActionDescriptor d, HostKeyID key, int32_t* length) {
  const RawData* p;
  HostStatus r = length ? Get(d, key, p, "descriptor GetDataLength") : kHostErrParam;
  if (r == 0) *length = static_cast<int32_t>(p->bytes.size());
  return r;
}
HostStatus DGetData(HostActionDescriptor d, HostKeyID key, void* buffer, int32_t size) {
  const RawData* p;
  // A null buffer with size 0 is allowed, so that an empty block can be read without storage. If
  // the block holds bytes, the next test returns kHostErrBufferTooSmall before any copy.
  HostStatus r = (buffer || size == 0) ? Get(d, key, p, "descriptor GetData") : kHostErrParam;
  // Compared as signed 64-bit numbers, so a negative size counts as too small instead of turning
  // into a huge unsigned one.
  if (r == 0 && static_cast<int64_t>(p->bytes.size()) > size) r = kHostErrBufferTooSmall;
  // The empty case is skipped because buffer may be null there, and memcpy must not be given a
  // null pointer even for zero bytes.
  if (r == 0 && !p->bytes.empty()) std::memcpy(buffer, p->bytes.data(), p->bytes.size());
  return r;
}

// Check is applied to the nested descriptor here, and Put then checks the one that receives it.
HostStatus DPutObject(HostActionDescriptor d, HostKeyID key, HostTypeID cls, HostActionDescriptor value) {
  Descriptor* v;
  HostStatus r = Check(value, v, "descriptor PutObject");
  if (r != 0) return r;
  // The copy is made before the put, so later edits to value do not show in d, and putting a
  // descriptor into itself stores its earlier state rather than a cycle.
  return Put(d, key, Object{cls, std::make_shared<const Descriptor>(*v)}, "descriptor PutObject");
}
// Hands out a fresh copy that the caller must free. Changing it does not alter the parent; to keep
// a change, the caller has to put the object back under its key.
HostStatus DGetObject(HostActionDescriptor d, HostKeyID key, HostTypeID* cls, HostActionDescriptor* value) {
  const Object* p;
  HostStatus r = value ? Get(d, key, p, "descriptor GetObject") : kHostErrParam;
  if (r == 0) {
    if (cls) *cls = p->classID;
    *value = NewDescriptorObject(p->value ? *p->value : Descriptor());
  }
  return r;
}

HostStatus DPutReference(HostActionDescriptor d, HostKeyID key, HostActionReference ref) {
  if (!CallbackAllowed("descriptor PutReference")) return kHostErrParam;
  Reference* r = ref ? Ref(ref) : nullptr;
  // Two failures share this line: a null reference is a parameter error, a nonnull one not in the
  // table is a bad object.
  if (!r) return ref ? kHostErrBadObject : kHostErrParam;
  return Put(d, key, *r, "descriptor PutReference");
}
HostStatus DGetReference(HostActionDescriptor d, HostKeyID key, HostActionReference* ref) {
  const Reference* p;
  HostStatus r = ref ? Get(d, key, p, "descriptor GetReference") : kHostErrParam;
  // The caller gets its own copy and must release it with the reference suite's Free.
  if (r == 0) *ref = NewReferenceObject(*p);
  return r;
}

// The entries are matched to the suite's fields by position alone. Functions with the same
// signature, such as DGetInteger and DGetDataLength, could be swapped without a compile error, so
// the order has to follow the structure's declaration.
const HostActionDescriptorSuite kDescriptorSuite = {
    DMake,        DFree,           DHandleToDescriptor, DAsHandle,      DGetCount,      DGetKey,
    DHasKey,      DGetType,        DErase,              DClear,         DPutInteger,    DGetInteger,
    DPutFloat,    DGetFloat,       DPutUnitFloat,       DGetUnitFloat,  DPutBoolean,    DGetBoolean,
    DPutString,   DGetStringLength, DGetString,         DPutEnumerated, DGetEnumerated, DPutData,
    DGetDataLength, DGetData,      DPutObject,          DGetObject,     DPutReference,  DGetReference};

// ----------------------------------------------------- reference suite

HostStatus CheckRef(HostActionReference r, Reference*& out, const char* what) {
  // Same contract as Check, for references: out is set only once the first two tests have passed.
  if (!CallbackAllowed(what)) return kHostErrParam;
  if (!r) return kHostErrParam;
  out = Ref(r);
  return out ? 0 : kHostErrBadObject;
}

HostStatus RMake(HostActionReference* r) {
  if (!CallbackAllowed("reference Make")) return kHostErrParam;
  if (!r) return kHostErrParam;
  *r = NewReferenceObject(Reference());
  return 0;
}

HostStatus RFree(HostActionReference r) {
  if (!CallbackAllowed("reference Free")) return kHostErrParam;
  if (!r) return kHostErrParam;
  return HostSession::current().references().remove(r) ? 0 : kHostErrBadObject;
}

// Parts are added at the end while the getters read the front, so a caller puts the innermost
// target first and then each container around it. Only successful appends are traced, showing the
// whole reference so far.
HostStatus Append(HostActionReference r, RefPart part, const char* what) {
  Reference* x;
  HostStatus st = CheckRef(r, x, what);
  if (st == 0) {
    x->parts.push_back(std::move(part));
    Terminal::trace(std::string(what) + " -> " + DescribeReference(*x));
  }
  return st;
}

HostStatus RPutEnumerated(HostActionReference r, HostTypeID cls, HostTypeID type, HostTypeID value) {
  RefPart p;
  p.classID = cls;
  p.form = kHostFormEnumerated;
  p.enumType = type;
  p.enumValue = value;
  return Append(r, p, "reference PutEnumerated");
}
HostStatus RPutIndex(HostActionReference r, HostTypeID cls, uint32_t index) {
  RefPart p;
  p.classID = cls;
  p.form = kHostFormIndex;
  // An index and an identifier share the number field, and only form tells them apart. RGetIndex
  // and RGetIdentifier therefore test form before returning it.
  p.number = index;
  return Append(r, p, "reference PutIndex");
}
HostStatus RPutName(HostActionReference r, HostTypeID cls, const char* name) {
  if (!name) return kHostErrParam;
  RefPart p;
  p.classID = cls;
  p.form = kHostFormName;
  p.name = name;
  return Append(r, p, "reference PutName");
}
HostStatus RPutIdentifier(HostActionReference r, HostTypeID cls, uint32_t id) {
  RefPart p;
  p.classID = cls;
  p.form = kHostFormIdentifier;
  p.number = id;
  return Append(r, p, "reference PutIdentifier");
}

// Gives the getters the innermost part. An empty reference, as Make returns it, has none and
// yields kHostErrNoSuchKey. The pointer leads into the parts vector, so a later Append may
// invalidate it.
HostStatus First(HostActionReference r, const RefPart*& part, const char* what) {
  Reference* x;
  HostStatus st = CheckRef(r, x, what);
  if (st == 0 && x->parts.empty()) st = kHostErrNoSuchKey;
  part = st == 0 ? &x->parts.front() : nullptr;
  return st;
}

HostStatus RGetForm(HostActionReference r, HostTypeID* form) {
  const RefPart* p;
  HostStatus st = form ? First(r, p, "reference GetForm") : kHostErrParam;
  if (st == 0) *form = p->form;
  return st;
}
HostStatus RGetDesiredClass(HostActionReference r, HostTypeID* cls) {
  const RefPart* p;
  HostStatus st = cls ? First(r, p, "reference GetDesiredClass") : kHostErrParam;
  if (st == 0) *cls = p->classID;
  return st;
}
HostStatus RGetEnumerated(HostActionReference r, HostTypeID* type, HostTypeID* value) {
  const RefPart* p;
  HostStatus st = value ? First(r, p, "reference GetEnumerated") : kHostErrParam;
  // A part of another form is reported as missing, so callers are expected to ask GetForm first.
  if (st == 0 && p->form != kHostFormEnumerated) st = kHostErrNoSuchKey;
  if (st == 0) {
    if (type) *type = p->enumType;
    *value = p->enumValue;
  }
  return st;
}
HostStatus RGetIndex(HostActionReference r, uint32_t* index) {
  const RefPart* p;
  HostStatus st = index ? First(r, p, "reference GetIndex") : kHostErrParam;
  if (st == 0 && p->form != kHostFormIndex) st = kHostErrNoSuchKey;
  if (st == 0) *index = p->number;
  return st;
}
HostStatus RGetName(HostActionReference r, char* buffer, uint32_t size) {
  const RefPart* p;
  HostStatus st = buffer ? First(r, p, "reference GetName") : kHostErrParam;
  if (st == 0 && p->form != kHostFormName) st = kHostErrNoSuchKey;
  // As in DGetString, the terminator must fit as well: a name of 3 bytes needs a size of at least
  // 4.
  if (st == 0 && p->name.size() >= size) st = kHostErrBufferTooSmall;
  if (st == 0) std::memcpy(buffer, p->name.c_str(), p->name.size() + 1);
  return st;
}
HostStatus RGetIdentifier(HostActionReference r, uint32_t* id) {
  const RefPart* p;
  HostStatus st = id ? First(r, p, "reference GetIdentifier") : kHostErrParam;
  if (st == 0 && p->form != kHostFormIdentifier) st = kHostErrNoSuchKey;
  if (st == 0) *id = p->number;
  return st;
}
// Returns a new reference to everything around the innermost part, which the caller must free.
// Repeating the call on each result walks outwards until one part is left.
HostStatus RGetContainer(HostActionReference r, HostActionReference* container) {
  Reference* x;
  HostStatus st = container ? CheckRef(r, x, "reference GetContainer") : kHostErrParam;
  // At least two parts are needed, since a single one has no container. With three parts the
  // result holds the second and third, and the second becomes its front.
  if (st == 0 && x->parts.size() < 2) st = kHostErrNoSuchKey;
  if (st == 0) {
    Reference rest;
    rest.parts.assign(x->parts.begin() + 1, x->parts.end());
    *container = NewReferenceObject(std::move(rest));
  }
  return st;
}

// Position decides here too: RPutIndex and RPutIdentifier have the same signature, as do RGetIndex
// and RGetIdentifier, so a swap would compile and go unnoticed.
const HostActionReferenceSuite kReferenceSuite = {RMake,          RFree,         RPutEnumerated,  RPutIndex,
                                                  RPutName,       RPutIdentifier, RGetForm,       RGetDesiredClass,
                                                  RGetEnumerated, RGetIndex,     RGetName,        RGetIdentifier,
                                                  RGetContainer};

// ------------------------------------------- entry-by-entry procedures

struct ReadState {
  // A parsed copy owned by the reader, so changes to the handle after opening do not affect the
  // entries being delivered.
  Descriptor descriptor;
  size_t next = 0;     // entry getKeyProc delivers next
  size_t current = 0;  // entry the getters read (next - 1)
  // False until the first successful GetKey. It is needed because current starts at 0, which would
  // otherwise look like a valid entry.
  bool haveCurrent = false;
};

// Collects the entries between OpenWrite and CloseWrite; nothing is serialised before the close.
struct WriteState {
  Descriptor descriptor;
};

// A function-local static is built on first use. Open readers and writers have tables of their
// own, apart from the session's descriptors, so a reference from the suite has no meaning here.
ObjectTable<ReadState>& Readers() {
  static ObjectTable<ReadState> t;
  return t;
}
ObjectTable<WriteState>& Writers() {
  static ObjectTable<WriteState> t;
  return t;
}

HostReadDescriptorRef OpenRead(HostHandle h, const HostKeyID* keys) {
  if (!CallbackAllowed("openReadDescriptorProc")) return nullptr;
  HandleBlock* b = HostSession::current().findHandle(h);
  if (!b) {
    Terminal::trace("openReadDescriptor: unknown handle");
    return nullptr;
  }
  // The whole handle is parsed at opening, so malformed data is refused here with a null reader
  // rather than halfway through the entries.
  auto parsed = Descriptor::parse(b->bytes.data(), b->bytes.size());
  if (!parsed) {
    Terminal::trace("openReadDescriptor: the handle holds no descriptor");
    return nullptr;
  }
  if (Terminal::tracing()) {
    std::string k;
    // The caller's list ends with a zero key and may be null. It is used only for this trace line,
    // which shows at most 4096 keys; GetKey delivers the descriptor's entries whether or not they
    // are listed.
    for (int i = 0; keys && keys[i] && i < 4096; ++i) k += " " + FourCCName(keys[i]);
    Terminal::trace("openReadDescriptor, keys" + (k.empty() ? std::string(" (none)") : k));
  }
  auto st = std::make_unique<ReadState>();
  st->descriptor = std::move(*parsed);
  return reinterpret_cast<HostReadDescriptorRef>(Readers().add(std::move(st)));
}

int16_t CloseRead(HostReadDescriptorRef r) {
  if (!CallbackAllowed("closeReadDescriptorProc")) return kHostErrParam;
  return Readers().remove(r) ? 0 : kHostErrBadObject;
}

// Advances the reader and makes the entry current for the typed getters. With two entries, the
// first call sets current 0 and next 1, the second current 1 and next 2, and the third returns 0.
HostBool GetKey(HostReadDescriptorRef r, HostKeyID* key, HostTypeID* type, int32_t* flags) {
  if (!CallbackAllowed("getKeyProc")) return 0;
  ReadState* st = Readers().find(r);
  // A zero result covers the end of the entries, an unknown reader and a null key pointer alike.
  // The state is not touched, so after the end the getters still read the last entry.
  if (!st || !key || st->next >= st->descriptor.size()) return 0;
  st->current = st->next++;
  st->haveCurrent = true;
  *key = st->descriptor.keyAt(st->current);
  if (type) *type = TypeOf(st->descriptor.valueAt(st->current));
  if (flags) *flags = 0;
  Terminal::trace("getKey -> " + FourCCName(*key) + " " + DescribeValue(st->descriptor.valueAt(st->current)));
  return 1;
}

// Finds the current entry for the typed getters, or null if there is none or it holds another
// type. It does not advance, so the same entry may be read again or tried with another getter.
template <typename T>
const T* Current(HostReadDescriptorRef r, const char* what) {
  if (!CallbackAllowed(what)) return nullptr;
  ReadState* st = Readers().find(r);
  if (!st || !st->haveCurrent) return nullptr;
  return std::get_if<T>(&st->descriptor.valueAt(st->current));
}

int16_t GetIntegerEntry(HostReadDescriptorRef r, int32_t* v) {
  const int32_t* p = Current<int32_t>(r, "getIntegerProc");
  // Every cause of a null p, including a refused callback or an unknown reader, is reported as
  // kHostErrNoSuchKey, and so is a null output pointer.
  if (!p || !v) return kHostErrNoSuchKey;
  *v = *p;
  return 0;
}
int16_t GetFloatEntry(HostReadDescriptorRef r, double* v) {
  const double* p = Current<double>(r, "getFloatProc");
  if (!p || !v) return kHostErrNoSuchKey;
  *v = *p;
  return 0;
}
int16_t GetUnitFloatEntry(HostReadDescriptorRef r, HostTypeID* unit, double* v) {
  const UnitFloat* p = Current<UnitFloat>(r, "getUnitFloatProc");
  if (!p || !v) return kHostErrNoSuchKey;
  if (unit) *unit = p->unit;
  *v = p->value;
  return 0;
}
int16_t GetBooleanEntry(HostReadDescriptorRef r, HostBool* v) {
  const bool* p = Current<bool>(r, "getBooleanProc");
  if (!p || !v) return kHostErrNoSuchKey;
  *v = *p ? 1 : 0;
  return 0;
}
int16_t GetEnumeratedEntry(HostReadDescriptorRef r, HostTypeID* type, HostTypeID* v) {
  const Enumerated* p = Current<Enumerated>(r, "getEnumeratedProc");
  if (!p || !v) return kHostErrNoSuchKey;
  if (type) *type = p->type;
  *v = p->value;
  return 0;
}
int16_t GetTextEntry(HostReadDescriptorRef r, char* buffer, int32_t size) {
  const Text* p = Current<Text>(r, "getTextProc");
  if (!p || !buffer || size <= 0) return kHostErrNoSuchKey;
  // Unlike DGetString, this shortens a text that does not fit and still returns 0. One byte is
  // kept for the terminator: with size 4, "hello" arrives as "hel". The size <= 0 test above keeps
  // size - 1 from going negative.
  size_t n = std::min(p->utf8.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, p->utf8.data(), n);
  buffer[n] = '\0';
  return 0;
}

// After the version and the count, the procedures are matched to the record's fields by position.
const HostReadDescriptorProcs kReadProcs = {kHostReadDescriptorProcsVersion,
                                            kHostReadDescriptorProcsCount,
                                            OpenRead,
                                            CloseRead,
                                            GetKey,
                                            GetIntegerEntry,
                                            GetFloatEntry,
                                            GetUnitFloatEntry,
                                            GetBooleanEntry,
                                            GetEnumeratedEntry,
                                            GetTextEntry};

HostWriteDescriptorRef OpenWrite() {
  if (!CallbackAllowed("openWriteDescriptorProc")) return nullptr;
  return reinterpret_cast<HostWriteDescriptorRef>(Writers().add(std::make_unique<WriteState>()));
}

int16_t CloseWrite(HostWriteDescriptorRef w, HostHandle* h) {
  if (!CallbackAllowed("closeWriteDescriptorProc")) return kHostErrParam;
  // take moves the state out of the table, so the writer is closed whatever follows and the state
  // is destroyed on return. Passing a null h discards the collected entries without making a
  // handle.
  std::unique_ptr<WriteState> st = Writers().take(w);
  if (!st) return kHostErrBadObject;
  if (h) *h = HostSession::current().makeHandle(st->descriptor.serialize());
  return 0;
}

// The shared path of the entry writers, as Put is for the suite. Putting a key twice keeps its
// first position and the last value.
int16_t PutEntry(HostWriteDescriptorRef w, HostKeyID key, Value v, const char* what) {
  if (!CallbackAllowed(what)) return kHostErrParam;
  WriteState* st = Writers().find(w);
  if (!st) return kHostErrBadObject;
  // Traced before the put because the next line moves the value away.
  Terminal::trace(std::string(what) + " " + FourCCName(key) + " " + DescribeValue(v));
  st->descriptor.put(key, std::move(v));
  return 0;
}

int16_t PutIntegerEntry(HostWriteDescriptorRef w, HostKeyID k, int32_t v) { return PutEntry(w, k, v, "putIntegerProc"); }
int16_t PutFloatEntry(HostWriteDescriptorRef w, HostKeyID k, double v) { return PutEntry(w, k, v, "putFloatProc"); }
int16_t PutUnitFloatEntry(HostWriteDescriptorRef w, HostKeyID k, HostTypeID u, double v) {
  return PutEntry(w, k, UnitFloat{u, v}, "putUnitFloatProc");
}
int16_t PutBooleanEntry(HostWriteDescriptorRef w, HostKeyID k, HostBool v) {
  // The comparison gives a real bool, so the entry is stored with the type GetBooleanEntry looks
  // for.
  return PutEntry(w, k, v != 0, "putBooleanProc");
}
int16_t PutEnumeratedEntry(HostWriteDescriptorRef w, HostKeyID k, HostTypeID t, HostTypeID v) {
  return PutEntry(w, k, Enumerated{t, v}, "putEnumeratedProc");
}
int16_t PutTextEntry(HostWriteDescriptorRef w, HostKeyID k, const char* text) {
  if (!text) return kHostErrParam;
  return PutEntry(w, k, Text{text}, "putTextProc");
}

const HostWriteDescriptorProcs kWriteProcs = {kHostWriteDescriptorProcsVersion,
                                              kHostWriteDescriptorProcsCount,
                                              OpenWrite,
                                              CloseWrite,
                                              PutIntegerEntry,
                                              PutFloatEntry,
                                              PutUnitFloatEntry,
                                              PutBooleanEntry,
                                              PutEnumeratedEntry,
                                              PutTextEntry};

}  // namespace

// The tables have internal linkage, and these four accessors hand out their addresses. They are
// constant and last as long as the program, so the pointers may be kept and must not be freed.
const HostActionDescriptorSuite* ActionDescriptorSuiteTable() { return &kDescriptorSuite; }
const HostActionReferenceSuite* ActionReferenceSuiteTable() { return &kReferenceSuite; }
const HostReadDescriptorProcs* ReadDescriptorProcsTable() { return &kReadProcs; }
const HostWriteDescriptorProcs* WriteDescriptorProcsTable() { return &kWriteProcs; }

}  // namespace plughost
