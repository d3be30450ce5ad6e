/*
 * Builds the one session that the C callbacks find through a global pointer: the constructor
 * publishes that pointer, registers six suite tables by name and version, then creates the action
 * control and installs the document events. CallbackAllowed turns a call at the wrong time into a
 * recorded violation, and takeViolations hands the record over and empties it. The methods that
 * open, select and close documents keep the current index in step with the list.
 */
#include "HostSession.h"

#include <stdexcept>

#include "DocumentEvents.h"
#include "Terminal.h"

namespace plughost {

namespace {
HostSession* gSession = nullptr;
}

HostSession::HostSession() {
  if (gSession) throw std::logic_error("only one host session may exist");
  gSession = this;
  suites_.add(kHostPropertySuiteName, kHostPropertySuiteVersion, PropertySuiteTable());
  suites_.add(kHostPluginsSuiteName, kHostPluginsSuiteVersion, PluginsSuiteTable());
  suites_.add(kHostColorSpaceSuiteName, kHostColorSpaceSuiteVersion, ColorSpaceSuiteTable());
  suites_.add(kHostActionDescriptorSuiteName, kHostActionDescriptorSuiteVersion, ActionDescriptorSuiteTable());
  suites_.add(kHostActionReferenceSuiteName, kHostActionReferenceSuiteVersion, ActionReferenceSuiteTable());
  suites_.add(kHostActionControlSuiteName, kHostActionControlSuiteVersion, ActionControlSuiteTable());
  actions_ = std::make_unique<ActionControl>(*this);
  InstallDocumentEvents(*this);
}

HostSession::~HostSession() {
  // The action control was built on this session, so it goes first, while current() still answers
  // and the other members still exist.
  actions_.reset();
  gSession = nullptr;
}

HostSession& HostSession::current() {
  if (!gSession) throw std::logic_error("no host session");
  return *gSession;
}

HostSession* HostSession::currentOrNull() { return gSession; }

HostHandle HostSession::makeHandle(std::vector<uint8_t> bytes) {
  auto b = std::make_unique<HandleBlock>();
  b->bytes = std::move(bytes);
  return reinterpret_cast<HostHandle>(handles_.add(std::move(b)));
}

Document* HostSession::currentDocument() {
  // With no document open the index is 0 and so is the size, which gives null.
  return currentDocument_ < documents_.size() ? documents_[currentDocument_].get() : nullptr;
}

void HostSession::setCurrentDocument(size_t index) {
  if (index >= documents_.size()) throw std::out_of_range("no such document");
  currentDocument_ = index;
}

Document& HostSession::openDocument(std::unique_ptr<Document> doc) {
  documents_.push_back(std::move(doc));
  currentDocument_ = documents_.size() - 1;
  return *documents_.back();
}

bool HostSession::closeDocument(size_t index) {
  if (index >= documents_.size() || documents_.size() < 2) return false;
  documents_.erase(documents_.begin() + static_cast<std::ptrdiff_t>(index));
  // Closing an earlier document shifts the current one down: with three open and index 2 current,
  // closing 0 makes it 1. Closing the current first document keeps index 0, which then means the
  // next one.
  if (currentDocument_ > index || (currentDocument_ == index && currentDocument_ > 0)) --currentDocument_;
  return true;
}

void HostSession::contractViolation(const std::string& what) {
  Terminal::trace("interface rule broken: " + what);
  violations_.push_back(what);
}

std::vector<std::string> HostSession::takeViolations() {
  std::vector<std::string> v;
  // The swap leaves the member empty, so a breach is handed out once.
  v.swap(violations_);
  return v;
}

const HostHandleProcs* HostSession::handleProcs() const { return HandleProcsTable(); }
const HostPropertySuite* HostSession::propertySuite() const { return PropertySuiteTable(); }

bool CallbackAllowed(const char* what) {
  HostSession* s = HostSession::currentOrNull();
  if (!s) return false;
  // The thread is checked first, so a call that breaks both rules is recorded once, as a thread
  // breach.
  if (!s->suites().onMainThread()) {
    s->contractViolation(std::string("called ") + what + " from a thread other than the host's main thread");
    return false;
  }
  if (!s->suites().inCall()) {
    s->contractViolation(std::string("called ") + what + " outside a call from the host");
    return false;
  }
  return true;
}

}  // namespace plughost
