// Everything plughost holds while it runs: the suites it serves, the host
// objects handed to plug-ins, the plug-ins found, the open documents and the
// action system. The C callbacks of the plug-in interface reach it through
// HostSession::current(); there is one session per process.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ActionControl.h"
#include "Descriptor.h"
#include "Document.h"
#include "ObjectTable.h"
#include "PluginRegistry.h"
#include "SuiteRegistry.h"
#include "tvsdk/HostSDK.h"

namespace plughost {

// A host-owned memory block handed out as a HostHandle.
struct HandleBlock {
  std::vector<uint8_t> bytes;
  int locks = 0;
  // The descriptor the host handed a filter to run with: a filter that
  // leaves it in place recorded nothing of its own.
  bool givenToFilter = false;
};

class HostSession {
 public:
  HostSession();
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  static HostSession& current();
  static HostSession* currentOrNull();

  SuiteRegistry& suites() { return suites_; }
  PluginRegistry& plugins() { return plugins_; }
  ActionControl& actions() { return *actions_; }

  ObjectTable<HandleBlock>& handles() { return handles_; }
  ObjectTable<Descriptor>& descriptors() { return descriptors_; }
  ObjectTable<Reference>& references() { return references_; }

  // A new handle holding bytes; the session owns it until disposed of.
  HostHandle makeHandle(std::vector<uint8_t> bytes);
  HandleBlock* findHandle(HostHandle h) { return handles_.find(h); }

  // Open documents, in the order they were opened; one is current.
  std::vector<std::unique_ptr<Document>>& documents() { return documents_; }
  Document* currentDocument();
  size_t currentDocumentIndex() const { return currentDocument_; }
  void setCurrentDocument(size_t index);
  Document& openDocument(std::unique_ptr<Document> doc);
  // Closes a document other than the last one open; the current document
  // stays current when it is another one, else the one opened before it
  // becomes current. False when there is no such document or it is the
  // last one.
  bool closeDocument(size_t index);

  // Set when the user asks to stop (Ctrl-C); served requests then fail
  // with the user-cancelled code.
  std::atomic<bool>& cancelRequested() { return cancel_; }

  // Breaches of the interface's rules by a plug-in, collected until the host
  // ends the plug-in's call and reports them.
  void contractViolation(const std::string& what);
  std::vector<std::string> takeViolations();
  bool hasViolations() const { return !violations_.empty(); }

  // The host's 'wtch' property.
  intptr_t watchSuspension = 0;

  const HostHandleProcs* handleProcs() const;
  const HostPropertySuite* propertySuite() const;

 private:
  SuiteRegistry suites_;
  PluginRegistry plugins_;
  ObjectTable<HandleBlock> handles_;
  ObjectTable<Descriptor> descriptors_;
  ObjectTable<Reference> references_;
  std::unique_ptr<ActionControl> actions_;
  std::vector<std::unique_ptr<Document>> documents_;
  size_t currentDocument_ = 0;
  std::atomic<bool> cancel_{false};
  std::vector<std::string> violations_;
};

// The C tables of the suites, defined beside their functions.
const HostPropertySuite* PropertySuiteTable();
const HostPluginsSuite* PluginsSuiteTable();
const HostColorSpaceSuite* ColorSpaceSuiteTable();
const HostHandleProcs* HandleProcsTable();
const HostActionDescriptorSuite* ActionDescriptorSuiteTable();
const HostActionReferenceSuite* ActionReferenceSuiteTable();
const HostReadDescriptorProcs* ReadDescriptorProcsTable();
const HostWriteDescriptorProcs* WriteDescriptorProcsTable();
const HostActionControlSuite* ActionControlSuiteTable();

// Checks that a callback runs on the host's main thread inside a plug-in
// call; records a contract violation and returns false otherwise.
bool CallbackAllowed(const char* what);

}  // namespace plughost
