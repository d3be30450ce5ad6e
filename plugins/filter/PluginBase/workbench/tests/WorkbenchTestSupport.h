// Helpers shared by the workbench's tests: a host document made from a
// generated image, served through the real host data provider with a
// display callback that draws the pixels it is given; tile filters whose
// tasks can be held; and painting a control into an image surface.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/ImageFilter.h"
#include "core/ImagePSDataProvider.h"
#include "core/ImagePSTile.h"
#include "core/tests/FakeFilterHost.h"
#include "core/tests/FakeHostCall.h"
#include "workbench/tests/HostPixelDrawing.h"
#include "ui/MacControlDC.h"
#include "ui/tests/UITestSupport.h"
#include "workbench/ImageView.h"

namespace wbtest {

TARVELLO_USING_NS

// The value that holds the id of the chosen preset.
constexpr long kPresetKey = 'stvS';

// A millisecond clock the tests move by hand, so that history steps lie as
// far apart as a test wants (SetMillisecsSource(&ManualClock)).
inline uint64_t& ManualMillisecs() {
  static uint64_t now = 1000000;
  return now;
}
inline uint64_t ManualClock() { return ManualMillisecs(); }

// The generated test chart: red and green count the column and the row
// (modulo 256), blue holds their 256-pixel block numbers (modulo 16), so
// that every pixel of a small neighbourhood has a colour of its own.
inline int ChartSample(int x, int y, int c) {
  switch (c) {
    case 0: return x & 255;
    case 1: return y & 255;
    default: return (((x >> 8) & 15) << 4) | ((y >> 8) & 15);
  }
}
inline CDColor ChartColor(int x, int y) { return MakeCDColor(ChartSample(x, y, 0), ChartSample(x, y, 1), ChartSample(x, y, 2)); }
// The chart colour as CXorFilter leaves it with the bits `mask`.
inline CDColor FilteredChartColor(int x, int y, int mask) {
  return MakeCDColor(ChartSample(x, y, 0) ^ mask, ChartSample(x, y, 1) ^ mask, ChartSample(x, y, 2) ^ mask);
}

// A generated scene for screenshots: a sky and a field, a sun, a row of
// houses, a thin grid line every 500 pixels and a little grain, laid out in
// proportion to the image so that it reads the same at every size.
inline std::function<int(int, int, int)> Scene(int width, int height) {
  return [width, height](int x, int y, int c) {
    const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
    double rgb[3];
    if (v < 0.62) {
      rgb[0] = 70 + 110 * v;
      rgb[1] = 120 + 100 * v;
      rgb[2] = 200 + 40 * v;
    } else {
      rgb[0] = 70 + 60 * (v - 0.62) + 20 * u;
      rgb[1] = 120 - 40 * (v - 0.62);
      rgb[2] = 40;
    }
    const double sx = (u - 0.78) * width, sy = (v - 0.22) * height, r = 0.09 * height;
    if (sx * sx + sy * sy < r * r) {
      rgb[0] = 250;
      rgb[1] = 215;
      rgb[2] = 90;
    }
    // Houses standing on the horizon, every eighth of the width.
    const double cell = std::fmod(u * 8, 1.0);
    const double roof = 0.62 - 0.12 - 0.04 * std::fmod(std::floor(u * 8) * 0.37, 1.0);
    if (cell > 0.2 && cell < 0.75 && v > roof && v < 0.62) {
      const bool window = std::fmod(cell * 10, 2.0) < 1.0 && std::fmod(v * 60, 2.0) < 1.0 && v < 0.6;
      rgb[0] = window ? 240 : 150 + 60 * std::fmod(std::floor(u * 8) * 0.53, 1.0);
      rgb[1] = window ? 230 : 90;
      rgb[2] = window ? 150 : 70;
    }
    if (x % 500 == 0 || y % 500 == 0) {
      for (double& k : rgb) k = 0.7 * k + 0.3 * 255;
    }
    const uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                       static_cast<uint32_t>(c) * 83492791u;
    const int grain = static_cast<int>((h >> 8) % 9) - 4;
    return std::clamp(static_cast<int>(rgb[c]) + grain, 0, 255);
  };
}

// An 8-bit RGB host document filled from a function, the framework's
// per-call globals bound to it and the host data provider over it (which
// caches the 8-bit full-size copy when it is made).
class CPreviewHost {
 public:
  using Fill = std::function<int(int x, int y, int c)>;
  // `select` sets the selection of a document made with one.
  CPreviewHost(int width, int height, const Fill& fill = ChartSample, bool withMask = false,
               const std::function<void(FakeFilterHost&)>& select = {}, CApplication* application = nullptr)
      : m_host(Document(width, height, withMask)) {
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) m_host.Sample(c, x, y) = static_cast<uint16_t>(fill(x, y, c));
    if (select) select(m_host);
    m_host.record.displayPixels = &DrawHostPixels;
    m_call = std::make_unique<FakeHostCall>(m_host);
    m_provider = std::make_unique<CImagePSDataProvider>(application);
  }
  ~CPreviewHost() {
    m_provider.reset();
    m_call.reset();
  }
  CImagePSDataProvider* Provider() { return m_provider.get(); }
  FakeFilterHost& Host() { return m_host; }

