#!/usr/bin/env python3
"""Helper of scripts/compare_builds.sh: writes the input decks and compares
the folders two dispmod builds leave behind.

  diffcheck.py gen OUTDIR N [--edge E] [--seed S] [--dialogue-every K]
      Writes OUTDIR/NNNN/ case folders, N valid decks (d0001...) and E edge
      decks (e0001...). Each folder holds:
        DISP.INP      the deck (fourteen fixed-column records, CR LF)
        meta.txt      one "key value" per line: chemical, mode, wind, contour,
                      kind (valid | edge) and a one-line description
        cdsource.inp  (release modes 3 and 4 only) the same case as mode 5/6,
                      run once by the baseline to make the CD.OUT both builds
                      then read
        replies.txt   (every K-th valid deck) the replies of a piped dialogue
                      session, run in addition to the run with no input
        case.dat      (some dialogue decks) a case list with a stored case, so
                      the save meets the replace question
      The same N, E and seed give the same decks, byte for byte.

  diffcheck.py compare DIR_A DIR_B [--skip NAME ...]
      Compares every file of two run folders byte for byte (standard output,
      standard error and exit status are files there too); a PNG whose bytes
      differ is decoded and compared pixel by pixel (RGB). Prints one line per
      difference, "<file>: <first difference>", and exits 0 when all agree,
      2 when only stderr.txt differs, 3 when the new build only wrote files
      the base did not (and perhaps stderr.txt differs), 1 otherwise.
      Files named with --skip are left out (e.g. TSTDSPLT.PNG); lines of
      text files that match --ignore-lines REGEX (e.g. a clock time written
      into a file) are dropped from both sides before the comparison.

Python 3 standard library only.
"""

import argparse
import math
import os
import re
import random
import struct
import sys
import zlib

# ---------------------------------------------------------------------------
# Chemicals: code, normal boiling point (K), default level of concern (ppm,
# property 301 of data/chemicals/<CODE>PROP.DAT; see data/chemicals/README.md).
CHEMICALS = {
    "CLX": (239.2, 3.0),
    "AMA": (239.8, 150.0),
    "NOX": (294.3, 15.0),
    "HFX": (292.7, 20.0),
    "FXX": (85.0, 5.0),
    "SO2": (263.1, 3.0),
    "H2S": (212.8, 30.0),
    "PHG": (280.9, 0.5),
    "HCL": (188.2, 20.0),
    "HCN": (299.1, 10.0),
    "ETO": (283.6, 50.0),
    "MIC": (312.0, 0.25),
    "CH4": (111.7, 50000.0),
}
# The five chemicals with cloud models of their own come up more often.
CHEM_WEIGHTS = [("CLX", 5), ("AMA", 4), ("NOX", 3), ("HFX", 3), ("FXX", 3),
                ("SO2", 1), ("H2S", 1), ("PHG", 1), ("HCL", 1), ("HCN", 1),
                ("ETO", 1), ("MIC", 1), ("CH4", 1)]

