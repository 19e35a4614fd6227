// Dose accumulation at the ground receptors of the track grid.
//
// The receptors sit at the downwind distance of each row 2..N, on the
// centreline (dose in column 7) and at the 16 crosswind offsets (columns
// 25..40, offset of column j = row-1 value of column j - 16, in units of the
// scale column of the transition row). Each grid row p is taken as one instant
// of the cloud, weighted by the time it stands for (trapezoidal weights on
// column 1, the last row a full interval); its concentration at a receptor is
// the top-hat value for dense rows and an interpolation in its crosswind
// profile for passive rows. The grid is in ppm here, so the doses are ppm s.
#include "model/dose.h"

#include <cmath>

namespace model {

namespace {

constexpr int kProfiles = kOffsets;
// Column of the offset between 5 and 10 scale units (the eighth, 5.0).
constexpr int kColFiveUnits = kColConcProfile + 7;

// One complete pass over all receptors with scale column k (5 radius or
// half-width, 6 height). Adds to columns 7 and 25..40.
void dose_pass(TrackGrid& g, int n, int i0, int k, const std::array<double, kRows + 1>& w) {
    const double scale0 = g.at(i0, k);
    // Crosswind distances of the profile columns 9..24 (index q - 9), m.
    std::array<double, kProfiles> r_of{};
    for (int q = 0; q < kProfiles; ++q) r_of[static_cast<std::size_t>(q)] = scale0 * g.at(1, kColConcProfile + q);

    for (int m = 2; m <= n; ++m) {
        const double xm = g.at(m, kColDistance);
        for (int jj = 0; jj <= kProfiles; ++jj) {
            // jj = 0: centreline (column 7); jj >= 1: column 24 + jj.
            const int j = jj == 0 ? kColPeakDose : kColDoseProfile + jj - 1;
            const double y = jj == 0 ? 0.0 : r_of[static_cast<std::size_t>(jj - 1)];
            // Added row by row onto what the column holds (the first pass's
            // dose when the height pass follows).
            double sum = g.at(m, j);
            for (int p = 2; p <= n; ++p) {
                const double dx = m == p ? 0.0 : xm - g.at(p, kColDistance);
                const double r = std::sqrt(dx * dx + y * y);
                double c = 0.0;
                if (p <= i0 || r == 0.0) {
                    // Dense row: top-hat concentration inside its radius.
                    if (g.at(p, k) >= r) c = g.at(p, kColPeak);
                } else {
                    // Passive row: first profile distance below r, scanning
                    // from the largest offset down.
                    int q = kColConcProfile + kProfiles - 1;  // 24
                    while (q >= kColConcProfile && !(r_of[static_cast<std::size_t>(q - kColConcProfile)] < r)) --q;
                    if (q < kColConcProfile) {
                        // Between the centre and the first offset.
                        const double c4 = g.at(p, kColPeak);
                        const double c9 = g.at(p, kColConcProfile);
                        const double f = r / r_of[0];
                        c = (1.0 - f) * c4 + f * c9;  // exact at the centre and at the offset (see below)
                    } else if (q == kColFiveUnits || q == kColConcProfile + kProfiles - 1) {
                        // Between 5 and 10 scale units the row gives nothing;
                        // beyond the largest offset (5000 units) neither.
                        c = 0.0;
                    } else {
                        const double rq = r_of[static_cast<std::size_t>(q - kColConcProfile)];
                        const double rq1 = r_of[static_cast<std::size_t>(q + 1 - kColConcProfile)];
                        const double cq = g.at(p, q);
                        const double cq1 = g.at(p, q + 1);
                        // Linear between the two offsets, written so that it
                        // gives cq and cq1 exactly at the offsets themselves:
                        // cq - (cq - cq1) f loses cq1 to cancellation at f = 1
                        // and leaves a residue of either sign, which the
                        // contour's Gaussian crossing then takes for a dose.
                        const double f = (r - rq) / (rq1 - rq);
                        c = (1.0 - f) * cq + f * cq1;
                    }
                }
                sum += w[static_cast<std::size_t>(p)] * c;
            }
            g.at(m, j) = sum;
        }
    }
}

}  // namespace

void accumulate_dose(const std::array<std::int32_t, 4>& options, TrackGrid& grid) {
    const int n = static_cast<int>(grid.at(1, kHdrRowCount) + 0.1);
    int i0 = static_cast<int>(grid.at(1, kHdrTransitionRow) + 0.1);
    const bool radius_pass = options[0] == 1 && options[2] == 1;
    const bool height_pass = options[1] == 1 && options[3] == 1;

    // The weights need rows 2, 3 and N-1 to be distinct, so fewer than 4 rows
    // get no dose; with neither option pair set there is no scale column.
    // In both cases the accumulation is skipped and the doses stay 0.0. A row
    // count beyond the grid is not a result of the driver and is skipped too.
    if (n < 4 || n > kRows || (!radius_pass && !height_pass)) return;
    // The transition row lies in 2..N for every grid the driver builds; keep
    // it there so that a damaged header cannot index outside the grid.
    if (i0 < 2) i0 = 2;
    if (i0 > n) i0 = n;

    // Time weights W(p), s.
    std::array<double, kRows + 1> w{};
    w[2] = (grid.at(3, kColTime) - grid.at(2, kColTime)) / 2.0;
    for (int p = 3; p <= n - 1; ++p)
        w[static_cast<std::size_t>(p)] = (grid.at(p + 1, kColTime) - grid.at(p - 1, kColTime)) / 2.0;
    w[static_cast<std::size_t>(n)] = grid.at(n, kColTime) - grid.at(n - 1, kColTime);

    if (radius_pass) dose_pass(grid, n, i0, 5, w);
    if (height_pass) dose_pass(grid, n, i0, 6, w);
}

}  // namespace model
