/*
 * Plays events on the session's open documents and their layers by turning a reference into
 * indices and then acting on them. The event handlers take the reference from their descriptor,
 * Get receives it directly, and both ways go through Resolve, which fills a Target. Whatever else
 * the descriptor holds is checked next, and only then is a document changed, so a refused argument
 * leaves no half-made edit. InstallDocumentEvents registers the handlers with the session's action
 * system, bound to that session.
 */
#include "DocumentEvents.h"

#include <cmath>

#include "HostSession.h"
#include "Terminal.h"
#include "tvsdk/ActionReferenceSuite.h"
#include "tvsdk/HostErrors.h"

namespace plughost {

namespace {

// What a reference names: a document, and a layer of it unless it names
// the document itself.
struct Target {
  // Both indices count from 0, whatever the reference used. The layer index means nothing unless
  // isLayer is set.
  size_t document = 0;
  bool isLayer = false;
  size_t layer = 0;
};

bool IsCurrent(const RefPart& part) {
  return part.form == kHostFormEnumerated && part.enumType == kHostEnumOrdinal && part.enumValue == kHostEnumTarget;
}

// A position counts from 1, so with three open documents the number 3 gives index 2, while 0 and 4
// are refused. When two documents share a name, the first in the list is taken. The index is to be
// used only when the status is 0: the branch for the current document writes it before checking
// it.
HostStatus FindDocument(HostSession& s, const RefPart& part, size_t& index) {
  auto& docs = s.documents();
  if (part.classID != kHostClassDocument || docs.empty()) return kHostErrParam;
  if (IsCurrent(part)) {
    index = s.currentDocumentIndex();
    return index < docs.size() ? 0 : kHostErrParam;
  }
  if (part.form == kHostFormIndex) {
    if (part.number < 1 || part.number > docs.size()) return kHostErrParam;
    index = part.number - 1;
    return 0;
  }
  if (part.form == kHostFormName) {
    for (size_t i = 0; i < docs.size(); ++i)
      if (docs[i]->name() == part.name) {
        index = i;
        return 0;
      }
  }
  return kHostErrParam;
}

// Layer positions count from 0, unlike those of documents: with three layers, 0 to 2 are accepted
// and 3 is refused.
HostStatus FindLayer(const Document& doc, const RefPart& part, size_t& index) {
  if (part.classID != kHostClassLayer || doc.layerCount() == 0) return kHostErrParam;
  if (IsCurrent(part)) {
    index = doc.currentLayer();
    return 0;
  }
  if (part.form == kHostFormIndex) {
    if (part.number >= doc.layerCount()) return kHostErrParam;
    index = part.number;
    return 0;
  }
  if (part.form == kHostFormName) {
    for (size_t i = 0; i < doc.layerCount(); ++i)
      if (doc.layer(i).name() == part.name) {
        index = i;
        return 0;
      }
  }
  return kHostErrParam;
}

// Parts run from the inside out: a layer first, then optionally the document that holds it. A
// document in first place must therefore stand alone, and a layer in second place is refused by
// FindDocument.
HostStatus Resolve(HostSession& s, const Reference& r, Target& t) {
  if (r.parts.empty() || r.parts.size() > 2) return kHostErrParam;
  const RefPart& first = r.parts[0];
  if (first.classID == kHostClassDocument) {
    if (r.parts.size() != 1) return kHostErrParam;
    return FindDocument(s, first, t.document);
  }
  if (first.classID != kHostClassLayer) return kHostErrParam;
  // A layer reference without a container means the current document, so that part is built here
  // and goes through the same lookup as a given one.
  RefPart current;
  current.classID = kHostClassDocument;
  current.form = kHostFormEnumerated;
  current.enumType = kHostEnumOrdinal;
  current.enumValue = kHostEnumTarget;
  HostStatus st = FindDocument(s, r.parts.size() == 2 ? r.parts[1] : current, t.document);
  if (st != 0) return st;
  t.isLayer = true;
  return FindLayer(*s.documents()[t.document], first, t.layer);
}

// The target of the descriptor's "null" reference.
HostStatus TargetOf(HostSession& s, const Descriptor* d, Target& t) {
  // A null descriptor fails here, so a handler that gets past this call may dereference d.
  const Reference* r = d ? d->get<Reference>(kHostKeyNull) : nullptr;
  return r ? Resolve(s, *r, t) : kHostErrParam;
}

// The name entry of a duplicate: when it is absent or empty the host names
// the copy ("<name> copy"); present, it must be text.
HostStatus NameOf(const Descriptor& d, const std::string& fallback, std::string& name) {
  // For a layer called Sky, no entry or an empty text gives "Sky copy", the text Dusk gives Dusk,
  // and a number gives kHostErrParam.
  const Value* v = d.find(kHostKeyName);
  const Text* t = v ? std::get_if<Text>(v) : nullptr;
  if (v && !t) return kHostErrParam;
  name = t && !t->utf8.empty() ? t->utf8 : fallback;
  return 0;
}

HostStatus Duplicate(HostSession& s, const Descriptor* d, Descriptor& result) {
  Target t;
  if (HostStatus st = TargetOf(s, d, t)) return st;
  Document& doc = *s.documents()[t.document];
  std::string name;
  if (!t.isLayer) {
    const std::string base = doc.name().empty() ? "Untitled" : doc.name();
    if (HostStatus st = NameOf(*d, base + " copy", name)) return st;
    auto copy = doc.clone();
    copy->setName(name);
    s.openDocument(std::move(copy));
    // The new document is taken to be the last in the list, so the list's size is its position
    // counted from 1.
    result.put(kHostKeyItemIndex, static_cast<int32_t>(s.documents().size()));
    Terminal::trace("duplicated document " + std::to_string(t.document + 1) + " as document " +
                    std::to_string(s.documents().size()) + " \"" + name + "\"");
    return 0;
  }
  // The copy goes into the layer's own document; copying into another one
  // is not offered.
  if (const Value* to = d->find(kHostKeyTo)) {
    const Reference* r = std::get_if<Reference>(to);
    Target into;
    if (!r || Resolve(s, *r, into) != 0 || into.isLayer) return kHostErrParam;
    if (into.document != t.document) return kHostErrUnsupported;
  }
  if (HostStatus st = NameOf(*d, doc.layer(t.layer).name() + " copy", name)) return st;
  const size_t at = doc.duplicateLayer(t.layer, name);
  result.put(kHostKeyItemIndex, static_cast<int32_t>(at + 1));
  Terminal::trace("duplicated layer " + std::to_string(t.layer + 1) + " as layer " + std::to_string(at + 1) + " \"" +
                  name + "\"");
  return 0;
}

HostStatus Set(HostSession& s, const Descriptor* d, Descriptor&) {
  Target t;
  if (HostStatus st = TargetOf(s, d, t)) return st;
  if (!t.isLayer) return kHostErrUnsupported;
  const Object* o = d->get<Object>(kHostKeyTo);
  if (!o || o->classID != kHostClassLayer || !o->value) return kHostErrParam;
  const Descriptor& props = *o->value;
  // Both properties are read and checked before the layer is touched, so a bad name cannot leave a
  // new opacity behind.
  std::optional<int> opacity;
  if (const Value* v = props.find(kHostKeyOpacity)) {
    const UnitFloat* u = std::get_if<UnitFloat>(v);
    // isfinite turns away NaN, which would get past both range comparisons. Rounding goes to the
    // nearest whole percent, so 49.5 becomes 50.
    if (!u || u->unit != kHostUnitPercent || !std::isfinite(u->value) || u->value < 0 || u->value > 100)
      return kHostErrParam;
    opacity = static_cast<int>(std::lround(u->value));
  }
  std::optional<std::string> name;
  if (const Value* v = props.find(kHostKeyName)) {
    const Text* text = std::get_if<Text>(v);
    if (!text) return kHostErrParam;
    name = text->utf8;
  }
  if (!opacity && !name) return kHostErrParam;
  Layer& layer = s.documents()[t.document]->layer(t.layer);
  if (opacity) layer.setOpacity(*opacity);
  if (name) layer.setName(*name);
  Terminal::trace("set layer " + std::to_string(t.layer + 1) + ": opacity " + std::to_string(layer.opacity()) +
                  "%, name \"" + layer.name() + "\"");
  return 0;
}

HostStatus Select(HostSession& s, const Descriptor* d, Descriptor&) {
  Target t;
  if (HostStatus st = TargetOf(s, d, t)) return st;
  s.setCurrentDocument(t.document);
  if (t.isLayer) s.documents()[t.document]->setCurrentLayer(t.layer);
  return 0;
}

HostStatus Delete(HostSession& s, const Descriptor* d, Descriptor&) {
  Target t;
  if (HostStatus st = TargetOf(s, d, t)) return st;
  if (!t.isLayer) return s.closeDocument(t.document) ? 0 : kHostErrParam;
  Document& doc = *s.documents()[t.document];
  if (doc.layerCount() < 2) return kHostErrParam;  // a document keeps one layer
  doc.removeLayer(t.layer);
  return 0;
}

// Reports a layer's position from 1, although an index reference to it counts from 0: the layer
// reported as 3 is asked for as 2. Opacity comes back in percent, the unit Set takes.
HostStatus Get(HostSession& s, const Reference& r, Descriptor& result) {
  Target t;
  if (HostStatus st = Resolve(s, r, t)) return st;
  const Document& doc = *s.documents()[t.document];
  if (!t.isLayer) {
    result.put(kHostKeyItemIndex, static_cast<int32_t>(t.document + 1));
    result.put(kHostKeyName, Text{doc.name()});
    return 0;
  }
  const Layer& layer = doc.layer(t.layer);
  result.put(kHostKeyItemIndex, static_cast<int32_t>(t.layer + 1));
  result.put(kHostKeyName, Text{layer.name()});
  result.put(kHostKeyOpacity, UnitFloat{kHostUnitPercent, static_cast<double>(layer.opacity())});
  return 0;
}

}  // namespace

void InstallDocumentEvents(HostSession& session) {
  using Handler = HostStatus (*)(HostSession&, const Descriptor*, Descriptor&);
  const std::pair<HostTypeID, Handler> events[] = {
      {kHostEventDuplicate, Duplicate}, {kHostEventSet, Set}, {kHostEventSelect, Select}, {kHostEventDelete, Delete}};
  // The handlers keep this pointer, so the session must outlive every call of them.
  HostSession* s = &session;
  for (const auto& entry : events) {
    const Handler handler = entry.second;  // a named copy: clang 14 captures no structured binding
    s->actions().setEventHandler(entry.first, [s, handler](const Descriptor* d, int32_t, Descriptor& result) {
      return handler(*s, d, result);
    });
  }
  s->actions().setGetHandler([s](const Reference& r, Descriptor& result) { return Get(*s, r, result); });
}

}  // namespace plughost
