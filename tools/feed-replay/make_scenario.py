#!/usr/bin/env python3
"""Writes the hand-made replay scenario into scenario/ (rerun by hand; deterministic).

The documents have the realtime feed's shape (every value a JSON string, null sections
in quiet seconds, the extra keys the feed carries) and are laid out for the built-in
site list, whose positions shape the shaking. Nothing here is recorded data: the
epicentre and magnitude are those of the 2021-02-13 off-Fukushima earthquake, every other
number is made up, except the wave fronts: they come from the built-in travel-time table
(resources/data/SOJIHYODATA) read exactly as the program reads it, so the S front drawn
from the feed's radius reaches a place at the second the program's countdown, which reads
the same table, says it arrives.

    tools/feed-replay/make_scenario.py [resources/data/SITELIST] [tools/feed-replay/scenario]
        [resources/data/SOJIHYODATA]
"""
import bisect
import json
import math
import os
import struct
import sys
from datetime import datetime, timedelta, timezone

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SITELIST = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources/data/SITELIST")
OUT = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "tools/feed-replay/scenario")
SOJIHYO = sys.argv[3] if len(sys.argv) > 3 else os.path.join(ROOT, "resources/data/SOJIHYODATA")

JST = timezone(timedelta(hours=9))
START = datetime(2024, 3, 1, 12, 0, 0, tzinfo=JST)  # the recording's first second
QUIET_BEFORE = 60
ORIGIN_SECOND = 56  # the earthquake starts near the end of the quiet minute
EPI_LAT, EPI_LON, DEPTH_KM = 37.7, 141.8, 50
# (second of the recording, report number, magnitude, calcintensity, final)
REPORTS = [(63, 1, "6.4", "5-", False), (66, 2, "6.8", "5+", False),
           (71, 3, "7.0", "6-", False), (79, 4, "7.1", "6-", False),
           (90, 5, "7.1", "6-", True)]
EEW_LAST = 105  # the feed drops the warning after this second
MAX_SCALE = 23  # 'x': realtime intensity 6.5, class 7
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
    """Hubeny's distance on the Bessel ellipsoid, the distance the program measures from
    the epicentre to the user."""
    p1, p2 = math.radians(lat1), math.radians(lat2)
    mu = (p1 + p2) / 2
    w2 = 1 - 0.006674 * math.sin(mu) ** 2
    m = 6334834 / math.sqrt(w2 ** 3)
    n = 6377397 / math.sqrt(w2)
    dy = m * (p1 - p2)
    dx = n * math.cos(mu) * math.radians(lon1 - lon2)
    return math.hypot(dy, dx) / 1000


def noise(i, t):
    """Deterministic small jitter, 0..2."""
    return ((i * 2654435761 + t * 40503) >> 7) % 3


def single(x):
    """x rounded to a 32-bit float, as the program stores and computes the table."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def read_travel_times(path):
    """Per row: (P seconds by depth column, S seconds by depth column, distance km)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) % 132:
        sys.exit("%s: %d bytes is not a whole number of 132-byte rows" % (path, len(data)))
    rows = []
    for at in range(0, len(data), 132):
        v = struct.unpack_from("<33i", data, at)
        rows.append(([single(ms / 1000.0) for ms in v[0:16]],
                     [single(ms / 1000.0) for ms in v[16:32]], v[32]))
    return rows


class Fronts:
    """The scenario's depth column of the table, read both ways as the program does."""

    def __init__(self, rows, depth_km):
        column = min(max(depth_km, 0), 150) // 10
        self.distance = [r[2] for r in rows]
        self.time = {"P": [r[0][column] for r in rows], "S": [r[1][column] for r in rows]}

    def radius(self, wave, seconds):
        """Distance reached `seconds` after the origin: the quadratic through the three
        rows at and after that time, rounded to singles step by step like the program's
        front distances; 0 until the wave is up at the surface."""
        t, d = self.time[wave], self.distance
        b = next((i for i, x in enumerate(t) if x >= seconds), -1)
        b = min(max(b, 0), len(t) - 3)
        total = 0.0
        for i in range(3):
            term = single(float(d[b + i]))
            for j in range(3):
                if j != i:
                    term = single(term * ((seconds - t[b + j]) / (t[b + i] - t[b + j])))
            total = single(total + term)
        return max(total, 0.0)

    def travel(self, wave, distance):
        """Seconds to reach `distance` km: straight between rows, as the countdown."""
        t, d = self.time[wave], self.distance
        i = min(max(bisect.bisect_right(d, distance) - 1, 0), len(d) - 2)
        return t[i] + (distance - d[i]) * (t[i + 1] - t[i]) / (d[i + 1] - d[i])


def letter(i, t, distance, fronts):
    elapsed = t - ORIGIN_SECOND
    base = 4 + noise(i, t)  # 'e'..'g': realtime intensity about -3..-2
    hypo = math.hypot(distance, DEPTH_KM)
    if elapsed > 0 and fronts.radius("S", elapsed) >= distance:
        # Peak right after the S wave, decaying over half a minute; near the epicentre a
        # burst on top for the first seconds, up to 'x' (class 7), gone within six.
        since = max(0.0, elapsed - fronts.travel("S", distance))
        burst = max(0.0, 2.9 - 0.025 * (hypo - 87)) * min(1.0, max(0.0, (6 - since) / 4))
        level = 9.0 - 2.6 * math.log10(hypo + 10) + burst - 0.05 * since
        scale = round((level + 5) * 2)
        base = max(base, min(MAX_SCALE, scale) - noise(i, t) // 2)
    elif elapsed > 0 and fronts.radius("P", elapsed) >= distance:
        base += 2
    return chr(ord("a") + max(0, min(MAX_SCALE, base)))


def stamp(t):
    return (START + timedelta(seconds=t)).strftime("%Y%m%d%H%M%S")


def iso(t):
    return (START + timedelta(seconds=t)).strftime("%Y-%m-%dT%H:%M:%S+09:00")


def document(t, config_id, sites, distances, fronts):
    intensity = "".join(letter(i, t, distances[i], fronts) for i in range(len(sites)))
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
            "pRadius": "%.3f" % fronts.radius("P", elapsed),
            "sRadius": "%.3f" % fronts.radius("S", elapsed)}]}
        doc["estShindo"] = {"items": []}
    return json.dumps(doc, ensure_ascii=False, separators=(",", ":"))


def main():
    config_id, sites = read_sites(SITELIST)
    fronts = Fronts(read_travel_times(SOJIHYO), DEPTH_KM)
    distances = [km_between(EPI_LAT, EPI_LON, lat, lon) for lat, lon in sites]
    os.makedirs(OUT, exist_ok=True)
    for name in os.listdir(OUT):
        if name.endswith(".json"):
            os.remove(os.path.join(OUT, name))
    for t in range(TOTAL):
        with open(os.path.join(OUT, stamp(t) + ".json"), "w", encoding="utf-8", newline="") as f:
            f.write(document(t, config_id, sites, distances, fronts))
    items = [[lat, lon] for lat, lon in sites]
    with open(os.path.join(OUT, "sitelist.json"), "w", encoding="utf-8", newline="") as f:
        f.write(json.dumps({"siteConfigId": config_id, "copyright": COPYRIGHT, "items": items,
                            "version": "1.0"}, separators=(",", ":")))
    print("wrote %d documents for %d sites (siteConfigId %s) to %s"
          % (TOTAL, len(sites), config_id, OUT))


if __name__ == "__main__":
    main()
