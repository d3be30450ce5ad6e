// Which deliverable this build of the framework belongs to, and the product
// identity texts the settings files are named after.
//
// The framework is compiled once per product. A build may name its product
// with TARVELLO_PRODUCT (one of the TARVELLO_PRODUCT_* numbers below);
// otherwise it is taken from the build's namespace: ComTarvelloKX is the
// film-grain product, a build without a namespace is the portrait product,
// the 8-bit-text build is the console, and every other build (ComTarvelloZP,
// the test variant) is the noise-reduction product.
#pragma once

#include "core/FrameworkNamespace.h"

#define TARVELLO_PRODUCT_NOISE 1
#define TARVELLO_PRODUCT_PORTRAIT 2
#define TARVELLO_PRODUCT_GRAIN 3
#define TARVELLO_PRODUCT_CONSOLE 4

#ifndef TARVELLO_PRODUCT
#define TARVELLO_PRODUCT_CAT_(a, b) a##b
#define TARVELLO_PRODUCT_CAT(a, b) TARVELLO_PRODUCT_CAT_(a, b)
#define TARVELLO_PRODUCT_OF_ComTarvelloKX 1
#if defined(TARVELLO_NARROW_TEXT)
#define TARVELLO_PRODUCT TARVELLO_PRODUCT_CONSOLE
#elif !defined(TARVELLO_NAMESPACE)
#define TARVELLO_PRODUCT TARVELLO_PRODUCT_PORTRAIT
#elif TARVELLO_PRODUCT_CAT(TARVELLO_PRODUCT_OF_, TARVELLO_NAMESPACE)
#define TARVELLO_PRODUCT TARVELLO_PRODUCT_GRAIN
#else
#define TARVELLO_PRODUCT TARVELLO_PRODUCT_NOISE
#endif
#endif

// Exported product identity: product name, settings-folder short name and
// version ("Zephyra"/"ZP"/"5.0", "Lustrova"/"LV"/"2.0", "Kestrix"/"KX"/"2.0").
// The console's are null until it picks the product whose settings it reads.
extern "C" {
extern __attribute__((visibility("default"))) const wchar_t* ZephyraName;
extern __attribute__((visibility("default"))) const wchar_t* ZephyraPrefName;
extern __attribute__((visibility("default"))) const wchar_t* VersionName;
}

TARVELLO_NS_BEGIN

// The automation console's name: its window's title and its alerts'.
constexpr const char* kConsoleName = "Tarvello Plug-in Console";

// The release of this build's product: what its About box shows and what
// the update check sends and compares ("Zephyra Plug-in" 5.0.3, build 5033,
// product number 4; "Lustrova Plug-in" 2.3.5, 2352, 7; "Kestrix Plug-in"
// 2.0.1, 2013, 8). The console has none: a null title and zeros.
struct ProductRelease {
  const wchar_t* title;
  int major;
  int minor;
  int third;
  int build;
  int productNumber;  // the update service's number of the product
};
const ProductRelease& GetProductRelease();

// The product name and version whose presets a first start imports
// ("Zephyra" 4.0, "Lustrova" 1.0, "Kestrix" 2.0); null in the console.
const wchar_t* GetPreviousProductName();
const wchar_t* GetPreviousProductVersion();

// Namespace URIs of the settings documents (the readers never look at them).
const wchar_t* GetPresetNamespaceURI();
const wchar_t* GetPreferencesNamespaceURI();

TARVELLO_NS_END
