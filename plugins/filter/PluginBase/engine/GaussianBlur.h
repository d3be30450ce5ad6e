// Separable Gaussian blur of one plane, in place: a direct convolution with
// a sampled kernel for small sigma (or with fast blur off) and a fourth-order
// recursive Gaussian from sigma 2.0 up, whose cost does not depend on sigma.
// A handler class decides which samples take part in the direct convolution
// and how a blurred value is merged into the destination; the handler is a
// member of known type, so its calls are resolved at compile time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

// Every sample takes part; the blurred value replaces the old one.
class CGaussianBlurGenericHandler {
 public:
  virtual ~CGaussianBlurGenericHandler() = default;
  virtual bool OnTestFastBlurEnabled() { return true; }
  virtual bool CanTestElement() { return false; }
  virtual bool OnTestElement(int /*x*/, int /*y*/, int /*index*/) { return true; }
  virtual int OnBlend(int /*old*/, int blurred) { return blurred; }
};

// An opacity plane (row-major, the blurred plane's size) excludes samples
// that are not fully opaque from the direct convolution; the result is mixed
// with the old value by `blending` (0..255).
class CBlurWithTransparencyHandler : public CGaussianBlurGenericHandler {
 public:
  bool OnTestFastBlurEnabled() override { return true; }
  bool CanTestElement() override { return m_transBuffer != nullptr; }
  bool OnTestElement(int /*x*/, int /*y*/, int index) override {
    return m_transBuffer[index] == 255;
  }
  // The two weights sum to 255 while the shift divides by 256, so an
  // unchanged value comes back slightly lower; kept as the filter's look.
  int OnBlend(int old, int blurred) override {
    return ((255 - m_blending) * old + m_blending * blurred) >> 8;
  }
  virtual const uint8_t* GetTransBuffer() { return m_transBuffer; }
  virtual void SetTransBuffer(const uint8_t* buffer) { m_transBuffer = buffer; }
  virtual int GetBlending() { return m_blending; }
  virtual int* GetBlendingPtr() { return &m_blending; }
  virtual void SetBlending(int blending) { m_blending = blending; }

 private:
  const uint8_t* m_transBuffer = nullptr;
  int m_blending = 0;
};

template <class H>
class TGaussianBlur {
 public:
  static constexpr int kKernelSize = 512;
  // Largest sigma whose kernel fits: trunc(sigma) + 5 entries at most.
  static constexpr float kMaxSigma = 507.0f;

  TGaussianBlur() = default;
  virtual ~TGaussianBlur() = default;

  virtual int GetScaleShift() { return m_scaleShift; }
  virtual int* GetScaleShiftPtr() { return &m_scaleShift; }
  virtual void SetScaleShift(int shift) { m_scaleShift = shift; }
  virtual bool IsFastBlurEnabled() { return m_fastBlurEnabled; }
  virtual void SetFastBlurEnabled(bool enabled) { m_fastBlurEnabled = enabled; }

  H& GetHandler() { return m_handler; }
  float GetSigma() const { return m_sigma; }
  const double* GetKernel() const { return m_kernel; }
  const double* GetCausalNumerator() const { return m_causalNumerator; }
  const double* GetAnticausalNumerator() const { return m_anticausalNumerator; }
  const double* GetCausalDenominator() const { return m_causalDenominator; }

  // Computes the direct kernel and the recursive coefficients. A sigma that
  // is not above 0 (or not a number) makes every later Blur a no-op; one
  // above kMaxSigma is clamped so the kernel stays inside its table.
  void Init(float sigma) {
    m_valid = sigma > 0.0f;  // false for NaN too
    if (!m_valid) {
      m_sigma = sigma;
      return;
    }
    if (sigma > kMaxSigma) sigma = kMaxSigma;
    m_sigma = sigma;
    InitKernel();
    InitRecursive();
  }

