#!/usr/bin/env python3
"""Writes the hand-made hostile files of tests/fuzz/regressions/: small files
that declare images far larger than they hold, and LUT files with values no
integer can take. Run from the repository root; the files are committed."""
import struct
import zlib
from pathlib import Path

root = Path(__file__).resolve().parent / "regressions"


def tiff(width, height, bits, compression, strip, rows_per_strip):
    """A little-endian RGB TIFF with one strip holding `strip`."""
    entries = [
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, compression),
        (262, 3, 1, 2), (273, 4, 1, 0), (277, 3, 1, 3), (278, 4, 1, rows_per_strip),
        (279, 4, 1, len(strip)), (284, 3, 1, 1),
    ]
    ifd_offset = 8 + len(strip)
    ifd_offset += ifd_offset % 2
    out = bytearray(b"II*\0" + struct.pack("<I", ifd_offset) + strip)
    out += b"\0" * (ifd_offset - len(out))
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = 8
        out += struct.pack("<HHI", tag, kind, count)
        out += struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
    out += struct.pack("<I", 0)
    return bytes(out)


def bmp_rle8(width, height):
    palette = struct.pack("<8B", 0, 0, 0, 0, 255, 255, 255, 0)
    data = b"".join(b"\xff" + bytes([i % 2]) for i in range(16)) + b"\x00\x01"  # runs, then end of bitmap
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(data), 2835, 2835, 2, 0)
    return header + info + palette + data


def gif(width, height):
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    out += b"," + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00;"
    return out


def jpeg(width, height, progressive, scan_bytes):
    """A grey JPEG whose Huffman tables give every block two one-bit codes."""
    def segment(marker, body):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    out = b"\xff\xd8"
    out += segment(0xDB, b"\x00" + bytes([1] * 64))
    out += segment(0xC2 if progressive else 0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    one_code = bytes([1] + [0] * 15) + b"\x00"
    out += segment(0xC4, b"\x00" + one_code)  # DC table 0: category 0 only
    out += segment(0xC4, b"\x10" + one_code)  # AC table 0: end of block only
    spectral = b"\x00\x00\x00" if progressive else b"\x00\x3f\x00"
    out += segment(0xDA, b"\x01\x01\x00" + spectral)
    return out + b"\x00" * scan_bytes


def write(folder, name, data):
    path = root / folder / name
    path.write_bytes(data)
    print(f"{path.relative_to(root.parent)}: {len(data)} bytes")


write("photo", "tiff-200-million-wide-strip.tif", tiff(200_000_000, 1, 8, 1, b"\x10\x20\x30", 1))
write("photo", "tiff-16bit-200mp-deflate.tif",
      tiff(20000, 10000, 16, 8, zlib.compress(b"\0" * 4096), 10000))
write("photo", "bmp-rle8-240mp.bmp", bmp_rle8(20000, 12000))
write("photo", "gif-200mp-screen.gif", gif(20000, 10000))
write("photo", "jpeg-15000-truncated.jpg", jpeg(15000, 15000, False, 40))
write("photo", "jpeg-200mp-progressive.jpg", jpeg(20000, 10000, True, 40))

cube = b"LUT_3D_SIZE 2\n" + b"".join(
    (b"3e38 -3e38 3e38\n" if i % 2 else b"-3e38 3e38 -3e38\n") for i in range(8))
write("lut", "entries-beyond-float-differences.cube", cube)
levels = b" ".join(str(i * 1023).encode() for i in range(2))
table = b"".join(f"{r * 4095} {g * 4095} {b * 4095}\n".encode()
                 for r in range(2) for g in range(2) for b in range(2))
write("lut", "mesh-depth-1e30.3dl", b"Mesh 4 1e30\n" + levels + b"\n" + table)
write("preset", "hundredths-off-the-grid.xml",
      b"<profile><LXVersion>3</LXVersion><correction><contrast>0.5</contrast>"
      b"<tintScale>33.51</tintScale></correction></profile>")
write("preset", "kept-through-two-saves.preset",
      b"<?xml version=\"1.0\" encoding=\"UTF-8\"?><profiles><group><names><name lang=\"user\">Mine</name>"
      b"</names><readonly>false</readonly>"
      b"<profile><name>Newer</name><LXVersion>7</LXVersion><correction><iFidelity>70</iFidelity></correction>"
      b"</profile>"
      b"<profile><name>Older</name><LXVersion>2</LXVersion><correction><DCFLevel>0.8</DCFLevel>"
      b"<lightDiffusionLevel>0.3</lightDiffusionLevel><blackEnhance>7</blackEnhance><FAEOn>false</FAEOn>"
      b"</correction></profile></group></profiles>")
write("preset", "returns-and-unmasked-layers.preset",
      b"<profiles><group><names><name lang=\"user\">a&#13;b</name></names><profile><name>x&#13;y</name>"
      b"<LXVersion>2</LXVersion></profile><profile><LXVersion>3</LXVersion><description>d&#13;</description>"
      b"<correction><bGroupGradfilter>true</bGroupGradfilter></correction>"
      b"<correctionLayer1><mask.type>0</mask.type></correctionLayer1></profile></group></profiles>")


# Seeds: tiny valid files of every kind each target reads, for the fuzzer to
# start from (libFuzzer grows its own corpus from them).
seeds = Path(__file__).resolve().parent / "seeds"


def seed(folder, name, data):
    (seeds / folder).mkdir(parents=True, exist_ok=True)
    (seeds / folder / name).write_bytes(data)
    print(f"seeds/{folder}/{name}: {len(data)} bytes")


def tiff_tags(tags, data):
    """A little-endian TIFF: `tags` is a list of (tag, type, values); the
    strip offset (273) is filled in; `data` is the one strip."""
    sizes = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1, 10: 8, 11: 4}
    codes = {1: "B", 2: "B", 3: "H", 4: "I", 5: "II", 7: "B", 10: "ii", 11: "f"}
    tags = sorted(tags)
    ifd = 8
    extra = ifd + 2 + 12 * len(tags) + 4
    blobs = b""
    entries = b""
    for tag, kind, values in tags:
        if tag == 273:
            values = [0]
        flat = []
        for v in values:
            flat.extend(v if isinstance(v, tuple) else [v])
        payload = struct.pack("<" + "".join(codes[kind] for _ in values), *flat)
        if tag == 273:
            payload = None
        if payload is not None and len(payload) > 4:
            offset = extra + len(blobs)
            blobs += payload + (b"\0" if len(payload) % 2 else b"")
            field = struct.pack("<I", offset)
        elif payload is not None:
            field = payload.ljust(4, b"\0")
        else:
            field = b"STRP"
        entries += struct.pack("<HHI", tag, kind, len(values)) + field
    strip_offset = extra + len(blobs)
    entries = entries.replace(b"STRP", struct.pack("<I", strip_offset))
    return b"II*\0" + struct.pack("<I", ifd) + struct.pack("<H", len(tags)) + entries + b"\0\0\0\0" + blobs + data


