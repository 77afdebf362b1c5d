#!/usr/bin/env python3
"""Draws the preset icons of resources/Style/preset_icons/: one-colour SVGs in
"#FFFFFF" on a 30 x 30 canvas (the icon chooser turns "#FFFFFF" into the accent
colour for the chosen one). Run from the repository root; rewrites the folder."""
import math
import os

W = "#FFFFFF"
S = f'fill="none" stroke="{W}" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"'
F = f'fill="{W}"'


def circle(cx, cy, r, filled=True):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" {F if filled else S}/>'


def rect(x, y, w, h, rx=0, filled=True):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" {F if filled else S}/>'


def path(d, filled=True, evenodd=False):
    rule = ' fill-rule="evenodd"' if evenodd else ''
    return f'<path d="{d}" {F if filled else S}{rule}/>'


def poly(points, filled=True):
    pts = " ".join(f"{x:.2f},{y:.2f}" for x, y in points)
    return f'<polygon points="{pts}" {F if filled else S}/>'


def star(cx, cy, r1, r2, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r1 if i % 2 == 0 else r2
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def ring(cx, cy, r, inner):
    return path(f"M{cx - r},{cy} a{r},{r} 0 1,0 {2 * r},0 a{r},{r} 0 1,0 {-2 * r},0 Z "
                f"M{cx - inner},{cy} a{inner},{inner} 0 1,0 {2 * inner},0 a{inner},{inner} 0 1,0 {-2 * inner},0 Z",
                evenodd=True)


def sun_rays(cx, cy, r1, r2, n=8):
    out = []
    for i in range(n):
        a = 2 * math.pi * i / n
        out.append(f'<line x1="{cx + r1 * math.cos(a):.2f}" y1="{cy + r1 * math.sin(a):.2f}" '
                   f'x2="{cx + r2 * math.cos(a):.2f}" y2="{cy + r2 * math.sin(a):.2f}" {S}/>')
    return "".join(out)


def cloud(dx=0, dy=0, filled=True):
    return path(f"M{7 + dx},{22 + dy} a5,5 0 0,1 1,-9.8 a7,7 0 0,1 13.2,-1.5 a5.2,5.2 0 0,1 1.8,11.3 Z", filled)


ICONS = {
    "1086-basketball-selected.svg": ring(15, 15, 12, 10.2) + path("M15,3 V27 M3,15 H27", False)
    + path("M7,6 Q12,15 7,24 M23,6 Q18,15 23,24", False),
    "1087-soccer-ball-selected.svg": ring(15, 15, 12, 10.2) + poly(star(15, 15, 5, 5, 5)[::2])
    + path("M15,10 V5 M19.8,13.5 L24.5,12 M18,19 L21,23 M12,19 L9,23 M10.2,13.5 L5.5,12", False),
    "1121-dress-shirt-selected.svg": path("M9,4 L15,8 L21,4 L27,8 L24,13 L21,11 V27 H9 V11 L6,13 L3,8 Z")
    + path("M15,8 L13,12 L15,14 L17,12 Z"),
    "1122-suit-selected.svg": path("M8,4 L15,10 L22,4 L27,9 V27 H3 V9 Z M15,10 L12,27 H18 Z", evenodd=True),
    "1128-necklace-1-selected.svg": path("M5,4 Q15,22 25,4", False) + poly([(15, 17), (19, 22), (15, 28), (11, 22)]),
    "1142-basketball-net-selected.svg": rect(3, 4, 24, 3, 1) + path("M6,7 L9,26 H21 L24,7 M10,7 L13,26 M20,7 L17,26 "
                                                                     "M7,13 H23 M8,19 H22", False),
    "1181-dog-selected.svg": path("M8,6 L13,9 H19 L24,6 L25,14 Q26,25 15,26 Q4,25 5,14 Z "
                                  "M11.5,13.5 a1.5,1.5 0 1,0 0.01,0 Z M18.5,13.5 a1.5,1.5 0 1,0 0.01,0 Z", evenodd=True),
    "1182-cat-selected.svg": path("M6,4 L12,10 H18 L24,4 V17 Q24,26 15,26 Q6,26 6,17 Z"),
    "352-jersey.svg": path("M10,4 Q15,8 20,4 L27,8 L24,14 L22,13 V27 H8 V13 L6,14 L3,8 Z", False),
    "385-mountain.svg": path("M2,25 L12,8 L17,16 L20,12 L28,25 Z", False),
    "420-pacifier.svg": ring(15, 22, 5, 3) + path("M6,12 Q15,4 24,12 Q15,18 6,12 Z") + rect(13, 14, 4, 4, 1),
    "507-church.svg": path("M15,2 V8 M12,5 H18 M8,27 V15 L15,9 L22,15 V27 Z M13,27 V21 H17 V27", False),
    "510-beverage.svg": path("M7,7 H23 L21,27 H9 Z M9,12 H21", False) + path("M16,7 L19,2", False),
    "515-film-roll.svg": rect(4, 6, 22, 18, 2, False) + "".join(rect(6 + 5 * i, 8, 2, 2) + rect(6 + 5 * i, 20, 2, 2)
                                                                 for i in range(4)),
    "527-car.svg": path("M3,20 V15 L7,14 L10,8 H21 L25,14 L28,15 V20 Z") + circle(9, 21, 3.2) + circle(22, 21, 3.2),
    "534-eye.svg": path("M2,15 Q15,3 28,15 Q15,27 2,15 Z", False) + circle(15, 15, 4),
    "568-photo.svg": rect(3, 6, 24, 18, 2, False) + path("M5,22 L12,14 L17,19 L20,16 L25,22 Z") + circle(20, 11, 2),
    "652-moon.svg": path("M19,3 A12,12 0 1,0 27,20 A10,10 0 0,1 19,3 Z"),
    "681-weather-sunny.svg": circle(15, 15, 6) + sun_rays(15, 15, 9, 13),
    "682-weather-partly-cloudy.svg": circle(11, 11, 5) + sun_rays(11, 11, 7.5, 10, 6) + cloud(4, 3),
    "683-weather-cloudy.svg": cloud(0, 0) + path("M6,9 a4,4 0 0,1 7,-3", False),
    "684-weather-cloudy-rain.svg": cloud(0, -4) + path("M10,23 L8,28 M16,23 L14,28 M22,23 L20,28", False),
    "692-phone.svg": path("M9,2 H21 A3,3 0 0,1 24,5 V25 A3,3 0 0,1 21,28 H9 A3,3 0 0,1 6,25 V5 A3,3 0 0,1 9,2 Z "
                          "M8,6 V22 H22 V6 Z", evenodd=True) + circle(15, 25, 1.3),
    "706-cloud-selected.svg": cloud(0, 2),
    "714-camera-selected.svg": path("M3,9 H9 L11,6 H19 L21,9 H27 V25 H3 Z M15,11 a6,6 0 1,0 0.01,0 Z "
                                    "M15,14 a3,3 0 1,1 -0.01,0 Z", evenodd=True),
    "726-star-selected.svg": poly(star(15, 15.5, 13, 5.5)),
    "748-heart-selected.svg": path("M15,26 L4,15 A6,6 0 0,1 15,7 A6,6 0 0,1 26,15 Z"),
    "751-eye-selected.svg": path("M2,15 Q15,3 28,15 Q15,27 2,15 Z M15,10 a5,5 0 1,0 0.01,0 Z", evenodd=True),
    "762-shopping-bag-selected.svg": path("M5,10 H25 L23,27 H7 Z") + path("M10,10 V8 a5,5 0 0,1 10,0 V10", False),
    "768-female-selected.svg": circle(15, 8, 5) + path("M15,14 L23,26 H7 Z"),
    "769-male-selected.svg": circle(15, 8, 5) + path("M8,27 V19 a7,6 0 0,1 14,0 V27 Z"),
    "822-photo-2-selected.svg": path("M3,6 H27 V24 H3 Z M5,22 L12,14 L17,19 L20,16 L25,22 Z M20,9 a2,2 0 1,0 0.01,0 Z",
                                     evenodd=True),
    "833-diamond-selected.svg": poly([(8, 5), (22, 5), (27, 11), (15, 26), (3, 11)]),
    "856-lightning-bolt-selected.svg": poly([(17, 2), (6, 17), (14, 17), (11, 28), (24, 12), (16, 12), (19, 2)]),
    "879-mountains-selected.svg": path("M1,25 L10,9 L15,17 L20,11 L29,25 Z"),
    "881-globe-selected.svg": ring(15, 15, 12, 10) + path("M3,15 H27 M15,3 V27 M15,3 Q7,15 15,27 M15,3 Q23,15 15,27 "
                                                         "M6,8 Q15,12 24,8 M6,22 Q15,18 24,22", False),
    "895-user-group-selected.svg": circle(10, 9, 4) + circle(20, 9, 4) + path("M2,24 a8,7 0 0,1 16,0 Z")
    + path("M12,24 a8,7 0 0,1 16,0 Z"),
    "908-target-selected.svg": ring(15, 15, 13, 10.5) + ring(15, 15, 8, 5.5) + circle(15, 15, 3),
    "926-photos-selected.svg": rect(7, 3, 20, 15, 1, False) + path("M3,8 H22 V27 H3 Z M5,25 L10,18 L14,22 L17,19 "
                                                                   "L20,25 Z", evenodd=True),
    "927-film-roll-selected.svg": path("M4,6 H26 V24 H4 Z " + " ".join(f"M{6 + 5 * i},8 h2 v2 h-2 Z M{6 + 5 * i},20 "
                                                                       f"h2 v2 h-2 Z" for i in range(4)),
                                       evenodd=True),
    "936-tree-selected.svg": poly([(15, 2), (25, 16), (19, 16), (25, 23), (5, 23), (11, 16), (5, 16)])
    + rect(13, 23, 4, 5),
    "941-brightness-selected.svg": circle(15, 15, 5.5) + sun_rays(15, 15, 8.5, 12.5, 12),
    "942-contrast-selected.svg": ring(15, 15, 12, 10) + path("M15,5 A10,10 0 0,1 15,25 Z"),
    "951-baby-selected.svg": path("M15,4 a11,11 0 1,0 0.01,0 Z M10,11 a1.6,1.6 0 1,0 0.01,0 Z M20,11 a1.6,1.6 0 1,0 0.01,0 Z "
                       "M10,18 Q15,23 20,18 Z", evenodd=True) + path("M13,4 Q15,1 17,3", False),
    "959-thermometer-selected.svg": path("M12,5 a3,3 0 0,1 6,0 V17 a6,6 0 1,1 -6,0 Z"),
    "973-user-selected.svg": circle(15, 9, 6) + path("M4,28 V24 a11,9 0 0,1 22,0 V28 Z"),
}


def main():
    folder = os.path.join("resources", "Style", "preset_icons")
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    for name, body in sorted(ICONS.items()):
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30">'
               + body + '</svg>\n')
        with open(os.path.join(folder, name), "w") as f:
            f.write(svg)
    print(len(ICONS), "icons")


if __name__ == "__main__":
    main()
