#!/usr/bin/env python3
"""Draws the small raster pictures of resources/: the graduated-filter shape
buttons, the centre-picking cursor icon and neutral placeholder logos. Run from
the repository root; rewrites the files in place."""
import math
import struct
import zlib


def write_png(path, w, h, pixels):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(bytes(max(0, min(255, int(round(c)))) for c in pixels[y * w + x]))
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(w, h, shade, ss=4):
    """shade(x, y) -> (r, g, b, a) in 0..255 at a point of the picture; the
    result is averaged over ss x ss samples per pixel."""
    out = []
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for j in range(ss):
                for i in range(ss):
                    r, g, b, a = shade(x + (i + 0.5) / ss, y + (j + 0.5) / ss)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            n = ss * ss
            a = acc[3] / n
            if a > 0:
                out.append((acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], a))
            else:
                out.append((0, 0, 0, 0))
    return out


BG = (42, 42, 42)
ACCENT = (70, 210, 242)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def radial(x, y):
    # An elliptic vignette: light in the middle, falling off to the edge.
    dx, dy = (x - 30) / 24.0, (y - 18.5) / 14.0
    d = math.hypot(dx, dy)
    t = max(0.0, min(1.0, 1.0 - (d - 0.35) / 0.65))
    c = mix((70, 70, 70), (230, 230, 230), t * t * (3 - 2 * t))
    if abs(d - 1.0) < 0.035:
        c = (155, 155, 155)
    return c + (255,)


def linear(x, y):
    # A graduated band: light at the top, fading to dark by two thirds.
    t = max(0.0, min(1.0, 1.0 - (y - 4) / 22.0))
    c = mix((70, 70, 70), (230, 230, 230), t * t * (3 - 2 * t))
    if abs(y - 15) < 0.5:
        c = (155, 155, 155)
    return c + (255,)


def crosshair(x, y):
    cx = cy = 8.0
    d = math.hypot(x - cx, y - cy)
    col = (222, 222, 222)
    if abs(d - 5.0) < 0.7:
        return col + (255,)
    if (abs(x - cx) < 0.6 and (y < 5.5 or y > 10.5)) or (abs(y - cy) < 0.6 and (x < 5.5 or x > 10.5)):
        return col + (255,)
    return (0, 0, 0, 0)


def rounded_square(size, fill, ring):
    # A neutral mark: a rounded square holding a ring, no lettering.
    r = size * 0.18
    def shade(x, y):
        qx = max(abs(x - size / 2) - (size / 2 - r), 0)
        qy = max(abs(y - size / 2) - (size / 2 - r), 0)
        if math.hypot(qx, qy) > r:
            return (0, 0, 0, 0)
        d = math.hypot(x - size / 2, y - size / 2)
        if abs(d - size * 0.27) < size * 0.06:
            return ring + (255,)
        return fill + (255,)
    return shade


def wordmark(w, h, colour):
    # Placeholder for a partner's word mark: a ring and three plain bars.
    def shade(x, y):
        d = math.hypot(x - h / 2, y - h / 2)
        if abs(d - h * 0.3) < h * 0.07:
            return colour + (255,)
        for k, length in enumerate((0.62, 0.45, 0.53)):
            top = h * (0.25 + k * 0.2)
            if top <= y < top + h * 0.1 and h * 1.05 <= x < h * 1.05 + (w - h * 1.2) * length:
                return colour + (255,)
        return (0, 0, 0, 0)
    return shade


def gear(x, y):
    # A small cog of the panels' menu buttons, grey like their texts.
    cx, cy = 10.5, 8.0
    d = math.hypot(x - cx, y - cy)
    a = math.atan2(y - cy, x - cx)
    outer = 6.4 if math.cos(8 * a) > 0.2 else 5.0
    if d <= outer and d >= 2.2:
        return (155, 155, 155, 255)
    return (0, 0, 0, 0)


def line_arrow(down):
    # The branch arrows of the preset and look lists and the thumbnail sections.
    def shade(x, y):
        if down:
            x, y = y, x
        # a chevron pointing right, centred in 12 x 12
        t = abs(y - 6.0)
        if 3.0 <= y <= 9.0 and abs(x - (7.5 - t)) < 0.9:
            return (155, 155, 155, 255)
        return (0, 0, 0, 0)
    return shade


