#!/usr/bin/env python3
"""Builds the municipality code table CITYCODE from the public raw data.

Usage: make_citycode.py <data> <out>
Reads <data>/cities/AreaInformationCity.csv (JMA's code table of municipalities: a
seven-digit code whose first five digits are the municipality's JIS code, and its
official designation) and, for the district (郡) a town or village belongs to,
<data>/cities/N03-21_210101_s0010.topojson.json (MLIT administrative areas, by JIS code).
Writes <out>/CITYCODE: UTF-8, CR LF, "code,prefecture,municipality" lines in code order,
one per municipality and per ward of a designated city, the municipality written as in a
postal address (高座郡寒川町, 札幌市中央区), so that the address lookup's longest-prefix
match on CITYNAME finds its district or city.
Standard library only.
"""

import csv
import json
import sys
from pathlib import Path

SPECIAL_PREFECTURES = ("東京都", "北海道", "京都府", "大阪府")


def split_prefecture(name):
    for p in SPECIAL_PREFECTURES:
        if name.startswith(p):
            return p, name[len(p):]
    ken = name.find("県")
    if ken < 0:
        return None, name
    return name[:ken + 1], name[ken + 1:]


def district_names(topojson_path):
    """JIS code -> district (郡) name, for the towns and villages that lie in one."""
    topo = json.loads(topojson_path.read_text(encoding="utf-8"))
    districts = {}
    for obj in topo["objects"].values():
        for geometry in obj["geometries"]:
            props = geometry.get("properties") or {}
            code = props.get("N03_007")
            district = props.get("N03_003") or ""
            if code and district.endswith("郡"):
                districts[code] = district
    return districts


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    data, out = Path(argv[1]), Path(argv[2])
    cities = data / "cities"
    districts = district_names(cities / "N03-21_210101_s0010.topojson.json")
    entries = {}
    skipped = []
    with open(cities / "AreaInformationCity.csv", encoding="utf-8", newline="") as f:
        for rec in csv.reader(f):
            if len(rec) < 2 or len(rec[0]) != 7 or not rec[0].isdigit():
                print(f"make_citycode: bad line {rec!r}", file=sys.stderr)
                return 1
            # Rows ending in 00 are whole municipalities (or wards); the others are JMA's
            # own subdivisions, which no JIS code names.
            if not rec[0].endswith("00"):
                continue
            code, designation = rec[0][:5], rec[1]
            if "のうち" in designation:
                # "<prefecture><city>のうち<ward>" is a ward of a designated city; any other
                # "…のうち…" row is a region, not a municipality.
                city, _, ward = designation.partition("のうち")
                if not (city.endswith("市") and ward.endswith("区")):
                    skipped.append(designation)
                    continue
                designation = city + ward
            prefecture, municipality = split_prefecture(designation)
            if not prefecture or not municipality:
                print(f"make_citycode: no prefecture in {rec[1]!r}", file=sys.stderr)
                return 1
            municipality = districts.get(code, "") + municipality
            if code in entries:
                print(f"make_citycode: code {code} twice", file=sys.stderr)
                return 1
            entries[code] = (prefecture, municipality)
    text = "".join(f"{c},{p},{m}\r\n" for c, (p, m) in sorted(entries.items()))
    out.mkdir(parents=True, exist_ok=True)
    (out / "CITYCODE").write_bytes(text.encode("utf-8"))
    in_district = sum(1 for c in entries if c in districts)
    print(f"make_citycode: {len(entries)} lines ({in_district} in a district), "
          f"{len({p for p, _ in entries.values()})} prefectures; left out: {', '.join(skipped)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
