#!/usr/bin/env python3
"""Builds the municipality table CITYNAME from the public raw data.

Usage: make_cityname.py <data> <out>
Reads <data>/cities/cityname_areacode.csv (one line per city, Tokyo ward, designated
city and district) and, for the districts and cities whose members fall into more than
one area, the finer lines of cityname_areacode_detail.csv, so that a longest-prefix
match on a full address still lands in the right area. Writes <out>/CITYNAME: UTF-8,
CR LF, "name,code" lines in Shift-JIS order with the ヶ/ケ spellings side by side.
Standard library only.
"""

import csv
import sys
from pathlib import Path


def sort_key(name):
    # Shift-JIS byte order, reading ヶ as ケ first so that both spellings of a name stand
    # on adjacent lines; the exact bytes break the tie (ケ before ヶ).
    return (name.replace("ヶ", "ケ").encode("cp932"), name.encode("cp932"))


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    data, out = Path(argv[1]), Path(argv[2])
    cities = data / "cities"
    entries = {}
    with open(cities / "cityname_areacode.csv", encoding="utf-8", newline="") as f:
        for rec in csv.reader(f):
            if len(rec) != 2:
                print(f"make_cityname: bad line {rec!r}", file=sys.stderr)
                return 1
            entries[rec[0]] = int(rec[1])
    base = len(entries)
    split_parents = set()
    finer = []
    with open(cities / "cityname_areacode_detail.csv", encoding="utf-8", newline="") as f:
        for rec in csv.DictReader(f):
            if rec["split"] == "1" and rec["name"] in entries:
                split_parents.add(rec["name"])
            finer.append(rec)
    added = 0
    for rec in finer:
        if rec["kind"] not in ("district-town", "island-part-address-prefix"):
            continue
        if not any(rec["name"].startswith(p) and rec["name"] != p for p in split_parents):
            continue
        if rec["name"] not in entries:
            entries[rec["name"]] = int(rec["area_code"])
            added += 1
    names = sorted(entries, key=sort_key)
    text = "".join(f"{n},{entries[n]}\r\n" for n in names)
    out.mkdir(parents=True, exist_ok=True)
    (out / "CITYNAME").write_bytes(text.encode("utf-8"))
    print(f"make_cityname: {len(names)} lines ({base} municipalities and districts, "
          f"{added} towns of split districts), {len(set(entries.values()))} area codes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
