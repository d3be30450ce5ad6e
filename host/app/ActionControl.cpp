/*
 * Plays events by numeric ID and tells listening plug-ins about the ones that succeed. An event
 * goes first to a handler set for its ID, otherwise to a filter plug-in found through its string
 * ID. Two maps, kept in step, translate between string IDs and type IDs. A listener may play
 * further events while it is being notified, so notifications nest: a stack holds one entry per
 * notification in progress, and plays made inside it are counted there. The C functions at the end
 * check the call and its handles, then pass it to the current session's object.
 */
#include "ActionControl.h"

#include <cstdint>
#include <cstring>

#include "FilterRun.h"
#include "ForeignSettings.h"
#include "FourCC.h"
#include "HostFailure.h"
#include "HostSession.h"
#include "SettingsDocuments.h"
#include "Terminal.h"
#include "tvsdk/HostErrors.h"

namespace plughost {

ActionControl::ActionControl(HostSession& session) : session_(session) {
  // Filled into both maps first, so that typeID finds these names before it tries a four-character
  // code or the counter.
  const std::pair<const char*, HostTypeID> builtIn[] = {
      {"duplicate", kHostEventDuplicate},
      {"set", kHostEventSet},
      {"select", kHostEventSelect},
      {"delete", kHostEventDelete}};
  for (const auto& [name, id] : builtIn) {
    ids_[name] = id;
    names_[id] = name;
  }
}

// A string seen before keeps its ID. A new one gets its four-character code if it parses as one,
// otherwise the next number of the counter, and is entered in both maps so that stringID can turn
// it back.
HostTypeID ActionControl::typeID(const std::string& stringID) {
  auto it = ids_.find(stringID);
  if (it != ids_.end()) return it->second;
  HostTypeID id;
  if (!ParseFourCC(stringID, id)) id = nextDynamic_++;
  ids_[stringID] = id;
  names_[id] = stringID;
  return id;
}

// An ID that was never registered still has a string if it is a readable four-character code:
// FourCCName then gives six characters, quotes included, and 'abcd' yields abcd. For other unknown
// IDs the result is empty.
std::optional<std::string> ActionControl::stringID(HostTypeID typeID) const {
  auto it = names_.find(typeID);
  if (it != names_.end()) return it->second;
  std::string s = FourCCName(typeID);
  if (s.size() == 6 && s.front() == '\'') return s.substr(1, 4);
  return std::nullopt;
}

// A manifest without an event ID makes the plug-in's name its event. playEvent follows the same
// rule when it searches by name.
HostTypeID ActionControl::eventOf(const Plugin& plugin) {
  return typeID(plugin.manifest().eventID.empty() ? plugin.name() : plugin.manifest().eventID);
}

// An empty handler removes the entry, so playEvent looks for a filter again instead of calling an
// empty function.
void ActionControl::setEventHandler(HostTypeID event, EventHandler handler) {
  if (handler)
    handlers_[event] = std::move(handler);
  else
    handlers_.erase(event);
}
void ActionControl::setGetHandler(GetHandler handler) { getHandler_ = std::move(handler); }

// Throws HostFailure when no document is open. Listeners hear only of a run with result 0, and get
// the descriptor it recorded or an empty one. What they played in answer, and the first failure
// among it, is returned with the run's result.
FilterRunResult ActionControl::runFilterEvent(Plugin& plugin, const Descriptor* descriptor, int16_t playInfo,
                                             bool restoreOnFailure) {
  Document* doc = session_.currentDocument();
  if (!doc) throw HostFailure(kExitInput, "no document is open");
  FilterRunOptions options;
  options.playInfo = playInfo;
  options.descriptor = descriptor;
  options.restoreOnFailure = restoreOnFailure;
  FilterRunResult r = RunFilter(session_, plugin, *doc, options);
  if (r.result == 0) {
    FollowUp f = notify(eventOf(plugin), r.recorded ? *r.recorded : Descriptor());
    r.followUpPlays = f.plays;
    r.followUpFailure = std::move(f.failure);
  }
  return r;
}

std::string ActionControl::eventName(HostTypeID event) const {
  auto name = stringID(event);
  if (!name) return FourCCName(event);
  if (Plugin* p = session_.plugins().findByEvent(*name)) return p->name();
  return *name;
}

HostStatus ActionControl::play(HostTypeID event, const Descriptor* descriptor, int32_t options, Descriptor& result) {
  // A listener's play counts towards the notification it answers.
  const size_t depth = notifying_.size();
  // Runs before the stack entry is touched, because a nested notify may grow the vector and move
  // its entries. That is why the depth is kept as a number and not as a reference.
  const HostStatus st = playEvent(event, descriptor, options, result);
  // A failure tells the player why, for its user.
  if (st != 0 && st != kHostErrUserCancelled && !result.get<Text>(kHostKeyFailureText))
    result.put(kHostKeyFailureText, Text{"\"" + eventName(event) + "\" failed with " + StatusText(st)});
  // For example, a listener answering an outermost event plays another: depth is 1, the inner
  // notify pushes and pops a second entry, and the play is counted in entry 0. A cancelled play
  // counts too, but is not a failure; only the first failure is kept.
  if (depth > 0) {
    Notification& n = notifying_[depth - 1];
    ++n.followUp.plays;
    if (st != 0 && st != kHostErrUserCancelled && n.followUp.failure.empty())
      n.followUp.failure = "the automation plug-in '" + (n.listener ? n.listener->name() : std::string("?")) +
                           "' played \"" + eventName(event) + "\" in answer, which failed with " + StatusText(st);
  }
  return st;
}

HostStatus ActionControl::playEvent(HostTypeID event, const Descriptor* descriptor, int32_t options,
                                    Descriptor& result) {
  auto name = stringID(event);
  Terminal::trace("play " + (name ? "\"" + *name + "\"" : FourCCName(event)) + " with option " +
                  std::to_string(options));
  // A handler wins over a filter with the same event and receives the options unchecked, since the
  // test for the two dialog options comes further down.
  if (auto h = handlers_.find(event); h != handlers_.end()) {
    HostStatus st = h->second(descriptor, options, result);
    if (st == 0) notify(event, descriptor ? *descriptor : Descriptor());
    return st;
  }
  Plugin* plugin = name ? session_.plugins().findByEvent(*name) : nullptr;
  if (!plugin && name) {
    plugin = session_.plugins().find(*name);
    // A filter that declares its own event ID can be played by that ID only, so a match by name
    // alone is dropped.
    if (plugin && !plugin->manifest().eventID.empty()) plugin = nullptr;
  }
  if (!plugin || plugin->manifest().kind != PluginKind::Filter) {
    result.put(kHostKeyFailureText, Text{"no filter plays the event \"" + eventName(event) + "\""});
    return kHostErrUnknownEvent;
  }
  if (options != kHostPlayShowDialog && options != kHostPlaySilent) return kHostErrParam;
  try {
    // A plug-in's preset of another filter is refused, as plughost's own
    // settings options are, before the filter runs.
    if (const RawData* document = descriptor ? descriptor->get<RawData>(kSettingsDocumentKey) : nullptr)
      RefuseOtherFiltersSettings(std::string(document->bytes.begin(), document->bytes.end()), *plugin,
                                 session_.plugins(), "the preset played for " + plugin->name());
    FilterRunResult r = runFilterEvent(*plugin, descriptor, static_cast<int16_t>(options), true);
    // The recorded descriptor replaces the whole result, so the failure text has to be put in
    // after it or it would be lost.
    if (r.recorded) result = *r.recorded;
    if (r.result != 0 && r.result != kHostErrUserCancelled)
      result.put(kHostKeyFailureText, Text{"the plug-in '" + plugin->name() + "' reported " + ResultText(r.result)});
    return r.result;
  } catch (const HostFailure& f) {
    Terminal::message(f.what());
    result.put(kHostKeyFailureText, Text{f.what()});
    // The failure becomes a status here, so the player gets an error code and a text instead of an
    // exception.
    return f.code() == kExitModeRefused ? kHostErrUnsupported : kHostErrParam;
  }
}

HostStatus ActionControl::get(const Reference& reference, Descriptor& result) {
  Terminal::trace("get " + DescribeReference(reference));
  if (!getHandler_) return kHostErrUnknownEvent;
  return getHandler_(reference, result);
}

HostStatus ActionControl::addListener(Plugin* plugin, HostTypeID eventClass, HostNotifyProc proc, void* data) {
  if (!plugin || !proc) return kHostErrParam;
  // There is one entry per plug-in and event class. Adding it again swaps the procedure and data
  // but keeps its place in the calling order, and so removeListener can stop at its first match.
  for (Listener& l : listeners_) {
    if (l.plugin == plugin && l.eventClass == eventClass) {
      l.proc = proc;
      l.data = data;
      return 0;
    }
  }
  listeners_.push_back({plugin, eventClass, proc, data});
  Terminal::trace("listener added for " + FourCCName(eventClass) + " by '" + plugin->name() + "'");
  return 0;
}

HostStatus ActionControl::removeListener(Plugin* plugin, HostTypeID eventClass) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->plugin == plugin && it->eventClass == eventClass) {
      listeners_.erase(it);
      return 0;
    }
  }
  return kHostErrParam;
}

