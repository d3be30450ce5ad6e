// The console's actions on the host's current document and layer: playing a
// filter event with a settings document, duplicating, selecting and
// removing layers and documents, and setting a layer's opacity.
//
// Each action builds its references and descriptors step by step, runs a
// step only while no step has failed, frees everything it made (and the
// result descriptor of its play) and answers true exactly when no step
// failed. All of them play their event silently.
#pragma once

#include <cstdint>
#include <string>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

// How a play ended: whether the user cancelled it, and for a play that
// failed, why (the host's text, or the status when the host gave none).
struct PlayOutcome {
  bool cancelled = false;
  std::string failure;
};

// Plays the filter event with the settings bytes (a descriptor holding them
// as 'pdRw' and 'cnRn' = 1; none when length is 0 or less), with the filter's
// dialog when showDialog. A run the user cancelled counts as success; the
// outcome, when asked for, tells the two apart and says why a play failed.
bool PlayPlugin(const char* eventStringID, const char* data, int32_t length, bool showDialog,
                PlayOutcome* outcome = nullptr);

// Duplicates the current document, naming the copy (no name: the host's).
bool DuplicateDocument(const char* name);
// Duplicates the current layer into the document at documentIndex (-1: the
// current document), naming the copy when a name is given (also an empty
// one).
bool DuplicateLayer(int32_t documentIndex, const char* name);
// Sets the current layer's opacity in percent.
bool SetLayerOpacity(int32_t percent);

// The current layer's position (0 at the bottom) and the current
// document's number (1 for the first opened), and selecting them again.
bool GetLayerIndex(int32_t& index);
bool SetLayerIndex(int32_t index);
bool GetImageIndex(int32_t& index);
bool SetImageIndex(int32_t index);

// Removes the current layer, or closes the current document: a duplicate
// whose replay failed is taken away again.
bool DeleteLayer();
bool CloseDocument();

TARVELLO_NS_END