# ---------------------------------------------------------------------------
# Deck layout: (record, first column, width, format, decimals) per field, in
# deck order; the same table as run/deckfields.h.
LAYOUT = {
    1: [("title", 4, 40, "A", 0)],
    2: [("code", 4, 3, "A", 0)],
    3: [("mode", 2, 1, "I", 0), ("st1", 4, 15, "E", 5), ("st2", 20, 7, "F", 1),
        ("trel", 28, 5, "F", 1), ("st4", 34, 10, "F", 1), ("st5", 45, 7, "F", 2),
        ("st6", 53, 8, "F", 4), ("st7", 62, 8, "F", 4), ("st8", 71, 10, "F", 4)],
    4: [("wint", 5, 1, "I", 0), ("w2", 7, 5, "F", 1), ("w3", 13, 6, "F", 1),
        ("w4", 20, 4, "F", 2), ("w5", 25, 5, "F", 1), ("w6", 31, 5, "F", 1),
        ("ta", 37, 5, "F", 1), ("w8", 43, 5, "F", 1), ("w9", 49, 5, "F", 1),
        ("rh", 55, 5, "F", 1), ("wdir", 61, 5, "F", 1), ("s1", 67, 4, "F", 2),
        ("s2", 72, 4, "F", 2)],
    5: [("r5a", 6, 8, "F", 3), ("r5b", 15, 8, "F", 3), ("r5c", 24, 8, "F", 3),
        ("r5d", 33, 8, "F", 3)],
    6: [("u", 6, 8, "F", 3), ("ustar", 15, 8, "F", 3), ("p", 24, 8, "F", 1)],
    7: [("wmode", 6, 1, "I", 0), ("r7", 11, 1, "I", 0)],
    8: [("z0", 6, 8, "F", 5), ("tg", 15, 5, "F", 1), ("t3", 21, 8, "F", 5)],
    9: [("level", 2, 9, "F", 1), ("avg", 12, 6, "F", 1)],
    10: [("r10a", 6, 5, "F", 1), ("r10b", 12, 5, "F", 1), ("cutoff", 18, 5, "F", 2),
         ("r10i", 24, 2, "I", 0), ("r10j", 27, 2, "I", 0)],
    11: [("treltime", 6, 5, "F", 2)],
    12: [("amount", 2, 16, "E", 8), ("lf", 19, 5, "F", 3), ("air", 25, 16, "E", 8),
         ("radius", 42, 9, "F", 4), ("heat", 52, 16, "E", 4), ("ptd", 69, 6, "F", 1),
         ("pts", 76, 5, "F", 2)],
    13: [("o1", 5, 1, "I", 0), ("o2", 10, 1, "I", 0), ("o3", 15, 1, "I", 0),
         ("o4", 20, 1, "I", 0)],
    14: [("kind", 5, 1, "I", 0), ("dose", 10, 10, "F", 3)],
}


def fmt_field(v, width, form, dec):
    """One field, right-justified in its width (A fields left-justified).
    An F value too wide for its decimals is typed with fewer (the typed
    point wins over the implied decimals, so the value reads the same)."""
    if form == "A":
        return str(v)[:width].ljust(width)
    if form == "I":
        s = str(int(v))
    elif form == "E":
        s = f"{v:.{dec}E}"
    else:
        s = f"{v:.{dec}f}"
        d = dec
        while len(s) > width and d > 0:
            d -= 1
            s = f"{v:.{d}f}"
        if len(s) > width:
            s = f"{v:.0f}."
    if len(s) > width:
        raise ValueError(f"value {v!r} does not fit {form}{width}.{dec}")
    return s.rjust(width)


def deck_text(f):
    """The fourteen records of the deck described by dict f (missing fields 0)."""
    lines = []
    for rec in range(1, 15):
        line = [" "] * 80
        for key, col, width, form, dec in LAYOUT[rec]:
            s = fmt_field(f.get(key, "" if form == "A" else 0), width, form, dec)
            line[col - 1:col - 1 + width] = list(s)
        lines.append("".join(line).rstrip())
    return "".join(l + "\r\n" for l in lines)


# ---------------------------------------------------------------------------
# Deck generation.

def r2(x, step):
    return round(round(x / step) * step, 6)


def log_uniform(rng, lo, hi):
    return math.exp(rng.uniform(math.log(lo), math.log(hi)))