ActionControl::FollowUp ActionControl::notify(HostTypeID event, const Descriptor& descriptor) {
  // A copy: listeners may add or remove listeners while they run.
  std::vector<Listener> targets;
  // Targets are fixed before the first call: a listener removed by an earlier one in this round is
  // still called, and one added now waits for the next event.
  for (const Listener& l : listeners_)
    if (l.eventClass == kHostEventClassAll || l.eventClass == event) targets.push_back(l);
  notifying_.emplace_back();
  const size_t depth = notifying_.size();
  for (const Listener& l : targets) {
    Terminal::trace("notify '" + l.plugin->name() + "' of " + FourCCName(event));
    // Lets play name the plug-in at fault if this listener's own play fails.
    notifying_[depth - 1].listener = l.plugin;
    // Each listener gets a fresh copy under its own handle, so changes one makes do not reach the
    // next. The handle is removed after the call and must not be kept.
    auto* obj = session_.descriptors().add(std::make_unique<Descriptor>(descriptor));
    {
      SuiteRegistry::Frame frame(session_.suites(), l.plugin, &ledgerOf(l.plugin), "listener");
      try {
        l.proc(event, reinterpret_cast<HostActionDescriptor>(obj), 0, l.data);
      } catch (...) {
        // Recorded as a violation, so the takeViolations call below picks it up and the remaining
        // listeners still run.
        session_.contractViolation("let an exception escape from its event listener");
      }
    }
    session_.descriptors().remove(obj);
    // A rule the listener broke belongs to it, not to the filter that runs
    // next.
    std::vector<std::string> broken = session_.takeViolations();
    // Looked up again after the listener has returned, as its plays may have moved the vector's
    // entries. A failed play noted earlier takes precedence over a broken rule.
    FollowUp& f = notifying_[depth - 1].followUp;
    if (!broken.empty() && f.failure.empty())
      f.failure = "the automation plug-in '" + l.plugin->name() + "' broke the interface's rules: it " + broken.front();
  }
  // Nested notifications have removed their own entries by now, so the last one belongs to this
  // call.
  FollowUp result = std::move(notifying_.back().followUp);
  notifying_.pop_back();
  return result;
}

