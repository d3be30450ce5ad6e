// The host's action system: event identifiers, playing events, reading
// object properties, and the listeners that hear about every event.
//
// Filter events (a plug-in's manifest Event) are played by running the
// filter on the current document. Built-in events (duplicate, set, select)
// and property reads (Get) are served by handlers that the automation side
// of the host registers with setEventHandler and setGetHandler; without one,
// playing such an event fails with kHostErrUnknownEvent.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Descriptor.h"
#include "SuiteRegistry.h"
#include "tvsdk/ActionControlSuite.h"

namespace plughost {

class HostSession;
class Plugin;
struct FilterRunResult;

class ActionControl {
 public:
  explicit ActionControl(HostSession& session);

  // String identifiers and type identifiers. Unknown strings get a new
  // identifier that stays the same for the process; a four-character string
  // is its own code.
  HostTypeID typeID(const std::string& stringID);
  std::optional<std::string> stringID(HostTypeID typeID) const;
  // The event of a filter plug-in: its manifest Event, or its name when it
  // declares none.
  HostTypeID eventOf(const Plugin& plugin);

  using EventHandler = std::function<HostStatus(const Descriptor* descriptor, int32_t options, Descriptor& result)>;
  using GetHandler = std::function<HostStatus(const Reference& reference, Descriptor& result)>;
  // An empty handler removes the event's.
  void setEventHandler(HostTypeID event, EventHandler handler);
  void setGetHandler(GetHandler handler);

  // Runs a filter as an event on the current document and notifies the
  // listeners when it succeeds. Throws HostFailure for faults of the
  // plug-in or the document (see RunFilter).
  FilterRunResult runFilterEvent(Plugin& plugin, const Descriptor* descriptor, int16_t playInfo,
                                 bool restoreOnFailure);

  // Play from a plug-in: any event, never throws.
  HostStatus play(HostTypeID event, const Descriptor* descriptor, int32_t options, Descriptor& result);
  HostStatus get(const Reference& reference, Descriptor& result);

  HostStatus addListener(Plugin* plugin, HostTypeID eventClass, HostNotifyProc proc, void* data);
  HostStatus removeListener(Plugin* plugin, HostTypeID eventClass);
  size_t listenerCount() const { return listeners_.size(); }

  // What the listeners did while they were told of one event: how many
  // events they played, and the first play that failed (or the first rule a
  // listener broke), described for the user.
  struct FollowUp {
    size_t plays = 0;
    std::string failure;
  };
  // Calls every listener of the event (or of every event). Listeners may
  // play events, which notify the listeners in turn.
  FollowUp notify(HostTypeID event, const Descriptor& descriptor);

  // "Zephyra" for a filter's event, the string identifier of others.
  std::string eventName(HostTypeID event) const;

  // The suites an automation plug-in holds from its start-up on.
  SuiteLedger& ledgerOf(Plugin* plugin) { return ledgers_[plugin]; }

 private:
  struct Listener {
    Plugin* plugin;
    HostTypeID eventClass;
    HostNotifyProc proc;
    void* data;
  };

  HostSession& session_;
  std::map<std::string, HostTypeID> ids_;
  std::map<HostTypeID, std::string> names_;
  HostTypeID nextDynamic_ = 0x00000100;
  std::map<HostTypeID, EventHandler> handlers_;
  GetHandler getHandler_;
  HostStatus playEvent(HostTypeID event, const Descriptor* descriptor, int32_t options, Descriptor& result);

  std::vector<Listener> listeners_;
  std::map<Plugin*, SuiteLedger> ledgers_;
  // One entry per notification in progress (innermost last): the listener
  // being called and what the listeners did so far.
  struct Notification {
    Plugin* listener = nullptr;
    FollowUp followUp;
  };
  std::vector<Notification> notifying_;
};

}  // namespace plughost
