#include "interpolation.h"

#include "precondition.h"

#include <cmath>

bool Quadratic_Fit(const std::vector<TVector2>& points, double* a, double* b, double* c)
{
    STROVEL_REQUIRE(a);
    STROVEL_REQUIRE(b);
    STROVEL_REQUIRE(c);

    if (points.size() < 3)
        return false;

    // Lengths in mm reach x^4 of about 1e16 over a long range; the sums are
    // kept in extended precision so the normal equations keep their digits.
    long double s4 = 0.0L;
    long double s3 = 0.0L;
    long double s2 = 0.0L;
    long double s1 = 0.0L;
    long double t2 = 0.0L;
    long double t1 = 0.0L;
    long double t0 = 0.0L;
    for (const TVector2& point : points)
    {
        const long double x = point.x;
        const long double y = point.y;
        s4 += std::pow(x, 4);
        s3 += std::pow(x, 3);
        s2 += x * x;
        s1 += x;
        t2 += x * x * y;
        t1 += x * y;
        t0 += y;
    }
    const long double s0 = static_cast<long double>(points.size());

    // Cramer's rule on the 3x3 normal equations. A singular system (all points
    // at one x) is not refused: the coefficients come out infinite or NaN.
    const long double d =
        s4 * (s2 * s0 - s1 * s1) - s3 * (s3 * s0 - s2 * s1) + s2 * (s3 * s1 - s2 * s2);
    const long double da =
        t2 * (s2 * s0 - s1 * s1) - t1 * (s3 * s0 - s2 * s1) + t0 * (s1 * s3 - s2 * s2);
    const long double db =
        s4 * (t1 * s0 - s1 * t0) - t2 * (s3 * s0 - s1 * s2) + s2 * (s3 * t0 - t1 * s2);
    const long double dc =
        s4 * (s2 * t0 - s1 * t1) - s3 * (s3 * t0 - s2 * t1) + t2 * (s3 * s1 - s2 * s2);

    *a = static_cast<double>(da / d);
    *b = static_cast<double>(db / d);
    *c = static_cast<double>(dc / d);
    return true;
}
