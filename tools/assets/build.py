#!/usr/bin/env python3
"""Writes the kit's embedded files into assets/: fonts, icons and the world map.

Sources: the npm packages in --modules (lucide-static, @ibm/plex-sans, world-atlas), the Debian packages
fonts-inter and fonts-jetbrains-mono, and Debian's iso-codes for the two-letter country codes.
"""
import argparse
import json
import shutil
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
INTER = Path("/usr/share/fonts/opentype/inter")
JETBRAINS = Path("/usr/share/fonts/truetype/jetbrains-mono")
ISO_CODES = Path("/usr/share/iso-codes/json/iso_3166-1.json")

# Debian ships Inter only as OpenType (CFF) files; they go under the .ttf names the kit looks up.
INTER_FACES = ["Regular", "Medium", "SemiBold", "Italic"]
JETBRAINS_FACES = ["Regular", "Medium"]
# Areas that Natural Earth lists without an ISO number; Kosovo's user-assigned code is the common one.
NO_NUMBER = {"Kosovo": "XK"}
NO_CODE = "-99"  # Natural Earth's marker for an area without a code (N. Cyprus, Somaliland)


def woff_to_sfnt(data: bytes) -> bytes:
    """Unpacks a WOFF 1.0 file into the plain sfnt it wraps."""
    (signature, flavor, _length, num_tables) = struct.unpack(">4sIIH", data[:14])
    if signature != b"wOFF":
        raise SystemExit("not a WOFF 1.0 file")
    entries = []
    for i in range(num_tables):
        tag, offset, comp_len, orig_len, checksum = struct.unpack(">4sIIII", data[44 + 20 * i : 64 + 20 * i])
        raw = data[offset : offset + comp_len]
        table = zlib.decompress(raw) if comp_len < orig_len else raw
        if len(table) != orig_len:
            raise SystemExit(f"table {tag!r} unpacks to {len(table)} bytes, not {orig_len}")
        entries.append((tag, checksum, table))
    entries.sort(key=lambda e: e[0])
    search = 1
    selector = 0
    while search * 2 <= num_tables:
        search *= 2
        selector += 1
    out = bytearray(struct.pack(">IHHHH", flavor, num_tables, search * 16, selector, num_tables * 16 - search * 16))
    offset = 12 + 16 * num_tables
    body = bytearray()
    for tag, checksum, table in entries:
        out += struct.pack(">4sIII", tag, checksum, offset + len(body), len(table))
        body += table + b"\0" * (-len(table) % 4)
    return bytes(out + body)


def decode_topology(topo: dict, name: str) -> list:
    """The features of one TopoJSON object as GeoJSON features (arcs stitched, coordinates in degrees)."""
    sx, sy = topo["transform"]["scale"]
    tx, ty = topo["transform"]["translate"]
    arcs = []
    for arc in topo["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * sx + tx, y * sy + ty))
        arcs.append(points)

    def ring(indices):
        points = []
        for i in indices:
            arc = arcs[i] if i >= 0 else list(reversed(arcs[~i]))
            points.extend(arc if not points else arc[1:])
        return [[round(x, 2), round(y, 2)] for x, y in points]

    features = []
    for geometry in topo["objects"][name]["geometries"]:
        if geometry["type"] == "Polygon":
            coordinates = [ring(r) for r in geometry["arcs"]]
        elif geometry["type"] == "MultiPolygon":
            coordinates = [[ring(r) for r in polygon] for polygon in geometry["arcs"]]
        else:
            raise SystemExit(f"unexpected geometry {geometry['type']}")
        features.append((geometry.get("id"), geometry["properties"]["name"], geometry["type"], coordinates))
    return features


def build_map(modules: Path, out: Path) -> None:
    topo = json.loads((modules / "world-atlas/countries-110m.json").read_text())
    codes = {c["numeric"]: c["alpha_2"] for c in json.loads(ISO_CODES.read_text())["3166-1"]}
    features = []
    for number, name, kind, coordinates in decode_topology(topo, "countries"):
        iso = codes[number] if number else NO_NUMBER.get(name, NO_CODE)
        features.append({
            "type": "Feature",
            "properties": {"name": name, "iso": iso},
            "geometry": {"type": kind, "coordinates": coordinates},
        })
    if len(features) != 177:
        raise SystemExit(f"the map has {len(features)} countries, not 177")
    collection = {"type": "FeatureCollection", "features": features}
    (out / "maps").mkdir(parents=True, exist_ok=True)
    (out / "maps/countries.geojson").write_text(json.dumps(collection, separators=(",", ":"), ensure_ascii=False) + "\n")
    shutil.copy(modules / "world-atlas/LICENSE", out / "maps-LICENSE.txt")


def build_fonts(modules: Path, out: Path) -> None:
    fonts = out / "fonts"
    (fonts / "ibm-plex-sans").mkdir(parents=True, exist_ok=True)
    for face in INTER_FACES:
        shutil.copy(INTER / f"Inter-{face}.otf", fonts / f"Inter-{face}.ttf")
    shutil.copy("/usr/share/doc/fonts-inter/copyright", fonts / "Inter-LICENSE.txt")
    for face in JETBRAINS_FACES:
        shutil.copy(JETBRAINS / f"JetBrainsMono-{face}.ttf", fonts / f"JetBrainsMono-{face}.ttf")
    shutil.copy("/usr/share/doc/fonts-jetbrains-mono/copyright", fonts / "JetBrainsMono-LICENSE.txt")
    plex = modules / "@ibm/plex-sans"
    woff = (plex / "fonts/complete/woff/IBMPlexSans-Regular.woff").read_bytes()
    (fonts / "ibm-plex-sans/IBMPlexSans-Regular.ttf").write_bytes(woff_to_sfnt(woff))
    shutil.copy(plex / "LICENSE.txt", fonts / "ibm-plex-sans/IBMPlexSans-LICENSE.txt")


def build_icons(modules: Path, out: Path) -> None:
    icons = out / "icons"
    if icons.exists():
        shutil.rmtree(icons)
    icons.mkdir(parents=True)
    source = modules / "lucide-static"
    names = (HERE / "icons.txt").read_text().split()
    if len(names) != 307 or len(set(names)) != 307:
        raise SystemExit("icons.txt must list 307 distinct names")
    for name in names:
        svg = source / "icons" / f"{name}.svg"
        if not svg.exists():
            raise SystemExit(f"lucide-static has no icon {name}")
        shutil.copy(svg, icons / f"{name}.svg")
    shutil.copy(source / "LICENSE", icons / "LICENSE")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--modules", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    args = parser.parse_args()
    build_fonts(args.modules, args.out)
    build_map(args.modules, args.out)
    build_icons(args.modules, args.out)


if __name__ == "__main__":
    main()