def valid_deck(rng, idx):
    """A deck of a case the model is meant for; returns (fields, meta)."""
    code = rng.choices([c for c, _ in CHEM_WEIGHTS], [w for _, w in CHEM_WEIGHTS])[0]
    tb, loc = CHEMICALS[code]
    # Release mode: 1/2 plain, 3/4 read CD.OUT first, 5/6 write it.
    mode = rng.choices([1, 2, 3, 4, 5, 6], [3, 3, 1, 1, 1, 1])[0]
    puff = mode % 2 == 1
    ta = r2(rng.uniform(250.0, 310.0), 0.1)
    rh = r2(rng.uniform(0.0, 100.0), 0.1)
    # Release state: flashing liquid at the boiling point, or (below the air
    # temperature) a gas at the air temperature.
    if tb < ta and rng.random() < 0.35:
        trel, lf = ta, 0.0
    else:
        trel = r2(tb + rng.choice([0.0, 0.0, 0.1, 0.5]), 0.1)
        lf = r2(rng.uniform(0.3, 0.95), 0.001) if rng.random() < 0.85 else 0.0
    # Weather: a Pasquill class, sometimes a fractional pair.
    if rng.random() < 0.8:
        cls = rng.randint(1, 6)
        s1 = s2 = float(cls)
    else:
        s1 = r2(rng.uniform(1.0, 6.0), 0.25)
        s2 = r2(rng.uniform(1.0, 6.0), 0.25)
        cls = min(6, max(1, int(round(s1))))
    u = r2(rng.uniform(1.0, 10.0), 0.001)
    z0 = rng.choice([0.01, 0.03, 0.1, 0.1, 0.3, 1.0])
    ustar = r2(0.41 * u / math.log(10.0 / z0), 0.001)
    p = rng.choice([101325.0, 101325.0, r2(rng.uniform(95000.0, 103000.0), 0.1)])
    tg = ta if rng.random() < 0.6 else r2(ta + rng.uniform(-5.0, 5.0), 0.1)
    wdir = r2(rng.uniform(0.0, 359.9), 0.1)
    wmode = 1 if rng.random() < 0.35 else 0
    # Clock times: inside WINDIR.DAT's 12:00-18:00 for the wind meander.
    if wmode == 1:
        trelh = r2(rng.uniform(12.0, 16.0), 0.25)
        cutoff = r2(min(18.0, trelh + rng.uniform(0.25, 2.0)), 0.01)
    elif rng.random() < 0.05:
        trelh = r2(rng.uniform(22.5, 23.75), 0.25)
        cutoff = r2(trelh + rng.uniform(0.5, 2.0) - 24.0, 0.01)
    else:
        trelh = r2(rng.uniform(0.0, 20.0), 0.25)
        cutoff = r2(trelh + rng.uniform(0.25, 3.0), 0.01)
    # Source.
    if puff:
        amount = float(f"{log_uniform(rng, 1.0, 50000.0):.4g}")
        radius = r2(min(80.0, max(0.5, 10.0 * (amount / 1000.0) ** (1 / 3) * rng.uniform(0.7, 1.4))), 0.1)
    else:
        amount = float(f"{log_uniform(rng, 0.1, 1000.0):.4g}")
        radius = r2(min(50.0, max(0.5, 3.0 * (amount / 5.0) ** 0.5 * rng.uniform(0.6, 1.5))), 0.1)
    air = float(f"{amount * rng.uniform(0.05, 1.0):.4g}")
    heat = 0.0 if rng.random() < 0.85 else float(f"{amount * rng.uniform(1e3, 1e5):.3g}")
    # Contour: concentration (deck level 0.0 = the chemical's default) or dose.
    level = rng.choice([0.0, loc, loc, loc * 0.5, loc * 2.0, loc * 5.0])
    avg = rng.choice([10.0, 10.0, 10.0, 3.0, 30.0, 60.0])
    dose_kind = rng.random() < 0.35
    if dose_kind:
        opts = rng.choice([(1, 0, 1, 0), (1, 0, 1, 0), (0, 1, 0, 1), (1, 0, 1, 1)])
        kind = 1
        dose = float(f"{(level or loc) * rng.uniform(60.0, 3600.0):.5g}")
    else:
        opts = rng.choice([(1, 0, 0, 0), (1, 0, 0, 0), (0, 1, 0, 0)])
        kind = 0
        dose = 0.0
    title = f"DIFF {idx:04d} {code} {'PUFF' if puff else 'PLUME'} M{mode} {'DOSE' if kind else 'CONC'}"
    f = dict(title=title, code=code, mode=mode, trel=trel, wint=cls, ta=ta, rh=rh, wdir=wdir,
             s1=s1, s2=s2, u=u, ustar=ustar, p=p, wmode=wmode, z0=z0, tg=tg, level=level, avg=avg,
             cutoff=cutoff, treltime=trelh, amount=amount, lf=lf, air=air, radius=radius, heat=heat,
             o1=opts[0], o2=opts[1], o3=opts[2], o4=opts[3], kind=kind, dose=dose)
    return f


