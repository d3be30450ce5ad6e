/*
 * Computes a cubic spline's second derivatives from its knots, then evaluates the curve from the
 * same arrays. Solve must run before Evaluate, and x must rise strictly because both divide by
 * knot distances. The caller owns the arrays; nothing is kept between calls.
 */
#include "engine/GenericSpline.h"

TARVELLO_NS_BEGIN

void CGenericSpline::Solve(const double* x, const double* y, int n, double slope1,
                           double slopeN, double* y2) {
  if (n < 2) {
    if (n == 1) y2[0] = 0.0;
    return;
  }
  if (n > kMaxKnots) n = kMaxKnots;
  double u[kMaxKnots];
  if (slope1 > 0.99e30) {
    y2[0] = u[0] = 0.0;
  } else {
    y2[0] = -0.5;
    u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - slope1);
  }
  // Forward sweep of the tridiagonal system: y2[i] holds the elimination factor and u[i] the
  // reduced right side until the backward loop replaces y2 with the second derivatives.
  for (int i = 1; i < n - 1; ++i) {
    const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const double p = sig * y2[i - 1] + 2.0;
    y2[i] = (sig - 1.0) / p;
    u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
  }
  double qn;
  double un;
  if (slopeN > 0.99e30) {
    qn = un = 0.0;
  } else {
    qn = 0.5;
    un = (3.0 / (x[n - 1] - x[n - 2])) * (slopeN - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
  }
  y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
  for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

double CGenericSpline::Evaluate(const double* x, const double* y, const double* y2, int n,
                                double at) {
  if (n < 2) return n == 1 ? y[0] : 0.0;
  int lo = 0;
  int hi = n - 1;
  // Bisection never leaves the knot range, so a point outside it extends the first or last cubic.
  while (hi - lo > 1) {
    const int k = (hi + lo) >> 1;
    if (at >= x[k]) {
      lo = k;
    } else {
      hi = k;
    }
  }
  const double h = x[hi] - x[lo];
  const double a = (x[hi] - at) / h;
  const double b = (at - x[lo]) / h;
  return a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0;
}

TARVELLO_NS_END