def write_gif(path, w, h, frames, palette, delay_cs):
    """An animated GIF, looping for ever. frames: lists of palette indexes, index
    0 transparent. Codes stay 4 bits wide (a clear code every few literals), so
    no dictionary is needed; the pictures are tiny."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", w, h, 0xF2, 0, 0)  # global table of 8 colours
    for colour in palette + [(0, 0, 0)] * (8 - len(palette)):
        out += bytes(colour)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        out += b"\x21\xF9\x04" + bytes([0x09]) + struct.pack("<H", delay_cs) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        codes, clear, end = [], 8, 9
        for i, index in enumerate(pixels):
            if i % 5 == 0:
                codes.append(clear)
            codes.append(index)
        codes.append(end)
        data, acc, bits = bytearray(), 0, 0
        for code in codes:
            acc |= code << bits
            bits += 4
            while bits >= 8:
                data.append(acc & 0xFF)
                acc >>= 8
                bits -= 8
        if bits:
            data.append(acc & 0xFF)
        out += bytes([3])
        for k in range(0, len(data), 255):
            chunk = data[k:k + 255]
            out += bytes([len(chunk)]) + chunk
        out += b"\x00"
    out += b"\x3B"
    with open(path, "wb") as f:
        f.write(out)


def spinner_frames(size=32, spokes=8):
    """A ring of spokes in the accent, one bright and the others fading behind
    it, turning one spoke per frame; seven shades blended over the dark panels."""
    palette = [(0, 0, 0)] + [mix(BG, ACCENT, (k + 1) / 7.0) for k in range(7)]
    palette = [tuple(int(round(c)) for c in colour) for colour in palette]
    frames = []
    for f in range(spokes):
        pixels = []
        for y in range(size):
            for x in range(size):
                best = 0
                for s in range(spokes):
                    a = 2 * math.pi * s / spokes
                    dx, dy = math.cos(a), math.sin(a)
                    px, py = x + 0.5 - size / 2, y + 0.5 - size / 2
                    along = px * dx + py * dy
                    across = abs(-px * dy + py * dx)
                    if 6.5 <= along <= 14.5 and across <= 1.7:
                        age = (f - s) % spokes
                        best = max(best, 7 - age * 6 // (spokes - 1))
                pixels.append(best)
        frames.append(pixels)
    return palette, frames


def main():
    palette, frames = spinner_frames()
    # The thumbnail tiles play it with QMovie, which animates GIF and not SVG; it
    # keeps the name the tiles load it by.
    write_gif("resources/Style/Images/loading.svg", 32, 32, frames, palette, 10)
    write_png("resources/Style/Images/button_gear.png", 21, 16, render(21, 16, gear))
    write_png("resources/Style/Images/line_arrow_right.png", 12, 12, render(12, 12, line_arrow(False)))
    write_png("resources/Style/Images/line_arrow_down.png", 12, 12, render(12, 12, line_arrow(True)))
    write_png("resources/Style/Images/radial.png", 60, 37, render(60, 37, radial))
    write_png("resources/Style/Images/linear.png", 60, 37, render(60, 37, linear))
    write_png("resources/Style/Images/crosshair.png", 16, 16, render(16, 16, crosshair))
    grey, light = (96, 104, 112), (200, 204, 208)
    write_png("resources/images/vek-icon.png", 128, 128, render(128, 128, rounded_square(128, grey, light), 2))
    write_png("resources/images/tessaro-icon.png", 64, 64, render(64, 64, rounded_square(64, grey, light)))
    write_png("resources/images/facekit-logo.png", 160, 40, render(160, 40, wordmark(160, 40, (120, 120, 120)), 2))
    write_png("resources/images/Vantrel/icon-32.png", 32, 32, render(32, 32, rounded_square(32, (80, 88, 96), light)))
    write_png("resources/images/Vantrel/logo-128.png", 128, 128,
              render(128, 128, rounded_square(128, (80, 88, 96), light), 2))
    write_png("resources/images/Vantrel/facekit-logo-whitetext.png", 160, 40,
              render(160, 40, wordmark(160, 40, (255, 255, 255)), 2))


if __name__ == "__main__":
    main()
