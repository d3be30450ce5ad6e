// An application for unit tests: no host data provider, an allocator that
// can be told to fail, and a way to declare values.
#pragma once

#include <new>

#include "core/Application.h"
#include "core/MemoryAllocator.h"

TARVELLO_USING_NS

class FailingAllocator : public CGenericMemoryAllocator {
 public:
  explicit FailingAllocator(const bool* fail) : m_Fail(fail) {}
  void* AllocateArray(int size) override {
    if (*m_Fail) throw std::bad_alloc();
    return CGenericMemoryAllocator::AllocateArray(size);
  }

 private:
  const bool* m_Fail;
};

class FakeApplication : public CApplication {
 public:
  FakeApplication() { SetMemoryAllocator(new FailingAllocator(&failAllocations)); }

  void InitMemoryAllocator() override {}
  void InitDataProvider() override {}
  long GetPresetIDKey() override { return 'stvS'; }
  bool IsRunningFromConsole() override { return false; }
  bool OnBeforeApply() override { return true; }

  static CValue MakeValue(long key, int minValue, int maxValue, int defaultValue, int step = 1,
                          ValueFormat format = static_cast<ValueFormat>(0), int level = 2) {
    return CValue(key, L"Value", L"", L"", minValue, maxValue, defaultValue, step, 100, format, level, 0, 0, L"",
                  false);
  }
  void DeclarePreference(long key, int value) {
    CValue v = MakeValue(key, 0, 100, value);
    AddPrefParam(v);
  }
  // The preferences of the thumbnail pictures, at the products' defaults:
  // their largest size, the cache and the most cached.
  void DeclareThumbnailPreferences() {
    DeclarePreference('prTs', 480);
    DeclarePreference('prTi', 5);
    DeclarePreference('prTx', 40);
  }
  void DeclareParameter(long key, int minValue, int maxValue, int defaultValue, int step = 1,
                        ValueFormat format = static_cast<ValueFormat>(0)) {
    CValue v = MakeValue(key, minValue, maxValue, defaultValue, step, format);
    AddFilterParam(v);
  }

  bool failAllocations = false;
};
