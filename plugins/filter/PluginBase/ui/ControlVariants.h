// How this product's build of the toolkit differs in a few controls.
//
// The toolkit is compiled once per product (core/ProductIdentity.h names the
// build's product). The film-grain product's controls differ from the other
// products' in the points below; each is read where the control it changes
// is drawn or handled, so the other products' builds keep the plain form.
#pragma once

#include "core/ProductIdentity.h"

TARVELLO_NS_BEGIN
namespace ControlVariants {

constexpr bool kGrainControls = TARVELLO_PRODUCT == TARVELLO_PRODUCT_GRAIN;

// A component label in font 7 starts its text 4 pixels left of its draw
// rectangle.
constexpr bool kSmallLabelsStartFurtherLeft = kGrainControls;

// A list entry with empty text is a separator in the pop-up menu (elsewhere
// only the entries added as separators are).
constexpr bool kEmptyEntriesAreSeparators = kGrainControls;

// A list's wheel steps over an entry with empty text: two entries in one
// notch (the plain form visits every entry).
constexpr bool kWheelStepsOverEmptyEntries = kGrainControls;

// A slider takes a press, drag or release only while it can be enabled, can
// be shown and is enabled, and a double click only while it is enabled.
constexpr bool kSlidersTakeMouseOnlyWhenUsable = kGrainControls;

// A slider's wheel, horizontal wheel and arrow keys move its value in steps
// of the value's own step (the plain form in units).
constexpr bool kSlidersMoveByTheValueStep = kGrainControls;

// A thumbnail list measures and draws an item's description only in its
// thumbnail mode; with names only every item is one line.
constexpr bool kDescriptionsOnlyWithThumbnails = kGrainControls;

}  // namespace ControlVariants
TARVELLO_NS_END
