// Passive dispersion coefficients, special functions, smoothing of track-grid
// rows and the crossing search.
#include "model/passive.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace model {

namespace {

constexpr double kPi = 3.1415927;  // pi as the passive routines write it

// ---------------------------------------------------------------------------
// Vertical coefficient table, sigma-z = a x^b (x in m, sigma-z in m).
// Entries 1..7 apply up to the class distance limit of their entry, entries
// 8..14 (the same classes) beyond it.
struct SzEntry {
    double a;
    double b;
};
constexpr std::array<SzEntry, 14> kSz = {{
    {0.0414, 1.3155},     // 1
    {0.0414, 1.3155},     // 2
    {0.1036, 1.0026},     // 3
    {0.1173, 0.9112},     // 4
    {0.0975, 0.8414},     // 5
    {0.105, 0.7692},      // 6
    {0.0617, 0.7884},     // 7
    {0.0001928, 2.1234},  // 8
    {0.0001928, 2.1234},  // 9
    {0.0534, 1.1029},     // 10
    {0.4422, 0.7382},     // 11
    {0.6097, 0.5808},     // 12
    {0.8788, 0.4771},     // 13
    {0.999, 0.4052},      // 14
}};

// Class distance limit (m) of entry j (1..7, before the shift to 8..14).
double class_limit(int j) {
    switch (j) {
        case 4: return 2000.0;
        case 5: return 1100.0;
        case 6:
        case 7: return 1400.0;
        default: return 745.0;  // entries 1 to 3 and any other
    }
}

// Values of a 1-based track-grid column k of row 1 (the crosswind offsets).
constexpr int kProfileFirst = 9;
constexpr int kProfileLast = 24;

// Common start of both smoothings: x from the origin, column 8 of the target
// keeps its column 4, and the two spreading widths relative to the reference
// row's radius and height.
struct Spread {
    double ay;
    double az;
};
Spread common_start(const PassiveParams& p, int io, int ir, int it, TrackGrid& g) {
    const double x = g.at(it, 2) - g.at(io, 2);
    g.at(it, 8) = g.at(it, 4);
    const SigmaYZ s = SIGYZ(p.z0, p.s1, p.s2, x, p.avg_time);
    return {std::sqrt(2.0) * s.sy / g.at(ir, 5), std::sqrt(2.0) * s.sz / g.at(ir, 6)};
}

}  // namespace

// ---------------------------------------------------------------------------

SigmaYZ SIGYZ(double z0, double s1, double s2, double x, double ta) {
    const double fr = std::pow(z0 / 0.03, 0.2);   // roughness factor
    const double fa = std::pow(ta / 10.0, 0.2);   // averaging-time factor
    SigmaYZ r;
    r.sy = (0.479 - 0.1232 * s1 + 0.00904 * s1 * s1) * std::pow(x, 0.9) * fr * fa;

    // Entry numbers: n = INT(s2 + 0.4999), truncation toward zero. Clamped to
    // 0..6 so that the entries stay in the table (stability values outside
    // 0..6.5 then take the end classes).
    double nv = std::trunc(s2 + 0.4999);
    if (!(nv >= 0.0)) nv = 0.0;  // also catches NaN
    if (nv > 6.0) nv = 6.0;
    const int n = static_cast<int>(nv);
    int j2 = n + 2;
    int j1 = n + 1;
    if (j2 == 8) j2 = 7;
    if (x > class_limit(j1)) j1 += 7;
    if (x > class_limit(j2)) j2 += 7;
    const double z1 = kSz[static_cast<std::size_t>(j1 - 1)].a * std::pow(x, kSz[static_cast<std::size_t>(j1 - 1)].b);
    const double z2 = kSz[static_cast<std::size_t>(j2 - 1)].a * std::pow(x, kSz[static_cast<std::size_t>(j2 - 1)].b);
    if (j2 > 7) j2 -= 7;  // j1 is not changed back: it is not used again
    const double d = s2 > 4.5 ? 1.5 : 1.0;
    r.sz = (z1 - (s2 - j2 + 2.5) * (z1 - z2) / d) * fr;
    return r;
}

double ERF(double x) {
    const double y = std::fabs(x);
    double v = 1.0;
    if (y <= 3.5) {
        const double p = 1.0 + 0.278393 * y + 0.230389 * y * y + 0.000972 * y * y * y +
                         0.078108 * y * y * y * y;
        const double p2 = p * p;
        v = 1.0 - 1.0 / (p2 * p2);
    }
    return x < 0.0 ? -v : v;
}

double ERFDIF(double a, double b) {
    const double x = std::fabs(a);
    const double y = std::fabs(b);
    if (x <= y) return 0.5 * (ERF(y + x) + ERF(y - x));
    double v = 0.5 * (ERF(x + y) - ERF(x - y));
    if (x > 10.0) {
        v = 0.0;
    } else if (x - y > 3.0) {
        v = 2.0 / std::sqrt(kPi) * std::exp(-x * x) * y;  // asymptotic tail
    }
    return v;
}

double BESSI0S(double x) {
    const double t = x / 3.75;
    double v;
    if (std::fabs(t) > 1.0) {
        // A&S 9.8.2: x^0.5 e^-x I0(x) for x >= 3.75.
        const double u = 1.0 / t;
        v = 0.3989423 +
            u * (0.01328592 +
                 u * (0.00225319 +
                      u * (-0.00157565 +
                           u * (0.00916281 +
                                u * (-0.02057706 +
                                     u * (0.02635537 + u * (-0.01647633 + u * 0.00392377)))))));
    } else {
        // A&S 9.8.1: I0(x) for |x| <= 3.75, then scaled.
        const double t2 = t * t;
        const double p =
            1.0 + t2 * (3.5156229 + t2 * (3.0899425 + t2 * (1.2067492 + t2 * (0.2659732 + t2 * (0.0360768 + t2 * 0.0045813)))));
        v = std::sqrt(x) * std::exp(-std::clamp(x, -89.0, 89.0)) * p;
    }
    return std::sqrt(2.0 * kPi) * v;
}