  // Blurs the width x height plane in place (source and destination are the
  // same plane). temp, lineA and lineB may be null; they are then allocated
  // for the call.
  template <typename T, int MAX, int MIN>
  void Blur(T* source, T* destination, T* temp, double* lineA, double* lineB, int width,
            int height) {
    if (!m_valid || width < 1 || height < 1) return;
    if (IsFastBlurEnabled() && m_sigma >= 2.0f && m_handler.OnTestFastBlurEnabled()) {
      BlurFast<T, MAX, MIN>(source, destination, temp, lineA, lineB, width, height);
      return;
    }
    std::unique_ptr<T[]> ownTemp;
    int stride = height;
    temp = TempPlane(temp, ownTemp, width, height, stride);
    const int taps = static_cast<int>(m_sigma + 1.0f);
    const bool canTest = m_handler.CanTestElement();
    // Row pass into the column-major temp plane.
    for (int y = 0; y < height; ++y) {
      const T* row = source + static_cast<size_t>(y) * width;
      const int rowIndex = y * width;
      for (int x = 0; x < width; ++x) {
        if (canTest && !m_handler.OnTestElement(x, y, rowIndex + x)) continue;
        double e = m_kernel[0];
        double f = row[x] * m_kernel[0];
        for (int t = 1; t <= taps; ++t) {
          const int right = std::min(x + t, width - 1);
          const int left = std::max(x - t, 0);
          if (canTest && (!m_handler.OnTestElement(right, y, rowIndex + right) ||
                          !m_handler.OnTestElement(left, y, rowIndex + left))) {
            continue;
          }
          e += 2.0 * m_kernel[t];
          f += static_cast<int>(row[left] + row[right]) * m_kernel[t];
        }
        temp[static_cast<size_t>(x) * stride + y] = static_cast<T>(RoundHalfUp(f / e));
      }
    }
    // Column pass back into the destination; each column of temp is
    // contiguous. Every result depends only on temp and its own old value.
    for (int x = 0; x < width; ++x) {
      const T* column = temp + static_cast<size_t>(x) * stride;
      for (int y = 0; y < height; ++y) {
        const int index = y * width + x;
        if (canTest && !m_handler.OnTestElement(x, y, index)) continue;
        double e = m_kernel[0];
        double f = column[y] * m_kernel[0];
        for (int t = 1; t <= taps; ++t) {
          const int down = std::min(y + t, height - 1);
          const int up = std::max(y - t, 0);
          if (canTest && (!m_handler.OnTestElement(x, down, down * width + x) ||
                          !m_handler.OnTestElement(x, up, up * width + x))) {
            continue;
          }
          e += 2.0 * m_kernel[t];
          f += static_cast<int>(column[up] + column[down]) * m_kernel[t];
        }
        destination[index] =
            static_cast<T>(m_handler.OnBlend(destination[index], RoundHalfUp(f / e)));
      }
    }
  }

  // The recursive path; transparency acts only through the blend here.
  template <typename T, int MAX, int MIN>
  void BlurFast(T* source, T* destination, T* temp, double* lineA, double* lineB, int width,
                int height) {
    if (!m_valid || width < 1 || height < 1) return;
    const int h2 = static_cast<int>(m_sigma) / 2;
    const int warmUp = 4 * h2;
    std::unique_ptr<T[]> ownTemp;
    int stride = height;
    temp = TempPlane(temp, ownTemp, width, height, stride);
    const size_t lineSize = static_cast<size_t>(std::max(width, height)) + 16 * h2;
    std::unique_ptr<double[]> ownA;
    std::unique_ptr<double[]> ownB;
    if (lineA == nullptr) {
      ownA.reset(new double[lineSize]);
      lineA = ownA.get();
    }
    if (lineB == nullptr) {
      ownB.reset(new double[lineSize]);
      lineB = ownB.get();
    }
    // Rows of the source into the columns of temp.
    for (int y = 0; y < height; ++y) {
      const T* row = source + static_cast<size_t>(y) * width;
      RecurseLine(row, 1, width, warmUp, h2, lineA, lineB);
      for (int i = 0; i < width; ++i) {
        temp[static_cast<size_t>(i) * stride + y] =
            static_cast<T>(ClampResult<MAX, MIN>(lineA[i + warmUp] + lineB[i + warmUp]));
      }
    }
    // Columns of temp into the destination.
    for (int x = 0; x < width; ++x) {
      const T* column = temp + static_cast<size_t>(x) * stride;
      RecurseLine(column, 1, height, warmUp, h2, lineA, lineB);
      for (int i = 0; i < height; ++i) {
        const int r = ClampResult<MAX, MIN>(lineA[i + warmUp] + lineB[i + warmUp]);
        T& d = destination[static_cast<size_t>(i) * width + x];
        d = static_cast<T>(m_handler.OnBlend(d, r));
      }
    }
  }

  // floor(q) plus 1 when the fraction is at least one half (also below 0).
  static int RoundHalfUp(double q) {
    const double f = std::floor(q);
    return static_cast<int>(f) + ((q - f >= 0.5) ? 1 : 0);
  }

 private:
  static int RoundUp8(int n) { return (n + 7) / 8 * 8; }

  // The caller's temp plane (stride height), or one allocated for the call
  // with both sides rounded up to multiples of 8.
  template <typename T>
  static T* TempPlane(T* temp, std::unique_ptr<T[]>& own, int width, int height, int& stride) {
    if (temp != nullptr) {
      stride = height;
      return temp;
    }
    stride = RoundUp8(height);
    own.reset(new T[static_cast<size_t>(RoundUp8(width)) * stride]);
    return own.get();
  }

  template <int MAX, int MIN>
  static int ClampResult(double v) {
    return std::clamp(RoundHalfUp(v), MIN, MAX);
  }

