/*
 * Turns each console action into a host event: a reference names the target, a descriptor carries
 * it with the parameters, and PlaySilently or PlayPlugin plays the event. Selecting, deleting and
 * closing share PlayOnReference, while duplicating and setting the opacity fill descriptors of
 * their own. Most actions work on whatever is current in the host at that moment, so a caller that
 * wants its source back reads the index before duplicating and selects it afterwards.
 */
#include "HostActions.h"

#include "ConsoleSuites.h"
#include "tvsdk/HostErrors.h"

TARVELLO_NS_BEGIN

namespace {

// The listener's ReadFilteringData looks up settings under the same key through a constant of its
// own, so the two must stay equal.
constexpr HostKeyID kSettingsKey = 'pdRw';
constexpr HostKeyID kRunFromConsoleKey = 'cnRn';
constexpr int32_t kDuplicateVersion = 2;

// A descriptor or reference the action made, freed through its suite when
// the action ends. The suite is held once something was made, so freeing
// cannot throw.
template <typename Object, typename Suite, THostSuite<Suite>& Holder>
class TOwnedObject {
 public:
  TOwnedObject() = default;
  ~TOwnedObject() {
    // Still null when no Make or Play filled it; then the suite is not asked for at all.
    if (m_Object)
      if (const Suite* suite = Holder.TryGet()) suite->Free(m_Object);
  }
  // A copy would free the same host object a second time.
  TOwnedObject(const TOwnedObject&) = delete;
  TOwnedObject& operator=(const TOwnedObject&) = delete;
  // The host writes the new object straight into the holder. Whatever was held before is not
  // freed, so use it once per holder.
  Object* Out() { return &m_Object; }
  Object Get() const { return m_Object; }

 private:
  Object m_Object = nullptr;
};

using COwnedDescriptor = TOwnedObject<HostActionDescriptor, HostActionDescriptorSuite, sPSActionDescriptor>;
using COwnedReference = TOwnedObject<HostActionReference, HostActionReferenceSuite, sPSActionReference>;

// A reference to the current object of the class.
HostStatus MakeTarget(COwnedReference& reference, HostTypeID classID) {
  // The holder owns the reference from here on, so it is freed even when the next step fails.
  HostStatus error = sPSActionReference->Make(reference.Out());
  if (!error) error = sPSActionReference->PutEnumerated(reference.Get(), classID, kHostEnumOrdinal, kHostEnumTarget);
  return error;
}

// A reference to the object of the class at that index.
HostStatus MakeIndexed(COwnedReference& reference, HostTypeID classID, int32_t index) {
  HostStatus error = sPSActionReference->Make(reference.Out());
  if (!error) error = sPSActionReference->PutIndex(reference.Get(), classID, static_cast<uint32_t>(index));
  return error;
}

// Plays the event with the descriptor silently and frees its result.
HostStatus PlaySilently(HostTypeID event, HostActionDescriptor descriptor) {
  COwnedDescriptor result;
  return sPSActionControl->Play(result.Out(), event, descriptor, kHostPlaySilent);
}

// Plays an event whose descriptor holds one reference under "null".
bool PlayOnReference(HostTypeID event, const COwnedReference& reference, HostStatus error) {
  COwnedDescriptor descriptor;
  // The status of building the reference comes in as error: when that failed, nothing is made or
  // played here and the answer is false. Callers can therefore pass their status on unchecked.
  if (!error) error = sPSActionDescriptor->Make(descriptor.Out());
  if (!error) error = sPSActionDescriptor->PutReference(descriptor.Get(), kHostKeyNull, reference.Get());
  if (!error) error = PlaySilently(event, descriptor.Get());
  return error == 0;
}

// The item index of the current object of the class.
bool GetItemIndex(HostTypeID classID, int32_t& index) {
  COwnedReference reference;
  COwnedDescriptor properties;
  HostStatus error = MakeTarget(reference, classID);
  if (!error) error = sPSActionControl->Get(properties.Out(), reference.Get());
  HostBool has = 0;
  if (!error) error = sPSActionDescriptor->HasKey(properties.Get(), kHostKeyItemIndex, &has);
  // A missing key is no error to HasKey, so it is made one here; otherwise the 0 in item would
  // pass for a real index.
  if (!error && !has) error = kHostErrNoSuchKey;
  int32_t item = 0;
  if (!error) error = sPSActionDescriptor->GetInteger(properties.Get(), kHostKeyItemIndex, &item);
  // Written only on success: the listener's -1 survives a failed read.
  if (!error) index = item;
  return error == 0;
}

// The host's text of why a play failed, or "".
std::string FailureText(HostActionDescriptor result) {
  HostBool has = 0;
  uint32_t length = 0;
  if (sPSActionDescriptor->HasKey(result, kHostKeyFailureText, &has) != 0 || !has ||
      sPSActionDescriptor->GetStringLength(result, kHostKeyFailureText, &length) != 0)
    return std::string();
  // One character more than the text, for the terminating NUL: a length of 5 gives a buffer of 6,
  // GetString is told 6, and resize cuts the text back to 5.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (sPSActionDescriptor->GetString(result, kHostKeyFailureText, text.data(), length + 1) != 0) return std::string();
  text.resize(length);
  return text;
}

}  // namespace

