// The basic suite: suites by name and version, and the bookkeeping that
// checks every acquisition is released again.
//
// Acquisitions are counted against the plug-in call that is running (the
// innermost one: a filter played from inside an automation plug-in's call
// counts against the filter). A filter's calls must each end balanced; an
// automation plug-in's count runs from its start-up to its shutdown.
#pragma once

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tvsdk/BasicSuite.h"

namespace plughost {

class Plugin;

using SuiteLedger = std::map<std::pair<std::string, int32_t>, int>;

class SuiteRegistry {
 public:
  SuiteRegistry();

  const HostBasicSuite* basicSuite() const;
  void add(const std::string& name, int32_t version, const void* table);
  // Withdraws a suite: acquiring it fails from now on (tests of plug-ins
  // that must cope without one).
  void remove(const std::string& name, int32_t version) { suites_.erase({name, version}); }

  HostStatus acquire(const char* name, int32_t version, const void** suite);
  HostStatus release(const char* name, int32_t version);

  // Suites still held in a ledger, as "Name v1 (2 times)".
  static std::vector<std::string> outstanding(const SuiteLedger& ledger);

  // One running call of a plug-in's code; acquisitions made while it is the
  // innermost frame go to its ledger.
  class Frame {
   public:
    Frame(SuiteRegistry& registry, Plugin* plugin, SuiteLedger* ledger, std::string what);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

   private:
    SuiteRegistry& registry_;
  };

  // True on the thread that created the registry (the host's main thread).
  bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
  // The plug-in whose call is running, or null.
  Plugin* currentPlugin() const;
  bool inCall() const { return !frames_.empty(); }

 private:
  struct FrameInfo {
    Plugin* plugin;
    SuiteLedger* ledger;
    std::string what;
  };
  std::map<std::pair<std::string, int32_t>, const void*> suites_;
  std::vector<FrameInfo> frames_;
  std::thread::id mainThread_;
};

}  // namespace plughost
