/*
 * Turns the exception being handled into a 16-bit host code by rethrowing it and matching its
 * type.
 */
#include "core/HostResult.h"

#include <new>

TARVELLO_NS_BEGIN

int16_t HostResultFromCode(int32_t code) {
  if (code >= INT16_MIN && code <= INT16_MAX) return static_cast<int16_t>(code);
  return kParamErr;
}

namespace {

int16_t MapCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return kMemFullErr;
  } catch (const CHostError& e) {
    return HostResultFromCode(e.GetCode());
  } catch (short code) {
    return code;
  } catch (int code) {
    return HostResultFromCode(code);
  } catch (long code) {
    // A long can be wider than 32 bits, so the range is tested before narrowing: 4294967296 cut to
    // 32 bits would be 0.
    return code >= INT16_MIN && code <= INT16_MAX ? static_cast<int16_t>(code) : kParamErr;
  } catch (...) {
    return kParamErr;
  }
}

}  // namespace

int16_t HostResultFromCurrentException() {
  // Something failed: a thrown 0 must not reach the host as success.
  const int16_t code = MapCurrentException();
  return code == kNoErr ? kParamErr : code;
}

TARVELLO_NS_END
