// Error codes the framework reports to the host, and the one place where an
// exception caught at a boundary (the host entry point, a timer callback, a
// worker task) is turned into such a code.
#pragma once

#include <cstdint>
#include <exception>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

constexpr int16_t kNoErr = 0;
constexpr int16_t kParamErr = -50;     // bad parameter, or a code that does not fit the host's field
constexpr int16_t kMemFullErr = -108;  // out of memory
constexpr int16_t kUserCanceledErr = -128;

// Raised by the host-suite holders: the host's code, or 'Parm' when there is
// no basic suite to ask.
class CHostError : public std::exception {
 public:
  explicit CHostError(int32_t code) : m_Code(code) {}
  int32_t GetCode() const { return m_Code; }
  const char* what() const noexcept override { return "host error"; }

 private:
  int32_t m_Code;
};

// A 32-bit code as the host's 16-bit result: codes that fit are kept, any
// other (a four-character code such as 'Parm') becomes kParamErr.
int16_t HostResultFromCode(int32_t code);

// Maps the exception being handled to a host result code. Call only inside
// a catch block: out of memory gives kMemFullErr, a host or integer code is
// mapped by HostResultFromCode, anything else (and a thrown 0) gives
// kParamErr.
int16_t HostResultFromCurrentException();

TARVELLO_NS_END
