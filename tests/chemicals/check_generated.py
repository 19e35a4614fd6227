#!/usr/bin/env python3
"""Checks that the committed <CODE>PROP.DAT files in FOLDER are byte for byte
what FOLDER/generate.py writes from FOLDER/chemicals.json, and that every
property file there has a table entry.

Usage: python3 check_generated.py FOLDER       (exit status 0 = identical)
"""

import filecmp
import glob
import os
import subprocess
import sys
import tempfile


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = os.path.abspath(argv[1])
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run([sys.executable, os.path.join(folder, "generate.py"), "--out", out],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr, file=sys.stderr)
            return 1
        fresh = sorted(os.path.basename(p) for p in glob.glob(os.path.join(out, "*PROP.DAT")))
        committed = sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "*PROP.DAT")))
        failures = []
        for name in sorted(set(fresh) | set(committed)):
            if name not in committed:
                failures.append(f"{name}: in the table but not committed")
            elif name not in fresh:
                failures.append(f"{name}: committed but not in the table")
            elif not filecmp.cmp(os.path.join(out, name), os.path.join(folder, name), shallow=False):
                failures.append(f"{name}: differs from the generated file (run generate.py)")
        for f in failures:
            print(f, file=sys.stderr)
        if not fresh:
            failures.append("no files generated")
        print(f"{len(fresh)} property files generated, {len(failures)} problems")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
