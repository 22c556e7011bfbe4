#ifndef STROVEL_INTERPOLATION_H
#define STROVEL_INTERPOLATION_H

#include "vector2.h"

#include <vector>

// Least-squares parabola y = a*x^2 + b*x + c through the points. False (and the
// out-parameters untouched) with fewer than three points.
bool Quadratic_Fit(const std::vector<TVector2>& points, double* a, double* b, double* c);

#endif