# Edge decks: each takes a valid deck and puts one value at or past the edge
# of the ranges the model is meant for (some are refused by some builds).
EDGE_CASES = [
    ("wind 0.5 m/s", dict(u=0.5)),
    ("wind 0.2 m/s", dict(u=0.2)),
    ("air temperature 225 K", dict(ta=225.0, tg=225.0)),
    ("air temperature 325 K", dict(ta=325.0, tg=325.0)),
    ("pressure 45000 Pa", dict(p=45000.0)),
    ("pressure 120000 Pa", dict(p=120000.0)),
    ("amount 0", dict(amount=0.0)),
    ("amount negative", dict(amount=-10.0)),
    ("humidity 0", dict(rh=0.0)),
    ("humidity 100", dict(rh=100.0)),
    ("wind speed 0", dict(u=0.0)),
    ("release mode 7", dict(mode=7)),
    ("dose options all 0", dict(o1=0, o2=0, o3=0, o4=0, kind=0)),
    ("liquid fraction 1.0", dict(lf=1.0)),
    ("roughness 0", dict(z0=0.0)),
    ("stability 6.5 / 6.5", dict(s1=6.5, s2=6.5)),
    ("amount 1e6 kg", dict(amount=1.0e6)),
    ("initial radius 0", dict(radius=0.0)),
    ("wind speed 25 m/s", dict(u=25.0, ustar=2.0)),
    ("averaging time 0", dict(avg=0.0)),
]


def limit_of(f):
    """The level of concern the limit window shows (deck 0.0 = default)."""
    return f["level"] or CHEMICALS[f["code"]][1]


def fmt_reply(v):
    s = f"{v:.3f}".rstrip("0")
    return s + "0" if s.endswith(".") else s


def dialogue(rng, f, k):
    """(replies, case.dat or None, description) of dialogue variant k."""
    lim = limit_of(f)
    new = fmt_reply(lim * rng.choice([1.5, 2.0, 3.0, 10.0]))
    save = "2\n\nRET\nRUN1.DAT\nRUN1.PLT\n"
    variants = [
        ("save", "\n" + save + "4\n", None),
        ("limit change", f"\n1\n1\nRET\n{new}\n4\n\n4\n", None),
        ("limit change, save (README session)", f"\n1\n1\nRET\n{new}\n4\n\n{save}4\n", None),
        ("limit below the minimum, then a valid one",
         f"\n1\n1\nRET\n{fmt_reply(lim * 0.1)}\nRET\n{new}\n4\n\n4\n", None),
        ("wind-change time", f"\n1\n2\nRET\n{rng.choice([15, 30, 45, 90])}\n4\n\n4\n", None),
        ("wind meander switched", "\n1\n3\n4\n\n4\n", None),
        ("another case asked for", "\n3\n", None),
        # The second limit window of a dose deck first asks which limit
        # (2: the dose); a concentration deck shows its window again.
        ("limit, then dose window" if f["kind"] == 1 else "limit changed twice",
         f"\n1\n1\nRET\n{new}\n1\n2\nRET\n{fmt_reply(f['dose'] * 2.0)}\n4\n\n4\n" if f["kind"] == 1
         else f"\n1\n1\nRET\n{new}\n1\nRET\n{fmt_reply(lim * 4.0)}\n4\n\n4\n", None),
        ("save over a stored case (replace: Y)", "\n" + save + "RET\nY\n4\n",
         " CASE FILE LISTINGS: DO NOT ERASE.\r\nRUN1.DAT      RUN1.PLT    \r\n"),
        ("save, name refused, then accepted",
         "\n2\n\nRET\nRUN1.DAT\nRUN1.DAT\nRET\nRUN2.DAT\nRUN2.PLT\n4\n", None),
        ("replies stop inside the options", "\n1\n1\n", None),
    ]
    return variants[k % len(variants)]


