#include "NoisySample.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace demo {

namespace {

// Standard normal numbers by the Box-Muller transform, two from every two
// uniform draws. The standard library's normal distribution is not the same
// sequence in every library; the engine below is.
class GaussianSource {
 public:
  explicit GaussianSource(uint64_t seed) : engine_(seed) {}

  double next() {
    if (hasSpare_) {
      hasSpare_ = false;
      return spare_;
    }
    const double u1 = uniform(), u2 = uniform();
    const double r = std::sqrt(-2.0 * std::log(u1));
    const double a = 2.0 * M_PI * u2;
    spare_ = r * std::sin(a);
    hasSpare_ = true;
    return r * std::cos(a);
  }

 private:
  // Uniform in (0, 1]: 53 random bits, never 0 (whose logarithm is -inf).
  double uniform() { return static_cast<double>((engine_() >> 11) + 1) * 0x1p-53; }

  std::mt19937_64 engine_;
  double spare_ = 0;
  bool hasSpare_ = false;
};

}  // namespace

void AddGaussianNoise(plughost::Document& doc, double sigma, uint64_t seed) {
  GaussianSource noise(seed);
  for (size_t li = 0; li < doc.layerCount(); ++li) {
    plughost::Layer& layer = doc.layer(li);
    const double max = layer.maxValue();
    const double s = sigma * max / 255.0;
    for (int p = 0; p < layer.colorPlanes(); ++p)
      for (int32_t y = 0; y < layer.height(); ++y)
        for (int32_t x = 0; x < layer.width(); ++x) {
          const double v = std::nearbyint(layer.sample(p, x, y) + s * noise.next());
          layer.setSample(p, x, y, static_cast<uint32_t>(std::clamp(v, 0.0, max)));
        }
  }
}

}  // namespace demo
