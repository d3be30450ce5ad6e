// One host call against the fake host: points the framework's per-call
// globals at it for the object's lifetime, and afterwards releases every
// suite and clears the globals, as the entry point does when a call ends.
#pragma once

#include <cstdint>

#include "FakeFilterHost.h"
#include "core/HostSuites.h"
#include "core/PluginMain.h"

TARVELLO_USING_NS

struct FakeHostCall {
  explicit FakeHostCall(FakeFilterHost& host) {
    gFilterRecord = &host.record;
    gResult = &result;
    sSPBasic = host.record.basicSuite;
  }
  ~FakeHostCall() {
    ReleaseAllSuites();
    gFilterRecord = nullptr;
    gResult = nullptr;
    sSPBasic = nullptr;
  }
  FakeHostCall(const FakeHostCall&) = delete;
  FakeHostCall& operator=(const FakeHostCall&) = delete;

  int16_t result = 0;
};
