#ifndef STROVEL_VECTOR2_H
#define STROVEL_VECTOR2_H

// A point or vector in the plane.
struct TVector2
{
    TVector2() = default;
    TVector2(const TVector2&) = default;
    TVector2& operator=(const TVector2&) = default;
    TVector2(double x_value, double y_value) : x(x_value), y(y_value) {}

    double x = 0.0;
    double y = 0.0;
};

#endif
