// The EXIF orientation: how the stored pixels must be turned or mirrored
// to show the picture upright (1 normal, 2 mirrored, 3 turned 180°, 4
// mirrored top to bottom, 5 transposed, 6 turned 90° clockwise, 7
// transversed, 8 turned 90° anticlockwise). Images are turned upright
// when they are read.
#pragma once

#include <memory>
#include <string>

#include "Document.h"

namespace plughost {

// The document turned upright as the orientation says; the same document
// for 1 or a value outside 1..8. Layers, names, opacity, the current layer
// and the metadata come along; a selection is turned with the pixels.
std::unique_ptr<Document> TurnedUpright(std::unique_ptr<Document> doc, int orientation);

// What reading does for the orientation: "turned 90° clockwise", ...; ""
// for 1.
std::string OrientationChange(int orientation);

}  // namespace plughost
