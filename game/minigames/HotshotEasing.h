// game/minigames/HotshotEasing.h: the easing curves of Duvo Dezo, its
// targets' and its sign's (t elapsed, b start, c change, d duration; the
// elastic ones with amplitude a and period p). One set for both classes.
#pragma once

#include <cmath>

namespace tvmplus::game::minigames::easing {

inline constexpr double kTwoPi = 6.283185307179586;

inline double tween(double t, double b, double c, double d)
{
    return c * t / d + b;
}

inline double quadIn(double t, double b, double c, double d)
{
    const double u = t / d;
    return c * u * u + b;
}

inline double quadOut(double t, double b, double c, double d)
{
    const double u = t / d;
    return -c * u * (u - 2) + b;
}

// The amplitude and phase shift the elastic curves share: an amplitude
// short of the change is raised to it.
struct Elastic {
    double a, p, s;
};

inline Elastic elastic(double c, double a, double p, double defaultPeriod)
{
    if (p == 0 || std::isnan(p))
        p = defaultPeriod;
    if (a == 0 || std::isnan(a) || (c > 0 && a < c) || (c < 0 && a < -c))
        return { c, p, p / 4 };
    return { a, p, p / kTwoPi * std::asin(c / a) };
}

inline double elasticOut(double t, double b, double c, double d, double a, double p)
{
    if (t == 0)
        return b;
    const double u = t / d;
    if (u == 1)
        return b + c;
    const Elastic e = elastic(c, a, p, d * 0.3);
    return e.a * std::pow(2, -10 * u) * std::sin((u * d - e.s) * kTwoPi / e.p) + c + b;
}

inline double elasticIn(double t, double b, double c, double d, double a, double p)
{
    if (t == 0)
        return b;
    const double u = t / d;
    if (u == 1)
        return b + c;
    const Elastic e = elastic(c, a, p, d * 0.3);
    const double v = u - 1;
    return -(e.a * std::pow(2, 10 * v) * std::sin((v * d - e.s) * kTwoPi / e.p)) + b;
}

inline double elasticInOut(double t, double b, double c, double d, double a, double p)
{
    if (t == 0)
        return b;
    const double w = t / (d / 2);
    if (w == 2)
        return b + c;
    const Elastic e = elastic(c, a, p, d * (0.3 * 1.5));
    const double v = w - 1;
    if (w < 1)
        return -0.5 * e.a * std::pow(2, 10 * v) * std::sin((v * d - e.s) * kTwoPi / e.p) + b;
    return e.a * std::pow(2, -10 * v) * std::sin((v * d - e.s) * kTwoPi / e.p) * 0.5 + c + b;
}

} // namespace tvmplus::game::minigames::easing
