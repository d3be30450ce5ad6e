/*
 * Fixes the identity texts and numbers of one product at compile time: TARVELLO_PRODUCT picks one
 * branch in each block below. A new product needs a branch in every block, or it falls into the
 * last one, which gives nulls and zeros, or for the URIs the shared pair.
 */
#include "core/ProductIdentity.h"

#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_NOISE
const wchar_t* ZephyraName = L"Zephyra";
const wchar_t* ZephyraPrefName = L"ZP";
const wchar_t* VersionName = L"5.0";
#elif TARVELLO_PRODUCT == TARVELLO_PRODUCT_PORTRAIT
const wchar_t* ZephyraName = L"Lustrova";
const wchar_t* ZephyraPrefName = L"LV";
const wchar_t* VersionName = L"2.0";
#elif TARVELLO_PRODUCT == TARVELLO_PRODUCT_GRAIN
const wchar_t* ZephyraName = L"Kestrix";
const wchar_t* ZephyraPrefName = L"KX";
const wchar_t* VersionName = L"2.0";
#else
// The pointers themselves are not const, so they can be set at run time; until then a reader must
// expect null.
const wchar_t* ZephyraName = nullptr;
const wchar_t* ZephyraPrefName = nullptr;
const wchar_t* VersionName = nullptr;
#endif

TARVELLO_NS_BEGIN

namespace {
// The host part of the namespace URIs is ours; only the path is fixed.
#define TARVELLO_NS_HOST L"http://ns.tarvello.com"
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_GRAIN
// Adjacent literals join at compile time, so the host macro can be undefined right after these
// arrays.
const wchar_t kPresetURI[] = TARVELLO_NS_HOST L"/KX/2.0/filter/";
const wchar_t kPrefsURI[] = TARVELLO_NS_HOST L"/KX/2.0/prefs/";
#else
// Every build but the grain product takes this pair, the noise and console builds included.
const wchar_t kPresetURI[] = TARVELLO_NS_HOST L"/LV/2.0/filter/";
const wchar_t kPrefsURI[] = TARVELLO_NS_HOST L"/LV/2.0/prefs/";
#endif
#undef TARVELLO_NS_HOST
}  // namespace

const wchar_t* GetPreviousProductName() {
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_NOISE
  return L"Zephyra";
#elif TARVELLO_PRODUCT == TARVELLO_PRODUCT_PORTRAIT
  return L"Lustrova";
#elif TARVELLO_PRODUCT == TARVELLO_PRODUCT_GRAIN
  return L"Kestrix";
#else
  return nullptr;
#endif
}

const wchar_t* GetPreviousProductVersion() {
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_NOISE
  return L"4.0";
#elif TARVELLO_PRODUCT == TARVELLO_PRODUCT_PORTRAIT
  return L"1.0";
#elif TARVELLO_PRODUCT == TARVELLO_PRODUCT_GRAIN
  return L"2.0";
#else
  return nullptr;
#endif
}

const ProductRelease& GetProductRelease() {
#if TARVELLO_PRODUCT == TARVELLO_PRODUCT_NOISE
  // Values follow the field order of ProductRelease: title, major, minor, third, build, product
  // number.
  static const ProductRelease release{L"Zephyra Plug-in", 5, 0, 3, 5033, 4};
#elif TARVELLO_PRODUCT == TARVELLO_PRODUCT_PORTRAIT
  static const ProductRelease release{L"Lustrova Plug-in", 2, 3, 5, 2352, 7};
#elif TARVELLO_PRODUCT == TARVELLO_PRODUCT_GRAIN
  static const ProductRelease release{L"Kestrix Plug-in", 2, 0, 1, 2013, 8};
#else
  static const ProductRelease release{nullptr, 0, 0, 0, 0, 0};
#endif
  // The object is static, so the reference stays valid after the call.
  return release;
}

const wchar_t* GetPresetNamespaceURI() { return kPresetURI; }
const wchar_t* GetPreferencesNamespaceURI() { return kPrefsURI; }

TARVELLO_NS_END
