/*
 * Hands plug-ins named, versioned tables of host functions and counts what each running call still
 * holds. The free functions in the basic suite find the current session and forward to its
 * registry. Every Frame pushes a plug-in and its ledger on a stack, and acquire and release change
 * only the ledger on top, so a plug-in can use suites only while a Frame exists. Misuse such as a
 * wrong thread or an unmatched release is reported to the session as a contract violation.
 */
#include "SuiteRegistry.h"

#include "FourCC.h"
#include "HostSession.h"
#include "PluginRegistry.h"
#include "Terminal.h"
#include "tvsdk/HostErrors.h"

namespace plughost {

namespace {

HostStatus BasicAcquire(const char* name, int32_t version, const void** suite) {
  HostSession* s = HostSession::currentOrNull();
  if (!s) return kHostErrParam;
  return s->suites().acquire(name, version, suite);
}

HostStatus BasicRelease(const char* name, int32_t version) {
  HostSession* s = HostSession::currentOrNull();
  if (!s) return kHostErrParam;
  return s->suites().release(name, version);
}

const HostBasicSuite kBasicSuite = {BasicAcquire, BasicRelease};

std::string SuiteText(const std::string& name, int32_t version) { return "\"" + name + "\" v" + std::to_string(version); }

}  // namespace

SuiteRegistry::SuiteRegistry() : mainThread_(std::this_thread::get_id()) {}

const HostBasicSuite* SuiteRegistry::basicSuite() const { return &kBasicSuite; }

// Adding the same name and version again replaces the table. Only the pointer is kept, so the
// table must outlive its entry.
void SuiteRegistry::add(const std::string& name, int32_t version, const void* table) { suites_[{name, version}] = table; }

HostStatus SuiteRegistry::acquire(const char* name, int32_t version, const void** suite) {
  // Cleared before any check, so that each refusal below leaves the caller with null.
  if (suite) *suite = nullptr;
  if (!onMainThread()) {
    HostSession::current().contractViolation("acquired a suite from a thread other than the host's main thread");
    return kHostErrParam;
  }
  if (!name || !suite) {
    Terminal::trace("acquire suite with a null argument -> refused");
    return kHostErrParam;
  }
  // Looked up before the frame check: an unknown suite gives kHostErrUnknownSuite even outside a
  // call, with no violation reported.
  auto it = suites_.find({name, version});
  if (it == suites_.end()) {
    Terminal::trace("acquire " + SuiteText(name, version) + " -> not provided (" + FourCCName(kHostErrUnknownSuite) + ")");
    return kHostErrUnknownSuite;
  }
  if (frames_.empty()) {
    HostSession::current().contractViolation("acquired the suite " + SuiteText(name, version) +
                                             " outside a call from the host");
    return kHostErrParam;
  }
  // A new entry starts at 0, so two acquisitions of one version make 2 and need two releases.
  // Versions are counted apart.
  ++(*frames_.back().ledger)[{name, version}];
  *suite = it->second;
  Terminal::trace("acquire " + SuiteText(name, version) + " -> 0");
  return 0;
}

HostStatus SuiteRegistry::release(const char* name, int32_t version) {
  if (!onMainThread()) {
    HostSession::current().contractViolation("released a suite from a thread other than the host's main thread");
    return kHostErrParam;
  }
  if (!name) return kHostErrParam;
  if (frames_.empty()) {
    HostSession::current().contractViolation("released the suite " + SuiteText(name, version) +
                                             " outside a call from the host");
    return kHostErrParam;
  }
  SuiteLedger& ledger = *frames_.back().ledger;
  auto it = ledger.find({name, version});
  if (it == ledger.end() || it->second <= 0) {
    Terminal::trace("release " + SuiteText(name, version) + " -> not held");
    HostSession::current().contractViolation("released the suite " + SuiteText(name, version) +
                                             " more often than it acquired it");
    return kHostErrSuiteNotHeld;
  }
  // An entry goes when its count reaches 0, so a further release finds nothing and is refused.
  if (--it->second == 0) ledger.erase(it);
  Terminal::trace("release " + SuiteText(name, version) + " -> 0");
  return 0;
}

std::vector<std::string> SuiteRegistry::outstanding(const SuiteLedger& ledger) {
  std::vector<std::string> out;
  for (const auto& [key, count] : ledger) {
    if (count <= 0) continue;
    std::string s = SuiteText(key.first, key.second);
    if (count > 1) s += " (" + std::to_string(count) + " times)";
    out.push_back(s);
  }
  return out;
}

Plugin* SuiteRegistry::currentPlugin() const { return frames_.empty() ? nullptr : frames_.back().plugin; }

// The ledger is borrowed, not copied: it must outlive the frame.
SuiteRegistry::Frame::Frame(SuiteRegistry& registry, Plugin* plugin, SuiteLedger* ledger, std::string what)
    : registry_(registry) {
  registry_.frames_.push_back({plugin, ledger, std::move(what)});
}

// Pops whatever is on top, so frames must end in the reverse order of their creation, as nested
// scopes do.
SuiteRegistry::Frame::~Frame() { registry_.frames_.pop_back(); }

}  // namespace plughost