bool PlayPlugin(const char* eventStringID, const char* data, int32_t length, bool showDialog,
                PlayOutcome* outcome) {
  COwnedDescriptor descriptor;
  HostStatus error = 0;
  // Without settings no descriptor is made, error stays 0, and the event is still played, with a
  // null descriptor.
  if (length > 0) {
    error = sPSActionDescriptor->Make(descriptor.Out());
    if (!error) error = sPSActionDescriptor->PutData(descriptor.Get(), kSettingsKey, length, data);
    if (!error) error = sPSActionDescriptor->PutInteger(descriptor.Get(), kRunFromConsoleKey, 1);
  }
  HostTypeID event = 0;
  if (!error) error = sPSActionControl->StringIDToTypeID(eventStringID, &event);
  std::string why;
  if (!error) {
    COwnedDescriptor result;
    error = sPSActionControl->Play(result.Out(), event, descriptor.Get(),
                                   showDialog ? kHostPlayShowDialog : kHostPlaySilent);
    // Read inside this block because the result descriptor is freed at its end. A cancelled run
    // needs no reason, and the host may have left no result to read.
    if (error && error != kHostErrUserCancelled && result.Get()) why = FailureText(result.Get());
  }
  if (outcome) {
    outcome->cancelled = error == kHostErrUserCancelled;
    outcome->failure.clear();
    // The number also covers a step that failed before the play, when there is no host text:
    // status -50 gives "error -50".
    if (error && !outcome->cancelled) outcome->failure = why.empty() ? "error " + std::to_string(error) : why;
  }
  return error == 0 || error == kHostErrUserCancelled;
}

bool DuplicateDocument(const char* name) {
  COwnedReference document;
  COwnedDescriptor descriptor;
  HostStatus error = MakeTarget(document, kHostClassDocument);
  if (!error) error = sPSActionDescriptor->Make(descriptor.Out());
  if (!error) error = sPSActionDescriptor->PutReference(descriptor.Get(), kHostKeyNull, document.Get());
  // Null and an empty name both leave the key out, whereas DuplicateLayer passes an empty name on.
  if (!error && name && *name) error = sPSActionDescriptor->PutString(descriptor.Get(), kHostKeyName, name);
  if (!error) error = PlaySilently(kHostEventDuplicate, descriptor.Get());
  return error == 0;
}

bool DuplicateLayer(int32_t documentIndex, const char* name) {
  COwnedReference layer, document;
  COwnedDescriptor descriptor;
  HostStatus error = MakeTarget(layer, kHostClassLayer);
  // Just -1 stands for the current document; any other value, negative ones included, goes on as
  // an index.
  if (!error)
    error = documentIndex == -1 ? MakeTarget(document, kHostClassDocument)
                                : MakeIndexed(document, kHostClassDocument, documentIndex);
  if (!error) error = sPSActionDescriptor->Make(descriptor.Out());
  if (!error) error = sPSActionDescriptor->PutReference(descriptor.Get(), kHostKeyNull, layer.Get());
  if (!error) error = sPSActionDescriptor->PutReference(descriptor.Get(), kHostKeyTo, document.Get());
  if (!error) error = sPSActionDescriptor->PutInteger(descriptor.Get(), kHostKeyVersion, kDuplicateVersion);
  if (!error && name) error = sPSActionDescriptor->PutString(descriptor.Get(), kHostKeyName, name);
  if (!error) error = PlaySilently(kHostEventDuplicate, descriptor.Get());
  return error == 0;
}

bool SetLayerOpacity(int32_t percent) {
  COwnedReference layer;
  COwnedDescriptor descriptor, properties;
  HostStatus error = MakeTarget(layer, kHostClassLayer);
  if (!error) error = sPSActionDescriptor->Make(descriptor.Out());
  if (!error) error = sPSActionDescriptor->PutReference(descriptor.Get(), kHostKeyNull, layer.Get());
  // The new value travels in a second descriptor, nested under the "to" key as a layer object that
  // holds nothing but the opacity. The percentage is passed on as given, without clamping.
  if (!error) error = sPSActionDescriptor->Make(properties.Out());
  if (!error) error = sPSActionDescriptor->PutUnitFloat(properties.Get(), kHostKeyOpacity, kHostUnitPercent, percent);
  if (!error) error = sPSActionDescriptor->PutObject(descriptor.Get(), kHostKeyTo, kHostClassLayer, properties.Get());
  if (!error) error = PlaySilently(kHostEventSet, descriptor.Get());
  return error == 0;
}

bool GetLayerIndex(int32_t& index) {
  int32_t item = 0;
  if (!GetItemIndex(kHostClassLayer, item)) return false;
  // Item index 3 becomes 2, and SetLayerIndex hands that 2 to PutIndex without adding the 1 back.
  // Keep the two in step when changing either.
  index = item - 1;
  return true;
}

bool SetLayerIndex(int32_t index) {
  COwnedReference layer;
  const HostStatus error = MakeIndexed(layer, kHostClassLayer, index);
  return PlayOnReference(kHostEventSelect, layer, error);
}

// Unlike a layer's, a document's item index is not shifted: the number read here is the one
// SetImageIndex passes to PutIndex.
bool GetImageIndex(int32_t& index) { return GetItemIndex(kHostClassDocument, index); }

bool SetImageIndex(int32_t index) {
  COwnedReference document;
  const HostStatus error = MakeIndexed(document, kHostClassDocument, index);
  return PlayOnReference(kHostEventSelect, document, error);
}

// Removes whichever layer is current, so the listener calls it before selecting the source again;
// in the reverse order the source itself would be deleted.
bool DeleteLayer() {
  COwnedReference layer;
  const HostStatus error = MakeTarget(layer, kHostClassLayer);
  return PlayOnReference(kHostEventDelete, layer, error);
}

// Plays the delete event on the document, not a separate close event. As with DeleteLayer, it has
// to come before the source is selected again.
bool CloseDocument() {
  COwnedReference document;
  const HostStatus error = MakeTarget(document, kHostClassDocument);
  return PlayOnReference(kHostEventDelete, document, error);
}

TARVELLO_NS_END
