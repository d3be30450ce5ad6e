// Clamped cubic splines, the curve behind every tone and colour table of the
// engine. CGenericSpline is the common base of the tone filter and the
// colour-range mask; its static helpers solve and evaluate one spline.
#pragma once

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CGenericSpline {
 public:
  // Most knots any curve of the engine uses.
  static constexpr int kMaxKnots = 32;

  virtual ~CGenericSpline() = default;

  // Second derivatives y2[0..n-1] of the spline through (x[i], y[i]) with
  // first derivatives slope1 at x[0] and slopeN at x[n-1]; a slope above
  // 0.99e30 selects a natural end instead. n is at most kMaxKnots.
  static void Solve(const double* x, const double* y, int n, double slope1, double slopeN,
                    double* y2);

  // Value at `at` of the spline solved into y2.
  static double Evaluate(const double* x, const double* y, const double* y2, int n, double at);
};

TARVELLO_NS_END