// ------------------------------------------------------------ the suite

namespace {

ActionControl& Actions() { return HostSession::current().actions(); }

HostStatus CPlay(HostActionDescriptor* result, HostTypeID event, HostActionDescriptor descriptor, int32_t options) {
  if (!CallbackAllowed("Play")) return kHostErrParam;
  HostSession& s = HostSession::current();
  // Cleared before the descriptor is checked, so a bad handle leaves the caller with null and not
  // an old value.
  if (result) *result = nullptr;
  const Descriptor* in = nullptr;
  if (descriptor) {
    in = s.descriptors().find(descriptor);
    if (!in) return kHostErrBadObject;
  }
  // The play works on a copy because handlers, filters and listeners run meanwhile and could
  // change or release the caller's descriptor.
  Descriptor copy = in ? *in : Descriptor();
  Descriptor out;
  HostStatus st = Actions().play(event, in ? &copy : nullptr, options, out);
  // Registered after a failed play as well, since the descriptor then carries the failure text.
  if (result) *result = reinterpret_cast<HostActionDescriptor>(s.descriptors().add(std::make_unique<Descriptor>(std::move(out))));
  Terminal::trace("play -> " + std::to_string(st));
  return st;
}

HostStatus CGet(HostActionDescriptor* result, HostActionReference reference) {
  if (!CallbackAllowed("Get")) return kHostErrParam;
  HostSession& s = HostSession::current();
  if (!result || !reference) return kHostErrParam;
  *result = nullptr;
  const Reference* ref = s.references().find(reference);
  if (!ref) return kHostErrBadObject;
  Descriptor out;
  HostStatus st = Actions().get(*ref, out);
  // Unlike CPlay, a failed get hands out no descriptor and the result stays null.
  if (st == 0)
    *result = reinterpret_cast<HostActionDescriptor>(s.descriptors().add(std::make_unique<Descriptor>(std::move(out))));
  return st;
}

HostStatus CStringIDToTypeID(const char* stringID, HostTypeID* typeID) {
  if (!CallbackAllowed("StringIDToTypeID")) return kHostErrParam;
  if (!stringID || !typeID) return kHostErrParam;
  *typeID = Actions().typeID(stringID);
  return 0;
}

HostStatus CTypeIDToStringID(HostTypeID typeID, char* buffer, uint32_t size) {
  if (!CallbackAllowed("TypeIDToStringID")) return kHostErrParam;
  if (!buffer) return kHostErrParam;
  auto s = Actions().stringID(typeID);
  if (!s) return kHostErrUnknownEvent;
  // The size must leave room for the terminating zero: "duplicate" has 9 characters, so a size of
  // 9 is refused and 10 is enough.
  if (s->size() >= size) return kHostErrBufferTooSmall;
  std::memcpy(buffer, s->c_str(), s->size() + 1);
  return 0;
}

HostStatus CAddNotify(HostPluginRef ref, HostTypeID eventClass, HostNotifyProc proc, void* data) {
  if (!CallbackAllowed("AddNotify")) return kHostErrParam;
  return Actions().addListener(HostSession::current().plugins().fromRef(ref), eventClass, proc, data);
}

HostStatus CRemoveNotify(HostPluginRef ref, HostTypeID eventClass) {
  if (!CallbackAllowed("RemoveNotify")) return kHostErrParam;
  return Actions().removeListener(HostSession::current().plugins().fromRef(ref), eventClass);
}

// The entries are matched to the suite's members by position, so their order must follow the
// struct's declaration.
const HostActionControlSuite kActionControlSuite = {CPlay,          CGet,          CStringIDToTypeID,
                                                    CTypeIDToStringID, CAddNotify, CRemoveNotify};

}  // namespace

const HostActionControlSuite* ActionControlSuiteTable() { return &kActionControlSuite; }

}  // namespace plughost
