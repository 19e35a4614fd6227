#!/usr/bin/env python3
"""Reproduces the correlation fits of chemicals.json that were made for this
database (the others come from the gathered data sheet; their method is stated
in the table). Standard library only; prints the fitted values, it changes no
file. Run:  python3 fits.py

1. Liquid density (property 8): rho = a + b T + c T^2, fitted for the least
   maximum relative error from the freezing point to 0.92 Tc, to the published
   saturated-liquid density equation named per chemical (Perry's DIPPR eq. 105
   or the VDI Heat Atlas PPDS equation). The maximum error is printed.
2. Vapour pressure (property 10), form ln(P/Pc) = (A t + B t^1.5 + C t^3 +
   D t^6)/(1 - t), t = 1 - T/Tc, with the file's own Tc and Pc (properties 2
   and 3), least squares in ln P:
   - sulfur dioxide: to the vapour-pressure equation of the reference
     equation of state (the Perry's Table 2-8 curve of the data sheet runs up
     to 3.5 % above it between 290 and 370 K);
   - fluorine: to the vapour-pressure equation of the reference equation of
     state (the Perry's Table 2-8 curve of the data sheet runs 4 to 5 % above
     it from the triple point to 60 K);
   - phosgene: to the VDI Heat Atlas PPDS equation (normal boiling point
     280.87 K; the McGarry coefficients of the data sheet give 280.68 K,
     handbooks list 280.7 to 281.5 K);
"""

import math


