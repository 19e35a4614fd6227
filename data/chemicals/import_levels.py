#!/usr/bin/env python3
"""Merges a compiled table of toxic levels (levels.json: per chemical code,
ERPG-1/2/3, AEGL-1/2/3 for 10 min .. 8 h, PAC-1/2/3, IDLH, each with value,
source and source kind) into chemicals.json's levels_of_concern.

Usage: python3 import_levels.py LEVELS.json [--check]

Rules:
- a level with a value is stored with its source and source kind; `verified`
  is true only for a primary source (the issuing body's own document or a
  faithful copy of it), never for a transcription or a quotation;
- a level the source marks "not recommended" is stored with ppm null and
  status "not recommended" (threat zones then fall back to another set);
- a level the compiled table does not hold keeps the entry it had (marked
  unverified when the compiled table found no source for it);
- a value that differs from the one already in chemicals.json stops the
  import (property 301 must not change without a decision).
chemicals.json is rewritten in place (same layout: indent 1); generate.py
then writes the same property files as before.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = (["ERPG-1", "ERPG-2", "ERPG-3"]
         + [f"AEGL-{k}_{d}" for k in (1, 2, 3) for d in ("10min", "30min", "60min", "4h", "8h")]
         + ["PAC-1", "PAC-2", "PAC-3", "IDLH", "LFL"])


def merge(chem, compiled):
    code = chem["code"]
    old = chem.get("levels_of_concern", {})
    new = {}
    for name in NAMES:
        entry = compiled.get(name)
        prev = old.get(name)
        if entry is not None and entry.get("value") is not None:
            value = entry["value"]
            if prev is not None and prev.get("ppm") is not None and float(prev["ppm"]) != float(value):
                raise SystemExit(f"{code} {name}: compiled {value} differs from chemicals.json {prev['ppm']}")
            kind = entry.get("source_kind")
            e = {"ppm": value, "verified": kind == "primary", "status": kind, "source_kind": kind,
                 "source": entry.get("source")}
            if entry.get("status"):
                e["aegl_status" if name.startswith("AEGL") else "note"] = entry["status"]
            if entry.get("note"):
                e["note"] = entry["note"]
            if prev is not None and prev.get("also_seen"):
                e["also_seen"] = prev["also_seen"]  # merged before
            elif prev is not None and prev.get("source") and prev.get("source") != e["source"]:
                e["also_seen"] = prev["source"]
            new[name] = e
        elif entry is not None and entry.get("nr"):
            new[name] = {"ppm": None, "verified": False, "status": "not recommended",
                         "source_kind": entry.get("source_kind"), "source": entry.get("source")}
        elif prev is not None:
            keep = dict(prev)
            if keep.get("ppm") is not None:
                keep["verified"] = False
                keep["note"] = ("not found in the compiled levels table"
                                + (f" ({entry['note']})" if entry and entry.get("note") else ""))
            new[name] = keep
    for name, prev in old.items():  # anything else the table held
        if name not in new:
            new[name] = prev
    for e in new.values():
        for key in ("note", "also_seen"):
            if isinstance(e.get(key), str):
                e[key] = plain_wording(e[key])
    chem["levels_of_concern"] = new


def plain_wording(text):
    """The IDLH that NIOSH's Standards Completion Program set before the 1994
    revision is named in the table by its date ("pre-1994 SCP")."""
    return text.replace("original SCP", "pre-1994 SCP")


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    compiled = json.load(open(argv[1]))["chemicals"]
    path = os.path.join(HERE, "chemicals.json")
    table = json.load(open(path))
    for chem in table["chemicals"]:
        if chem["code"] in compiled:
            merge(chem, compiled[chem["code"]]["levels"])
    text = json.dumps(table, indent=1, ensure_ascii=False) + "\n"
    if "--check" in argv:
        return 0 if open(path).read() == text else 1
    with open(path + ".tmp", "w") as out:
        out.write(text)
    os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
