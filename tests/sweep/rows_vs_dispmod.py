#!/usr/bin/env python3
"""Rows of a sweep against single runs: a sweep over chemicals, release
kinds, amounts and stabilities is run by dmsweep; for a sample of its rows
the case file a person would write from the row's inputs goes through
`zeph deck` and `dispmod`, and the row's maximum hazard distance and area must
appear in dispmod's plot data file TSTDSPLT.DAT (to its 7 significant digits).

Usage: rows_vs_dispmod.py DMSWEEP ZEPH DISPMOD DATA_DIR   (exit status 0 = all equal)
"""

import csv
import os
import random
import subprocess
import sys
import tempfile

SWEEP = """data = "{data}"
[case]
release.liquid_fraction = 0.5
weather.wind_speed_m_s = 3.0
contour.level_ppm = "default"
[vary]
chemical = ["CLX", "AMA", "H2S", "SO2", "HCL"]
release.kind = ["puff", "plume"]
release.amount_kg = [50, 2000]
weather.stability = ["B", "D", "F"]
"""

KEYS_FLOAT = ["temperature_K", "liquid_fraction", "initial_radius_m"]


def hhmm(h):
    h = float(h)
    m = round((h - int(h)) * 60)
    return f'"{int(h):02d}:{m:02d}"'


def case_file(r):
    kind = r["release.kind"]
    amount = (f"amount_kg = {r['release.amount_kg']}" if kind == "puff"
              else f"rate_kg_s = {r['release.rate_kg_s']}")
    air = (f"initial_air_kg = {r['release.initial_air_kg']}" if kind == "puff"
           else f"initial_air_kg_s = {r['release.initial_air_kg_s']}")
    return f"""chemical = "{r['chemical']}"
[release]
kind = "{kind}"
{amount}
temperature_K = {r['release.temperature_K']}
liquid_fraction = {r['release.liquid_fraction']}
{air}
initial_radius_m = {r['release.initial_radius_m']}
time = {hhmm(r['release.time_h'])}
[weather]
wind_speed_m_s = {r['weather.wind_speed_m_s']}
wind_direction_deg = {r['weather.wind_direction_deg']}
cutoff = {hhmm(r['weather.cutoff_h'])}
stability = "{r['weather.stability']}"
air_temperature_K = {r['weather.air_temperature_K']}
ground_temperature_K = {r['weather.ground_temperature_K']}
relative_humidity_percent = {r['weather.relative_humidity_percent']}
pressure_Pa = {r['weather.pressure_Pa']}
roughness_m = {r['weather.roughness_m']}
friction_velocity_m_s = {r['weather.friction_velocity_m_s']}
averaging_time_min = {r['weather.averaging_time_min']}
[contour]
kind = "{r['contour.kind']}"
level_ppm = {r['contour_level']}
"""


def numbers(path):
    out = []
    for v in open(path).read().split():
        try:
            out.append(float(v))
        except ValueError:
            pass
    return out


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    dmsweep, zeph, dispmod, data = argv[1:]
    env = dict(os.environ, DISPMOD_DATA=data)
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        open(os.path.join(work, "s.toml"), "w").write(SWEEP.format(data=data))
        subprocess.run([dmsweep, "s.toml", "--output", "rows.csv"], cwd=work, env=env,
                       stderr=subprocess.DEVNULL, check=False)
        rows = [r for r in csv.DictReader(open(os.path.join(work, "rows.csv"))) if r["status"] == "ok"]
        if len(rows) < 50:
            print(f"only {len(rows)} rows ran", file=sys.stderr)
            return 1
        random.seed(17)
        for r in random.sample(rows, 16):
            d = os.path.join(work, "case" + r["case"])
            os.makedirs(d)
            open(os.path.join(d, "case.toml"), "w").write(case_file(r))
            p = subprocess.run([zeph, "deck", "case.toml"], cwd=d, env=env, capture_output=True, text=True)
            if p.returncode != 0:
                print(f"case {r['case']}: zeph deck: {p.stderr.strip()}", file=sys.stderr)
                failures += 1
                continue
            subprocess.run([dispmod], cwd=d, env=env, stdin=subprocess.DEVNULL, capture_output=True)
            got = numbers(os.path.join(d, "TSTDSPLT.DAT"))
            for col in ("max_distance_m", "area_m2"):
                want = float(r[col])
                diff = min((abs(x - want) for x in got), default=float("inf"))
                if diff > 1e-6 * abs(want) + 1e-9:
                    print(f"case {r['case']} ({r['chemical']} {r['release.kind']} {r['weather.stability']}): "
                          f"{col} {want} not in TSTDSPLT.DAT (closest differs by {diff})", file=sys.stderr)
                    failures += 1
    print(f"rows_vs_dispmod: 16 rows against dispmod, {failures} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