def solve(a, b):
    """Gauss-Jordan elimination with partial pivoting."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for i in range(n):
        p = max(range(i, n), key=lambda r: abs(m[r][i]))
        m[i], m[p] = m[p], m[i]
        for r in range(n):
            if r != i:
                f = m[r][i] / m[i][i]
                for c in range(i, n + 1):
                    m[r][c] -= f * m[i][c]
    return [m[i][n] / m[i][i] for i in range(n)]


def lsq(rows, ys, weights=None):
    """Linear least squares: rows of basis values, targets, optional weights."""
    k = len(rows[0])
    a = [[0.0] * k for _ in range(k)]
    b = [0.0] * k
    for i, (row, y) in enumerate(zip(rows, ys)):
        w = weights[i] if weights else 1.0
        for p in range(k):
            b[p] += w * row[p] * y
            for q in range(k):
                a[p][q] += w * row[p] * row[q]
    return solve(a, b)


def minimax_quadratic(xs, ys, iterations=80):
    """Quadratic with near-least maximum relative error (Lawson's reweighting)."""
    w = [1.0] * len(xs)
    best = None
    for _ in range(iterations):
        rows = [[1.0, x, x * x] for x in xs]
        c = lsq(rows, ys, [wi / (y * y) for wi, y in zip(w, ys)])
        err = [abs((c[0] + c[1] * x + c[2] * x * x) / y - 1.0) for x, y in zip(xs, ys)]
        if best is None or max(err) < best[1]:
            best = (c, max(err))
        total = sum(wi * e for wi, e in zip(w, err))
        w = [wi * e / total * len(xs) + 1e-15 for wi, e in zip(w, err)]
    return best


# ---------------------------------------------------------------------------
# Published density equations.

def dippr105(c1, c2, c3, c4, mw):
    """Perry's Table 2-32 form: rho = C1/C2^(1 + (1 - T/C3)^C4), C1 in mol/m3."""
    return lambda t: c1 / c2 ** (1.0 + (1.0 - t / c3) ** c4) * mw / 1000.0


def ppds_rho(tc, rhoc, a, b, c, d):
    """VDI Heat Atlas PPDS: rho = rhoc + A t^0.35 + B t^(2/3) + C t + D t^(4/3), kg/m3."""
    def f(t):
        x = 1.0 - t / tc
        return rhoc + a * x ** 0.35 + b * x ** (2.0 / 3.0) + c * x + d * x ** (4.0 / 3.0)
    return f


# code: (equation, freezing point K, Tc K, source)
DENSITY = {
    "CLX": (dippr105(2230, 0.27645, 417.15, 0.2926, 70.9), 172.12, 417.15, "Perry DIPPR 105"),
    "AMA": (dippr105(3538.3, 0.25443, 405.65, 0.2888, 17.031), 195.42, 405.65, "Perry DIPPR 105"),
    "HFX": (dippr105(2563.5, 0.1766, 461.15, 0.3733, 20.0064), 189.79, 461.15, "Perry DIPPR 105"),
    "FXX": (dippr105(4289.5, 0.28587, 144.12, 0.28776, 37.9968), 53.48, 144.12, "Perry DIPPR 105"),
    "SO2": (dippr105(2106, 0.25842, 430.75, 0.2895, 64.058), 197.67, 430.75, "Perry DIPPR 105"),
    "H2S": (dippr105(2767.2, 0.27369, 373.53, 0.29015, 34.076), 187.68, 373.53, "Perry DIPPR 105"),
    "HCL": (dippr105(3342, 0.2729, 324.65, 0.3217, 36.458), 158.98, 324.65, "Perry DIPPR 105"),
    "HCN": (dippr105(1341.3, 0.18589, 456.65, 0.28206, 27.026), 259.87, 456.65, "Perry DIPPR 105"),
    "ETO": (dippr105(1836, 0.26024, 469.15, 0.2696, 44.053), 160.69, 469.15, "Perry DIPPR 105"),
    "MIC": (dippr105(1022.8, 0.20692, 488, 0.28571, 57.052), 228.15, 488.0, "Perry DIPPR 105"),
    "CH4": (dippr105(2921.4, 0.28976, 190.56, 0.28881, 16.043), 90.69, 190.56, "Perry DIPPR 105"),
    "PHG": (ppds_rho(455.05, 521, 1175.383, -403.6009, 832.6348, -231.8645), 145.37, 455.0, "VDI PPDS"),
}


def fit_density(code):
    f, tf, tc, _ = DENSITY[code]
    hi = round(0.92 * tc * 2.0) / 2.0
    xs = [tf + (hi - tf) * i / 120.0 for i in range(121)]
    c, err = minimax_quadratic(xs, [f(x) for x in xs])
    return c, hi, tf, err


# ---------------------------------------------------------------------------
# Vapour pressure.

def wagner36_fit(p_of_t, tc, pc, lo, hi, n=120):
    """A, B, C, D of ln(P/Pc)(1 - t) = A t + B t^1.5 + C t^3 + D t^6."""
    rows, ys = [], []
    for i in range(n + 1):
        t_k = lo + (hi - lo) * i / n
        tau = 1.0 - t_k / tc
        if tau <= 1e-6:
            continue
        rows.append([tau, tau ** 1.5, tau ** 3, tau ** 6])
        ys.append(math.log(p_of_t(t_k) / pc) * (1.0 - tau))
    return lsq(rows, ys)


def wagner36(a, b, c, d, tc, pc):
    def f(t_k):
        tau = 1.0 - t_k / tc
        return pc * math.exp((a * tau + b * tau ** 1.5 + c * tau ** 3 + d * tau ** 6) / (1.0 - tau))
    return f


def eos_ancillary_p(tc, pc, n, t):
    """p = pc exp(Tc/T sum n_i theta^t_i), theta = 1 - T/Tc."""
    def f(t_k):
        th = 1.0 - t_k / tc
        return pc * math.exp(tc / t_k * sum(a * th ** b for a, b in zip(n, t)))
    return f


def ppds_p(tc, pc, a, b, c, d):
    """VDI PPDS: ln(p/pc) = (A t + B t^1.5 + C t^2.5 + D t^5) Tc/T."""
    def f(t_k):
        x = 1.0 - t_k / tc
        return pc * math.exp((a * x + b * x ** 1.5 + c * x ** 2.5 + d * x ** 5) * tc / t_k)
    return f


# Sulfur dioxide: vapour-pressure equation of the reference equation of state
# (Lemmon and Span, J. Chem. Eng. Data 51 (2006) 785; Tc 430.64 K, pc 7.884 MPa),
# as given in the CoolProp fluid file SulfurDioxide.json (error 0.04 %).
SO2_EOS = eos_ancillary_p(430.64, 7884000.0,
                          [-0.004409358780634517, 0.023504159919188104, -6.289629332573044,
                           -0.7188570157243328, -3.1262175770534815, -0.40365131803574894],
                          [0.054, 0.303, 0.962, 2.441, 4.086, 7.163])
# Fluorine: vapour-pressure equation of the reference equation of state
# (de Reuck, International Thermodynamic Tables of the Fluid State: Fluorine,
# IUPAC 1990; Tc 144.414 K, pc 5.1724 MPa), as given in the CoolProp fluid file
# Fluorine.json (error 0.8 %).
F2_EOS = eos_ancillary_p(144.414, 5172400.0,
                         [0.032041854896500264, -3.429417910548146, -2.362258815038421,
                          -1.0111386038971053, -7008.9949851880765, 9283.126473335162],
                         [0.056, 0.84, 1.353, 4.898, 19.085, 19.761])
# Phosgene: VDI Heat Atlas 2nd ed. (2010) PPDS vapour-pressure coefficients.
PHG_PPDS = ppds_p(455.05, 5674000.0, -6.82435, 0.89402, -0.50281, -4.67598)


# ---------------------------------------------------------------------------
# FNM: the Freon-12/nitrogen mixture of the Thorney Island trials (molar mass
# 57.8 g/mol), as one pseudo-component. Freon-12 (R12, CCl2F2) data: the
# ancillary equations of the reference equation of state of Marx et al. (1992)
# as given in the CoolProp fluid file R12.json (Tc 385.12 K, pc 4.1361 MPa,
# triple point 116.099 K, M 120.913 g/mol); nitrogen: ideal-gas Cp 29.124
# J/(mol K) (NIST-JANAF, 298.15 K).
R12_TC, R12_PC, R12_M, R12_TT = 385.12, 4136100.0, 120.913, 116.099
N2_M, N2_CP = 28.0134, 29.124
FNM_M = 57.8
R12_PS = eos_ancillary_p(R12_TC, R12_PC,
                         [-0.4180899251614923, -6.821426208906223, 1.4450198472690974,
                          -1.4837613030063526, -2.1731387101462754, -5.72739817030707],
                         [0.894, 1.009, 1.274, 3.0, 4.927, 19.696])
R12_RHOC = 4672.781255944357   # mol/m3
R12_RHO_N = [2.6029953147390845, -1.289157172326326, 1.8650658616334526, -0.7403291941448226,
             24.389351468278143, -67.79326638866661]
R12_RHO_T = [0.391, 0.803, 1.301, 2.566, 12.555, 16.134]
R12_HLV = ([35799.34068934325, -181.02878811870056, -0.05013739835442652, 0.0059327247423719654,
            -3.9223538313429226e-05, 1.2287857719267456e-07, -1.9486260882896318e-10,
            1.274176769532928e-13], [1, -0.0025639656315226606])   # J/mol, rational polynomial
R12_HL = ([-55668.8090852956, 368.35001041805685, -1.715364074375054, 0.007769512340061115,
           -2.2428609487675068e-05, 3.3867519869140485e-08, -2.0633816276371996e-11,
           -1.471962594571584e-15], [1, -0.002565097105751381])   # J/mol, rational polynomial
R12_CP0 = (3.00361975, [3.16062357, 0.371258136, 3.56226039, 2.12152336],
           [3.72204562, 6.30985083, 1.78037889, 1.07087607])   # alpha0: a ln(tau), Planck-Einstein n, t


def rational(ab, t):
    a, b = ab
    return sum(c * t ** i for i, c in enumerate(a)) / sum(c * t ** i for i, c in enumerate(b))


def r12_cp0(t):
    """Ideal-gas Cp of R12, J/(mol K): R (1 + a + sum n x^2 e^x / (e^x - 1)^2), x = t_i Tc / T."""
    a, ns, ts = R12_CP0
    s = 1.0 + a
    for n, ti in zip(ns, ts):
        x = ti * R12_TC / t
        s += n * x * x * math.exp(x) / (math.exp(x) - 1.0) ** 2
    return 8.314462618 * s


def r12_rho(t):
    th = 1.0 - t / R12_TC
    return R12_RHOC * (1.0 + sum(n * th ** e for n, e in zip(R12_RHO_N, R12_RHO_T))) * R12_M / 1000.0


def fnm_fits():
    """The FNM pseudo-component: mole fraction y of R12 from the molar mass;
    the mixture condenses when y p = pS_R12(T), so its vapour-pressure curve is
    pS_R12 / y with Tc of R12 and pc / y; the condensate is taken with R12's
    liquid density; enthalpies per kg of mixture: vapour Cp = mass-weighted
    ideal-gas Cp (R12 at 280 K, N2), 'liquid' Cp = R12's liquid Cp (250-290 K)
    for the R12 share plus N2 gas, heat of vaporisation = the R12 share of
    R12's, linear in T (Watson exponent 1) so that HVAP rises with the vapour
    Cp at every temperature."""
    y = (FNM_M - N2_M) / (R12_M - N2_M)
    w = y * R12_M / FNM_M
    pc = R12_PC / y
    hi = 0.995 * R12_TC
    vp = wagner36_fit(lambda t: R12_PS(t) / y, R12_TC, pc, R12_TT, hi)
    rho_hi = round(0.92 * R12_TC * 2.0) / 2.0
    xs = [R12_TT + (rho_hi - R12_TT) * i / 120.0 for i in range(121)]
    rho, rho_err = minimax_quadratic(xs, [r12_rho(x) for x in xs])
    tdew = bisect_tb(wagner36(*vp, R12_TC, pc), R12_TT, R12_TC - 0.01)
    cpl_r12 = (rational(R12_HL, 290.0) - rational(R12_HL, 250.0)) / 40.0 / R12_M * 1000.0
    cpg = (w * r12_cp0(280.0) / R12_M + (1.0 - w) * N2_CP / N2_M) * 1000.0
    cpl = w * cpl_r12 + (1.0 - w) * N2_CP / N2_M * 1000.0
    dh1 = w * rational(R12_HLV, 273.15) / R12_M * 1000.0
    tw = 273.15 + dh1 / (cpl - cpg)
    return dict(y=y, w=w, pc=pc, vp=vp, vp_hi=hi, rho=rho, rho_err=rho_err, rho_hi=rho_hi,
                rho_tdew=rho[0] + rho[1] * tdew + rho[2] * tdew ** 2, tdew=tdew, cpg=cpg, cpl=cpl,
                dh1=dh1, tw=tw)


def bisect_tb(f, lo, hi, p=101325.0):
    for _ in range(200):
        m = 0.5 * (lo + hi)
        if f(m) < p:
            lo = m
        else:
            hi = m
    return 0.5 * (lo + hi)


def main():
    print("Liquid density, property 8 (a, b, c, upper K, lower K, rho at Tb):")
    for code in DENSITY:
        c, hi, tf, err = fit_density(code)
        print(f"  {code}: {c[0]:.7g}, {c[1]:.7g}, {c[2]:.7g}, {hi:g}, {tf:g}  "
              f"max error {100 * err:.2f} % vs {DENSITY[code][3]}")
    print("Vapour pressure, property 10 (A, B, C, D):")
    cases = [("SO2", SO2_EOS, 430.75, 7884000.0, 197.67, 0.995 * 430.64),
             ("FXX", F2_EOS, 144.12, 5172000.0, 53.48, 0.995 * 144.12),
             ("PHG", PHG_PPDS, 455.0, 5674000.0, 145.37, 0.995 * 455.0)]
    for code, f, tc, pc, lo, hi in cases:
        a = wagner36_fit(f, tc, pc, lo, hi)
        g = wagner36(*a, tc, pc)
        err = max(abs(g(lo + (hi - lo) * i / 200) / f(lo + (hi - lo) * i / 200) - 1) for i in range(201))
        print(f"  {code}: {a[0]:.7g}, {a[1]:.7g}, {a[2]:.7g}, {a[3]:.7g}  "
              f"max error {100 * err:.3f} %, Tb {bisect_tb(g, lo, tc - 0.01):.2f} K "
              f"(target curve {bisect_tb(f, lo, tc - 0.01):.2f} K)")


    f = fnm_fits()
    print("FNM (Freon-12/nitrogen pseudo-component):")
    print(f"  R12 mole fraction {f['y']:.6g}, mass fraction {f['w']:.6g}, pc {f['pc']:.7g} Pa")
    print(f"  property 10: {f['vp'][0]:.7g}, {f['vp'][1]:.7g}, {f['vp'][2]:.7g}, {f['vp'][3]:.7g}, "
          f"upper {f['vp_hi']:.6g} K; dew point at 101325 Pa {f['tdew']:.2f} K")
    print(f"  property 8: {f['rho'][0]:.7g}, {f['rho'][1]:.7g}, {f['rho'][2]:.7g}, {f['rho_hi']:g}, "
          f"rho(Tdew) {f['rho_tdew']:.5g}, max error {100 * f['rho_err']:.2f} %")
    print(f"  property 7: Cp {f['cpl']:.6g} J/(kg K); property 13: Tw {f['tw']:.6g} K, "
          f"dH1 {f['dh1']:.6g} J/kg at 273.15 K, n 1; vapour Cp {f['cpg']:.6g} J/(kg K)")


if __name__ == "__main__":
    main()