def png(width, height, colour_type, bits):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    channels = {0: 1, 2: 3, 6: 4}[colour_type]
    row = bytes(range(width * channels * bits // 8))
    raw = b"".join(b"\0" + row for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bits, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp24(width, height):
    stride = (width * 3 + 3) // 4 * 4
    pixels = b"".join(bytes((x * 40, y * 40, 128) * 1)[:3] * 1 for y in range(height) for x in range(width))
    rows = b"".join(pixels[y * width * 3:(y + 1) * width * 3].ljust(stride, b"\0") for y in range(height))
    offset = 54
    return (struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows)


rgb8 = bytes(v % 256 for v in range(8 * 8 * 3))
seed("photo", "rgb8.tif", tiff_tags([(256, 3, [8]), (257, 3, [8]), (258, 3, [8, 8, 8]), (259, 3, [1]),
                                     (262, 3, [2]), (273, 4, [0]), (277, 3, [3]), (278, 3, [8]),
                                     (279, 4, [len(rgb8)]), (284, 3, [1])], rgb8))
rgb16 = bytes(v % 256 for v in range(4 * 4 * 6))
seed("photo", "rgb16.tif", tiff_tags([(256, 3, [4]), (257, 3, [4]), (258, 3, [16, 16, 16]), (259, 3, [1]),
                                      (262, 3, [2]), (273, 4, [0]), (277, 3, [3]), (278, 3, [4]),
                                      (279, 4, [len(rgb16)]), (284, 3, [1])], rgb16))
cmyk = bytes(v % 256 for v in range(4 * 4 * 4))
seed("photo", "cmyk.tif", tiff_tags([(256, 3, [4]), (257, 3, [4]), (258, 3, [8, 8, 8, 8]), (259, 3, [1]),
                                     (262, 3, [5]), (273, 4, [0]), (277, 3, [4]), (278, 3, [4]),
                                     (279, 4, [len(cmyk)]), (284, 3, [1])], cmyk))
seed("photo", "rgb.png", png(6, 5, 2, 8))
seed("photo", "rgba16.png", png(3, 3, 6, 16))
seed("photo", "grey.png", png(7, 3, 0, 8))
seed("photo", "rgb.bmp", bmp24(5, 4))
seed("photo", "rle8.bmp", bmp_rle8(16, 16))
seed("photo", "one.gif", gif(4, 4))
seed("photo", "grey.jpg", jpeg(16, 16, False, 8) + b"\xff\xd9")
seed("photo", "grey-progressive.jpg", jpeg(16, 16, True, 4) + b"\xff\xd9")

cfa = bytes((x * 7 + y * 3) % 256 for y in range(32) for x in range(64))  # LibRaw opens nothing under 22 x 22
seed("raw", "bayer.dng", tiff_tags([
    (254, 4, [0]), (256, 3, [32]), (257, 3, [32]), (258, 3, [16]), (259, 3, [1]), (262, 3, [32803]),
    (271, 2, list(b"Lumetta\0")), (272, 2, list(b"Test DNG\0")), (273, 4, [0]), (274, 3, [1]),
    (277, 3, [1]), (278, 3, [32]), (279, 4, [len(cfa)]), (284, 3, [1]),
    (33421, 3, [2, 2]), (33422, 1, [0, 1, 1, 2]), (50706, 1, [1, 4, 0, 0]), (50707, 1, [1, 4, 0, 0]),
    (50708, 2, list(b"Test DNG\0")),
    (50721, 10, [(32406, 10000), (-15372, 10000), (-4986, 10000), (-9689, 10000), (18758, 10000),
                 (415, 10000), (557, 10000), (-2040, 10000), (10570, 10000)]),
    (50778, 3, [21]), (50728, 5, [(1, 1), (1, 1), (1, 1)]), (50717, 4, [65535]), (50714, 4, [0])], cfa))

cube = b"TITLE \"seed\"\nLUT_3D_SIZE 2\n" + b"".join(
    f"{r} {g} {b}\n".encode() for b in range(2) for g in range(2) for r in range(2))
seed("lut", "identity.cube", cube)
seed("lut", "domain.cube", b"LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\n" + cube.split(b"\n", 2)[2])
seed("lut", "identity.dat", b"3DLUTSIZE 2\n" + b"".join(
    f"{r} {g} {b}\n".encode() for r in range(2) for g in range(2) for b in range(2)))
seed("lut", "identity.3dl", b"3DMESH\nMesh 1 12\n0 1023\n" + table)
seed("lut", "identity.m3d", b"in 8\nout 256\nvalues r g b\n" + b"".join(
    f"{r * 255} {g * 255} {b * 255}\n".encode() for r in range(2) for g in range(2) for b in range(2)))

seed("preset", "profile.xml",
     b"<profile><LXVersion>3</LXVersion><uid>7</uid><name lang=\"user\">Warm</name>"
     b"<correction><contrast>29</contrast><tintScale>150</tintScale><tintOn>true</tintOn>"
     b"<shrp_scal_1>0.37</shrp_scal_1><colorBlush>4279383126</colorBlush>"
     b"<outLUT>0123456789abcdef0123456789abcdef</outLUT></correction>"
     b"<correctionLayer1><mask.type>2</mask.type><mask.feather>0.5</mask.feather></correctionLayer1>"
     b"<icon format=\"svg\"><![CDATA[<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
     b"<rect width='8' height='8' fill='#FFFFFF'/></svg>]]></icon></profile>")
seed("preset", "profiles.preset",
     b"<?xml version=\"1.0\" encoding=\"UTF-8\"?><profiles><group><names><name lang=\"user\">Mine</name>"
     b"</names><readonly>false</readonly><profile><names><name lang=\"user\">Warm</name></names><uid>3</uid>"
     b"<LXVersion>3</LXVersion><correction><contrast>29</contrast><bGroupTone>true</bGroupTone></correction>"
     b"<correctionLayer1><mask.type>2</mask.type><bFinishExposure>true</bFinishExposure></correctionLayer1>"
     b"</profile></group><profile><name>Loose</name><LXVersion>2</LXVersion><correction>"
     b"<DCFLevel>0.8</DCFLevel><sharpenOn>true</sharpenOn></correction></profile></profiles>")
seed("preset", "group.xml",
     b"<group><name lang=\"user\">Mine</name><readOnly>false</readOnly>"
     b"<profile><LXVersion>2</LXVersion><correction><contrast>50</contrast></correction></profile>"
     b"<profile><LXVersion>3</LXVersion><correction><iDeltaB>-17</iDeltaB></correction></profile></group>")


def qt_string(text):
    encoded = text.encode("utf-16-be")
    return struct.pack(">I", len(encoded)) + encoded


def paths_message(paths):
    return struct.pack(">I", len(paths)) + b"".join(qt_string(p) for p in paths)


message = paths_message(["/home/ana/Pictures/beach.jpg", "/tmp/ü ñ.tif"])
seed("instance", "paths.bin", message)
seed("instance", "framed.bin", struct.pack(">I", len(message)) + message + struct.pack(">I", 4) + b"\0\0\0\0")
seed("instance", "handshake.bin", b"lumetta-fuzzS\x01\x00\x00\x00" + b"ab" + struct.pack(">I", 4) + b"\0\0\0\0")

seed("metrics", "events.txt",
     b"session-1\n"
     b"{\"EventType\":1,\"category\":\"session\",\"name\":\"session_start\",\"sessionID\":\"s\",\"ts\":\"100\"}\n"
     b"{\"EventType\":2,\"category\":\"save\",\"name\":\"quality\",\"value\":0.9,\"sessionID\":\"s\"}\n"
     b"not json at all\n[1,2,3]\n")
