// While a control view is being drawn, its widget carries the cairo context
// of the pass under this key, so the toolkit's drawing context can find it.
#pragma once

#define TARVELLO_VIEW_CAIRO_KEY "tarvello-view-cairo"