def cmd_gen(args):
    rng = random.Random(args.seed)
    os.makedirs(args.outdir, exist_ok=True)
    jobs = [("d", i) for i in range(1, args.n + 1)] + [("e", i) for i in range(1, args.edge + 1)]
    nd = 0
    for kind, i in jobs:
        f = valid_deck(rng, i)
        desc = "valid"
        if kind == "e":
            what, change = EDGE_CASES[(i - 1) % len(EDGE_CASES)]
            f.update(change)
            f["title"] = f"DIFF EDGE {i:04d} {f['code']}"
            desc = "edge: " + what
        name = f"{kind}{i:04d}"
        d = os.path.join(args.outdir, name)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "DISP.INP"), "w", newline="") as o:
            o.write(deck_text(f))
        meta = [f"kind {'valid' if kind == 'd' else 'edge'}", f"desc {desc}", f"chemical {f['code']}",
                f"mode {f['mode']}", f"wind {'meander' if f['wmode'] == 1 else 'steady'}",
                f"contour {'dose' if f['kind'] == 1 else 'concentration'}"]
        if f["mode"] in (3, 4):
            g = dict(f, mode=f["mode"] + 2)
            with open(os.path.join(d, "cdsource.inp"), "w", newline="") as o:
                o.write(deck_text(g))
        if kind == "d" and args.dialogue_every > 0 and i % args.dialogue_every == 0:
            what, replies, casedat = dialogue(rng, f, nd)
            nd += 1
            with open(os.path.join(d, "replies.txt"), "w", newline="") as o:
                o.write(replies)
            if casedat is not None:
                with open(os.path.join(d, "case.dat"), "w", newline="") as o:
                    o.write(casedat)
            meta.append(f"dialogue {what}")
        with open(os.path.join(d, "meta.txt"), "w") as o:
            o.write("\n".join(meta) + "\n")
    return 0


# ---------------------------------------------------------------------------
# Comparison.