double PUFFPROF(double eta, double s) {
    const double h = s / 5.0;
    const double c = 2.0 * eta / (s * s);
    // Integrand, written to avoid overflow: I0(c r) exp(-(r^2 + eta^2)/s^2)
    // = BESSI0S(c r) exp(-((r - eta)/s)^2) / sqrt(2 pi c r).
    auto f = [&](double r) {
        const double e = std::clamp(-((r - eta) / s) * ((r - eta) / s) - std::log(s), -89.0, 89.0);
        return BESSI0S(c * r) * std::sqrt(r / (eta * kPi)) * std::exp(e);
    };
    double p = 0.0;
    double fp = 0.0;  // integrand at the previous node
    for (int j = -20;; ++j) {
        double r = eta + j * h;
        if (r < 0.0) {
            // First node inside the disk, then the panel from r = 0 to it.
            while (r < 0.0 && j < 20) {
                ++j;
                r = eta + j * h;
            }
            const double fr = f(r);
            p += (fp + fr) * r * 0.5;
            fp = fr;
        } else if (r <= 1.0) {
            const double fr = f(r);
            p += (fp + fr) * h * 0.5;
            fp = fr;
        } else {
            // Last, partial panel from the previous node to the disk edge; it
            // is negative when that node already lies beyond the edge.
            const double w = 1.0 - ((j - 1) * h + eta);
            p += (fp + f(1.0)) * w * 0.5;
            break;
        }
        if (j >= 20) break;
    }
    return p < 0.0 ? 0.0 : p;
}

// ---------------------------------------------------------------------------

void plume_smoothing(const PassiveParams& p, int io, int ir, int it, double threshold,
                     TrackGrid& g, std::int32_t profile_flag) {
    const Spread sp = common_start(p, io, ir, it, g);
    const double fy = ERFDIF(0.0, 1.0 / sp.ay);
    const double fz = ERFDIF(0.0, 1.0 / sp.az);
    const double top = g.at(ir, 8);
    g.at(it, 4) = top * fy * fz;
    if (g.at(it, 4) >= threshold && profile_flag != kPeakOnly) {
        for (int k = kProfileFirst; k <= kProfileLast; ++k) {
            const double eta = g.at(1, k);
            g.at(it, k) = top * fz * ERFDIF(eta / sp.ay, 1.0 / sp.ay);
        }
    }
}

void puff_smoothing(const PassiveParams& p, int io, int ir, int it, double threshold,
                    TrackGrid& g, std::int32_t profile_flag) {
    const Spread sp = common_start(p, io, ir, it, g);
    const double z = 1.0 / sp.az;
    double fz = ERF(z);
    if (z <= 0.1) fz = 2.0 / std::sqrt(kPi) * (z - z * z * z / 3.0);  // small-argument series
    const double q = sp.ay * sp.ay;
    double fy = 1.0 - std::exp(-1.0 / q);
    if (q >= 10.0) fy = 1.0 / q;
    const double top = g.at(ir, 8);
    g.at(it, 4) = top * fz * fy;
    if (g.at(it, 4) > threshold && profile_flag != kPeakOnly) {
        for (int k = kProfileFirst; k <= kProfileLast; ++k) {
            const double eta = g.at(1, k);
            g.at(it, k) = top * fz * PUFFPROF(eta, sp.ay);
        }
    }
}

Crossing crossing_search(const PassiveParams& p, int io, int ir, double threshold, TrackGrid& g) {
    const int probe = ir + 1;
    const double base = g.at(ir, 2);
    const double kind = g.at(1, 4);  // 1.0 puff, 2.0 plume
    Crossing c;
    double d = 5001.0;
    double step = 5000.0;
    bool reversed = false;
    for (;;) {
        ++c.probes;
        double dist = base + d;
        const bool floored = dist < 1.0;
        if (floored) dist = 1.0;
        g.at(probe, 2) = dist;
        if (kind < 1.5) {
            puff_smoothing(p, io, ir, probe, threshold, g, kPeakOnly);
        } else if (kind > 1.5) {
            plume_smoothing(p, io, ir, probe, threshold, g, kPeakOnly);
        }
        if (g.at(probe, 4) > threshold) {
            if (d >= kMaxCrossingDistance) {
                c.end = CrossingEnd::DistanceCap;
                break;
            }
            if (reversed) {
                step = -step / 2.0;
                reversed = false;
            }
            d += step;
        } else {
            if (std::fabs(step) < 100.0) {
                c.end = CrossingEnd::Converged;
                break;
            }
            if (!reversed) {
                step = -step / 2.0;
                reversed = true;
            }
            // At the floor, stepping further back probes the same point again
            // with the same stride: the search could never end.
            if (floored && std::fabs(step) >= 100.0) {
                d = std::max(1.0 - base, 0.0);
                c.end = CrossingEnd::Floor;
                break;
            }
            d += step;
        }
        if (c.probes >= kMaxCrossingProbes) {
            d = std::max(d, 0.0);
            c.end = CrossingEnd::ProbeCap;
            break;
        }
    }
    c.d = d;
    c.dx = (d + 100.0) / static_cast<double>(100 - ir);
    g.at(probe, 4) = 0.0;
    g.at(probe, 8) = 0.0;
    return c;
}

}  // namespace model
