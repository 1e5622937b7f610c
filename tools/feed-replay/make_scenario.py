#!/usr/bin/env python3
"""Writes the hand-made replay scenario into scenario/ (rerun by hand; deterministic).

The documents have the realtime feed's shape (every value a JSON string, null sections
in quiet seconds, the extra keys the feed carries) and are laid out for the built-in
site list, whose positions shape the shaking. Nothing here is recorded data: the
epicentre and magnitude are those of the 2021-02-13 off-Fukushima earthquake, every other
number is made up.

    tools/feed-replay/make_scenario.py [resources/data/SITELIST] [tools/feed-replay/scenario]
"""
import json
import math
import os
import sys
from datetime import datetime, timedelta, timezone

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SITELIST = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources/data/SITELIST")
OUT = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "tools/feed-replay/scenario")

JST = timezone(timedelta(hours=9))
START = datetime(2024, 3, 1, 12, 0, 0, tzinfo=JST)  # the recording's first second
QUIET_BEFORE = 60
ORIGIN_SECOND = 56  # the earthquake starts near the end of the quiet minute
EPI_LAT, EPI_LON, DEPTH_KM = 37.7, 141.8, 50.0
VP, VS = 6.8, 3.9  # km/s, crude constant speeds
# (second of the recording, report number, magnitude, calcintensity, final)
REPORTS = [(63, 1, "6.4", "5-", False), (66, 2, "6.8", "5+", False),
           (71, 3, "7.0", "6-", False), (79, 4, "7.1", "6-", False),
           (90, 5, "7.1", "6-", True)]
EEW_LAST = 105  # the feed drops the warning after this second
TOTAL = 135
COPYRIGHT = ["(C) National Research Institute for Earth Science and Disaster Resilience",
             "(C) LY Corporation (scenario made by hand; not feed data)"]


def read_sites(path):
    with open(path, encoding="utf-8-sig") as f:
        lines = f.read().splitlines()
    config_id = lines[0].split(",")[1]
    sites = []
    for line in lines[2:]:
        fields = line.split(",")
        if len(fields) == 9:
            sites.append((float(fields[2]), float(fields[1])))  # (lat, lon)
    return config_id, sites


def km_between(lat1, lon1, lat2, lon2):
    p1, p2 = math.radians(lat1), math.radians(lat2)
    dp, dl = p2 - p1, math.radians(lon2 - lon1)
    a = math.sin(dp / 2) ** 2 + math.cos(p1) * math.cos(p2) * math.sin(dl / 2) ** 2
    return 6371.0 * 2 * math.asin(math.sqrt(a))


def noise(i, t):
    """Deterministic small jitter, 0..2."""
    return ((i * 2654435761 + t * 40503) >> 7) % 3


def letter(i, t, distance):
    elapsed = t - ORIGIN_SECOND
    base = 4 + noise(i, t)  # 'e'..'g': realtime intensity about -3..-2
    hypo = math.hypot(distance, DEPTH_KM)
    if elapsed > 0 and VS * elapsed >= hypo:
        # Peak right after the S wave, decaying over half a minute.
        peak = 9.0 - 2.6 * math.log10(hypo + 10)
        since = elapsed - hypo / VS
        level = peak - 0.05 * since
        scale = round((level + 5) * 2)
        base = max(base, min(20, scale) - noise(i, t) // 2)
    elif elapsed > 0 and VP * elapsed >= hypo:
        base += 2
    return chr(ord("a") + max(0, min(20, base)))


def stamp(t):
    return (START + timedelta(seconds=t)).strftime("%Y%m%d%H%M%S")


def iso(t):
    return (START + timedelta(seconds=t)).strftime("%Y-%m-%dT%H:%M:%S+09:00")


def radius(speed, elapsed):
    travelled = speed * elapsed
    return math.sqrt(travelled * travelled - DEPTH_KM * DEPTH_KM) if travelled > DEPTH_KM else 0.0


def document(t, config_id, sites, distances):
    intensity = "".join(letter(i, t, distances[i]) for i in range(len(sites)))
    doc = {"realTimeData": {"dataTime": iso(t), "siteConfigId": config_id,
                            "intensity": intensity},
           "psWave": None, "hypoInfo": None, "estShindo": None,
           "copyright": COPYRIGHT, "version": "2.0"}
    current = [r for r in REPORTS if r[0] <= t]
    if current and t <= EEW_LAST:
        second, num, mag, calc, final = current[-1]
        elapsed = t - ORIGIN_SECOND
        doc["hypoInfo"] = {"items": [{
            "reportTime": iso(second), "regionCode": "289", "regionName": "福島県沖",
            "longitude": "E%.1f" % EPI_LON, "isCancel": "false", "depth": "%dkm" % DEPTH_KM,
            "calcintensity": calc, "isFinal": "true" if final else "false",
            "isTraining": "true", "latitude": "N%.1f" % EPI_LAT, "originTime": iso(ORIGIN_SECOND),
            "magnitude": mag, "reportNum": str(num), "reportId": stamp(ORIGIN_SECOND)}]}
        doc["psWave"] = {"items": [{
            "latitude": "N%.1f" % EPI_LAT, "longitude": "E%.1f" % EPI_LON,
            "pRadius": "%.3f" % radius(VP, elapsed), "sRadius": "%.3f" % radius(VS, elapsed)}]}
        doc["estShindo"] = {"items": []}
    return json.dumps(doc, ensure_ascii=False, separators=(",", ":"))


def main():
    config_id, sites = read_sites(SITELIST)
    distances = [km_between(EPI_LAT, EPI_LON, lat, lon) for lat, lon in sites]
    os.makedirs(OUT, exist_ok=True)
    for name in os.listdir(OUT):
        if name.endswith(".json"):
            os.remove(os.path.join(OUT, name))
    for t in range(TOTAL):
        with open(os.path.join(OUT, stamp(t) + ".json"), "w", encoding="utf-8", newline="") as f:
            f.write(document(t, config_id, sites, distances))
    items = [[lat, lon] for lat, lon in sites]
    with open(os.path.join(OUT, "sitelist.json"), "w", encoding="utf-8", newline="") as f:
        f.write(json.dumps({"siteConfigId": config_id, "copyright": COPYRIGHT, "items": items,
                            "version": "1.0"}, separators=(",", ":")))
    print("wrote %d documents for %d sites (siteConfigId %s) to %s"
          % (TOTAL, len(sites), config_id, OUT))


if __name__ == "__main__":
    main()