def png_decode(data):
    """(header, palette, unfiltered rows) of a PNG, decoded with zlib; header
    is (width, height, bit depth, colour type). Non-interlaced images only."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, plte, ihdr = 8, [], b"", None
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        typ = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if typ == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif typ == b"PLTE":
            plte = body
        elif typ == b"IDAT":
            idat.append(body)
        elif typ == b"IEND":
            break
    if ihdr is None:
        raise ValueError("no IHDR chunk")
    w, h, depth, ctype, _, _, interlace = ihdr
    if interlace:
        raise ValueError("interlaced PNG")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    stride = (w * channels * depth + 7) // 8
    bpp = max(1, channels * depth // 8)
    raw = zlib.decompress(b"".join(idat))
    rows, prev = [], bytes(stride)
    for y in range(h):
        ft = raw[y * (stride + 1)]
        line = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        if ft == 2:
            line = bytes((a + b) & 255 for a, b in zip(line, prev))
        elif ft != 0:
            line = bytearray(line)
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0
                b = prev[x]
                c = prev[x - bpp] if x >= bpp else 0
                if ft == 1:
                    line[x] = (line[x] + a) & 255
                elif ft == 3:
                    line[x] = (line[x] + (a + b) // 2) & 255
                elif ft == 4:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                    line[x] = (line[x] + pr) & 255
            line = bytes(line)
        rows.append(line)
        prev = line
    return (w, h, depth, ctype), plte, rows


def png_rgb_row(header, plte, line):
    """One unfiltered row as RGB bytes (1/2/4/8-bit palette, 8-bit grey,
    grey+alpha, RGB, RGBA; alpha dropped)."""
    w, _, depth, ctype = header
    if ctype == 3:
        if depth == 8:
            idx = line
        else:
            per, mask = 8 // depth, (1 << depth) - 1
            idx = [(line[x // per] >> (8 - depth * (x % per + 1))) & mask for x in range(w)]
        return b"".join(plte[3 * i:3 * i + 3] for i in idx[:w])
    if depth != 8:
        raise ValueError(f"bit depth {depth} of colour type {ctype}")
    if ctype == 2:
        return bytes(line)
    if ctype == 6:
        return b"".join(line[4 * x:4 * x + 3] for x in range(w))
    if ctype == 0:
        return b"".join(bytes([v, v, v]) for v in line)
    return b"".join(bytes([line[2 * x]] * 3) for x in range(w))


def png_pixels(data):
    """(width, height, rows of RGB bytes) of a PNG."""
    header, plte, rows = png_decode(data)
    return header[0], header[1], [png_rgb_row(header, plte, r) for r in rows]


def show(b, limit=160):
    s = repr(b)[2:-1]
    return s if len(s) <= limit else s[:limit] + "..."


def first_text_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else None
        y = lb[i] if i < len(lb) else None
        if x != y:
            if x is None:
                return f"line {i + 1}: base has no line, new '{show(y)}'"
            if y is None:
                return f"line {i + 1}: base '{show(x)}', new has no line"
            return f"line {i + 1}: base '{show(x)}' / new '{show(y)}'"
    return "same lines (differs in bytes only)"


def compare_png(a, b):
    """None when the two PNGs show the same pixels, else what differs."""
    try:
        ha, pa, ra = png_decode(a)
        hb, pb, rb = png_decode(b)
    except Exception as e:  # a broken PNG is a difference to report, not a crash
        return f"bytes differ; cannot decode ({e})"
    (wa, hta), (wb, htb) = ha[:2], hb[:2]
    if (wa, hta) != (wb, htb):
        return f"bytes differ; size {wa}x{hta} / {wb}x{htb}"
    # Same header and palette: rows that agree unconverted show the same pixels.
    same_coding = ha == hb and pa == pb
    ndiff, first = 0, None
    for y in range(hta):
        if same_coding and ra[y] == rb[y]:
            continue
        xa, xb = png_rgb_row(ha, pa, ra[y]), png_rgb_row(hb, pb, rb[y])
        if xa == xb:
            continue
        for x in range(wa):
            if xa[3 * x:3 * x + 3] != xb[3 * x:3 * x + 3]:
                ndiff += 1
                if first is None:
                    first = (x, y, xa[3 * x:3 * x + 3].hex(), xb[3 * x:3 * x + 3].hex())
    if ndiff == 0:
        return None
    x, y, ca, cb = first
    return f"{ndiff} pixels differ; first at x={x} y={y}: base #{ca} / new #{cb}"


def cmd_compare(args):
    fa, fb = set(os.listdir(args.a)), set(os.listdir(args.b))
    skip = set(args.skip or [])
    ignore = re.compile(args.ignore_lines.encode()) if args.ignore_lines else None
    problems = []
    for name in sorted(fa | fb):
        if name in skip:
            continue
        if name not in fb:
            problems.append((name, "only the base wrote it"))
            continue
        if name not in fa:
            problems.append((name, "only the new build wrote it"))
            continue
        a = open(os.path.join(args.a, name), "rb").read()
        b = open(os.path.join(args.b, name), "rb").read()
        if a == b:
            continue
        if ignore is not None and not name.upper().endswith(".PNG"):
            a = b"\n".join(l for l in a.split(b"\n") if not ignore.search(l))
            b = b"\n".join(l for l in b.split(b"\n") if not ignore.search(l))
            if a == b:
                print(f"{name}: differs only in lines matching --ignore-lines (note)")
                continue
        if name.upper().endswith(".PNG"):
            r = compare_png(a, b)
            if r is None:
                print(f"{name}: bytes differ, pixels identical (note)")
                continue
            problems.append((name, r))
        else:
            problems.append((name, first_text_difference(a, b)))
    for name, what in problems:
        print(f"{name}: {what}")
    if not problems:
        return 0
    if all(name == "stderr.txt" for name, _ in problems):
        return 2
    if all(name == "stderr.txt" or what == "only the new build wrote it" for name, what in problems):
        return 3
    return 1


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="cmd", required=True)
    g = sub.add_parser("gen")
    g.add_argument("outdir")
    g.add_argument("n", type=int)
    g.add_argument("--edge", type=int, default=20)
    g.add_argument("--seed", type=int, default=1)
    g.add_argument("--dialogue-every", type=int, default=4)
    c = sub.add_parser("compare")
    c.add_argument("a")
    c.add_argument("b")
    c.add_argument("--skip", action="append")
    c.add_argument("--ignore-lines")
    args = ap.parse_args()
    return cmd_gen(args) if args.cmd == "gen" else cmd_compare(args)


if __name__ == "__main__":
    sys.exit(main())
