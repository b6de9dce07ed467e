// THD+N of a sine of known frequency: everything that is not the best-fitting sine,
// relative to that sine, in dB.
#pragma once
#include <cmath>
#include <cstddef>

namespace basstest {

// `cycles` is the frequency in cycles per sample.
inline double ThdPlusNoiseDb(const float* x, size_t n, double cycles) {
  const double pi = std::acos(-1.0);
  // Least squares fit of a*sin + b*cos + dc.
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0, s1 = 0, c1 = 0, x1 = 0;
  for (size_t i = 0; i < n; ++i) {
    double s = std::sin(2 * pi * cycles * i), c = std::cos(2 * pi * cycles * i);
    ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c;
    s1 += s, c1 += c, x1 += x[i];
  }
  // Solve the 3x3 normal equations by Cramer's rule.
  double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, double(n)}};
  double v[3] = {xs, xc, x1};
  auto det = [](double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  double d = det(m), coef[3];
  for (int k = 0; k < 3; ++k) {
    double t[3][3];
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) t[r][col] = col == k ? v[r] : m[r][col];
    coef[k] = det(t) / d;
  }
  double signal = 0, residual = 0;
  for (size_t i = 0; i < n; ++i) {
    double fit = coef[0] * std::sin(2 * pi * cycles * i) + coef[1] * std::cos(2 * pi * cycles * i);
    signal += fit * fit;
    double e = x[i] - fit;  // an offset counts as error
    residual += e * e;
  }
  return 10 * std::log10(residual / signal);
}

}  // namespace basstest
