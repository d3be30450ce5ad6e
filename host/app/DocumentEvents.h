// The built-in events on plughost's open documents, which automation
// plug-ins play through the action-control suite: duplicate a layer or a
// document, set a layer's opacity or name, select a layer or document,
// delete a layer or close a document, and Get, which reads the properties of
// a layer or document. ActionControlSuite.h lists their descriptors.
//
// References name layers and documents by the current one (ordinal,
// target), by position (layers from 0 at the bottom, documents from 1 in the
// order they were opened) or by name; a layer's container is a document
// (the current one when the reference names none). A reference that names
// nothing, or a descriptor that does not say what to do, fails with
// kHostErrParam and changes nothing.
#pragma once

namespace plughost {

class HostSession;

// Registers the events' handlers with the session's action system.
void InstallDocumentEvents(HostSession& session);

}  // namespace plughost