 private:
  static FakeFilterHost::Document Document(int width, int height, bool withMask) {
    FakeFilterHost::Document d;
    d.width = width;
    d.height = height;
    d.mask = withMask;
    return d;
  }
  FakeFilterHost m_host;
  std::unique_ptr<FakeHostCall> m_call;
  std::unique_ptr<CImagePSDataProvider> m_provider;
};

// The parameter CXorFilter reads.
constexpr long kXorKey = 'tXor';

// A list of the one parameter CXorFilter reads.
inline CValueDataList XorValues(int mask) {
  CValueDataList list;
  list.GetValues().push_back(CValueData(kXorKey, mask));
  return list;
}

// A tile filter that flips the bits of every colour sample given by its
// parameter 'tXor' (255 without it). Its tasks can be held at their start
// until the test lets them go, and it counts what it filtered.
class CXorFilter : public CImageFilter {
 public:
  explicit CXorFilter(int tasks = 4) { Init(tasks); }
  ~CXorFilter() override {
    Release();
    StopFilter();
  }
  void OnFilter(CImageTile* tile, CValueDataList* parameters, bool) override {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      ++m_started;
      m_cv.notify_all();
      m_cv.wait(lock, [this] { return !m_hold; });
    }
    CValueData* value = parameters ? parameters->GetByKey(kXorKey) : nullptr;
    const int mask = value ? value->GetInt() : 255;
    auto* data = static_cast<CImagePSTileData*>(tile->GetData());
    auto* p = static_cast<uint8_t*>(data->GetSourceData());
    const size_t n = static_cast<size_t>(tile->GetWidth()) * tile->GetHeight() * 3;
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(p[i] ^ mask);
    ++filtered;
  }
  // Tasks started from now on wait until Release.
  void Hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = false;
    m_cv.notify_all();
  }
  // Waits until `count` tasks have started in all.
  bool WaitStarted(int count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_started >= count; });
  }
  std::atomic<int> filtered{0};

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_hold = false;
  int m_started = 0;
};

// Runs the scheduler's timer (the main loop) until it has nothing left.
inline bool RunFilterToTheEnd(CImageFilter* filter, int timeoutMs = 5000) {
  return uitest::RunUntil([&] { return !filter->IsRunning(); }, timeoutMs);
}

// An image surface that MacControlDC draws into while the canvas lives.
using uitest::CCanvas;

// Paints the control into the canvas as its view would.
inline void Paint(CGenericControl* control, CCanvas& canvas) {
  (void)canvas;
  MacControlDC dc(control);
  control->OnDraw(&dc);
}

// A view 603 x 403 (image area 600 x 400) whose repaint requests are
// counted; a request to repaint at once paints into the canvas when one is
// given, as the window would.
class CTestView : public CImageView {
 public:
  CTestView(int width = 603, int height = 403) : CImageView(nullptr, nullptr) {
    CDRect r = MakeCDRect(0, 0, height, width);
    SetRect(&r);
  }
  void RedrawControl(bool, bool now) override {
    ++redraws;
    if (!now) return;
    ++immediateRedraws;
    if (canvas) Paint(this, *canvas);
  }
  int redraws = 0;
  int immediateRedraws = 0;
  CCanvas* canvas = nullptr;
};

}  // namespace wbtest