  void InitKernel() {
    const int n = static_cast<int>(m_sigma);
    const double sigma = m_sigma;
    const double root = sigma / std::sqrt(sigma);
    const double v = root * root;
    const double c = 0.15915963711602737 / v;
    for (int i = 0; i <= n + 4; ++i) {
      m_kernel[i] = std::pow(2.7183, -static_cast<double>(i * i) / (2.0 * v)) * c;
    }
  }

  void InitRecursive() {
    const double sigma = m_sigma;
    const float half = m_sigma * 0.5f;
    const double s = (1.0 - std::exp(-std::sqrt(static_cast<double>(half)))) * sigma;
    const double a0 = 0.6703422523467764 / s;
    const double a1 = 1.4900483916653036 / s;
    const double c0 = -0.2714002465461596 / s;
    const double c1 = -0.10364513310700023 / s;
    const double n0 = 0.3989420058006168 / s;
    const double w0 = 0.6318 / s;
    const double w1 = 1.997 / s;
    const double b0 = -1.783 / s;
    const double b1 = -1.723 / s;
    const double e0 = std::exp(b0);
    const double e1 = std::exp(b1);
    const double e00 = std::exp(2 * b0);
    const double e11 = std::exp(2 * b1);
    const double e001 = std::exp(2 * b0 + b1);
    const double e011 = std::exp(2 * b1 + b0);
    const double e01 = std::exp(-3.506 / s);
    const double e0011 = std::exp(-7.012 / s);
    const double cos0 = std::cos(w0);
    const double sin0 = std::sin(w0);
    const double cos1 = std::cos(w1);
    const double sin1 = std::sin(w1);
    const double n1 = (a1 * sin0 - (2 * c0 + a0) * cos0) * e0 + ((-2 * a0 - c0) * cos1 + c1 * sin1) * e1;
    const double n2 = c0 * e00 + a0 * e11 + 2 * e01 * (n0 * cos0 * cos1 - c1 * sin1 * cos0 - a1 * sin0 * cos1);
    const double n3 = (a1 * sin0 - a0 * cos0) * e011 + (c1 * sin1 - c0 * cos1) * e001;
    const double d1 = -2 * cos1 * e1 - 2 * cos0 * e0;
    const double d2 = 4 * cos0 * cos1 * e01 + e00 + e11;
    const double d3 = -2 * cos0 * e011 - 2 * cos1 * e001;
    const double d4 = e0011;
    const double causal[5] = {n0, n1, n2, n3, 0.0};
    const double anticausal[5] = {0.0, n1 - d1 * n0, n2 - d2 * n0, n3 - d3 * n0, -d4 * n0};
    const double denominator[5] = {0.0, d1, d2, d3, d4};
    for (int i = 0; i < 5; ++i) {
      m_causalNumerator[i] = causal[i];
      m_anticausalNumerator[i] = anticausal[i];
      m_causalDenominator[i] = denominator[i];
      m_anticausalDenominator[i] = denominator[i];
    }
  }

  // Runs both recursions over one line of `length` samples (stride apart);
  // y+(i) lands in lineA[i + warmUp], y-(i) in lineB[i + warmUp].
  template <typename T>
  void RecurseLine(const T* line, int stride, int length, int warmUp, int h2, double* lineA,
                   double* lineB) const {
    const size_t used = static_cast<size_t>(length) + 16 * h2;
    std::fill(lineA, lineA + used, 0.0);
    std::fill(lineB, lineB + used, 0.0);
    const double first = line[0];
    const double last = line[static_cast<size_t>(length - 1) * stride];
    auto sample = [&](int j) -> double {
      if (j < 0) return first;
      if (j > length - 1) return last;
      return line[static_cast<size_t>(j) * stride];
    };
    for (int k = 0; k < length + warmUp; ++k) {
      const int m = std::min(k, 4);
      const int ic = k - warmUp;
      double inC = 0.0;
      for (int l = 0; l <= m; ++l) inC += m_causalNumerator[l] * sample(ic - l);
      double fbC = 0.0;
      for (int l = 1; l <= m; ++l) fbC += m_causalDenominator[l] * lineA[ic - l + warmUp];
      lineA[ic + warmUp] = inC - fbC;
      const int ia = length - 1 + warmUp - k;
      double inA = 0.0;
      for (int l = 0; l <= m; ++l) inA += m_anticausalNumerator[l] * sample(ia + l);
      double fbA = 0.0;
      for (int l = 1; l <= m; ++l) fbA += m_anticausalDenominator[l] * lineB[ia + l + warmUp];
      lineB[ia + warmUp] = inA - fbA;
    }
  }

  double m_kernel[kKernelSize] = {};
  double m_causalNumerator[5] = {};
  double m_anticausalNumerator[5] = {};
  double m_causalDenominator[5] = {};
  double m_anticausalDenominator[5] = {};
  float m_sigma = 0.0f;
  H m_handler;
  int m_scaleShift = 0;
  bool m_fastBlurEnabled = true;
  bool m_valid = false;
};

TARVELLO_NS_END
