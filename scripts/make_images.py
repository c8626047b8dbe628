#!/usr/bin/env python3
"""Writes the show's own images under assets/: the loading screen's bar, its trough and its label, the
Home's previous, next and exit buttons, and the Kiosk's Hide/Show Menus buttons.

Run from anywhere: python3 scripts/make_images.py [output folder, default assets/]. Pure Python
(zlib + struct), so the output is byte-for-byte the same on every machine. Shapes are smoothed by
sampling each pixel 4 x 4 times; letters come from a small 5 x 7 font drawn as solid blocks.
"""
import os
import struct
import sys
import zlib

SUBSAMPLES = 4

# 5 x 7 capitals, one string per row, "#" for ink. Only the letters the images use.
FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    " ": ["     "] * 7,
}


class Canvas:
    """RGBA pixels, straight (not premultiplied) alpha, composited with "over"."""

    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [list(background) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0.0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        red, green, blue, alpha = colour
        source = alpha / 255.0 * min(coverage, 1.0)
        pixel = self.pixels[y * self.width + x]
        below = pixel[3] / 255.0
        result = source + below * (1.0 - source)
        if result <= 0.0:
            return
        for channel, value in enumerate((red, green, blue)):
            pixel[channel] = (value * source + pixel[channel] * below * (1.0 - source)) / result
        pixel[3] = result * 255.0

    def fill(self, inside, box, colour):
        """Paints every pixel of the box (x0, y0, x1, y1) by the share of its samples that are inside."""
        x0, y0, x1, y1 = (int(v) for v in box)
        step = 1.0 / SUBSAMPLES
        offsets = [(i + 0.5) * step for i in range(SUBSAMPLES)]
        for y in range(max(0, y0), min(self.height, y1 + 1)):
            for x in range(max(0, x0), min(self.width, x1 + 1)):
                hits = sum(1 for dy in offsets for dx in offsets if inside(x + dx, y + dy))
                self.blend(x, y, colour, hits / (SUBSAMPLES * SUBSAMPLES))

    def rows(self, with_alpha):
        out = bytearray()
        for y in range(self.height):
            out.append(0)  # filter type: none
            for x in range(self.width):
                pixel = self.pixels[y * self.width + x]
                channels = pixel if with_alpha else pixel[:3]
                out += bytes(max(0, min(255, int(round(c)))) for c in channels)
        return bytes(out)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(canvas, with_alpha):
    colour_type = 6 if with_alpha else 2  # 8-bit RGBA or RGB
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(canvas.rows(with_alpha), 9)) + chunk(b"IEND", b""))


# --- shapes: each returns (inside(x, y), bounding box) ---------------------------------------------

def circle(cx, cy, radius):
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius,
            (cx - radius - 1, cy - radius - 1, cx + radius + 1, cy + radius + 1))


def ring(cx, cy, outer, inner):
    return (lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer,
            (cx - outer - 1, cy - outer - 1, cx + outer + 1, cy + outer + 1))


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        nearest_x = min(max(x, x0 + radius), x1 - radius)
        nearest_y = min(max(y, y0 + radius), y1 - radius)
        return (x - nearest_x) ** 2 + (y - nearest_y) ** 2 <= radius * radius
    return inside, (x0 - 1, y0 - 1, x1 + 1, y1 + 1)


def frame(x0, y0, x1, y1, radius, width):
    outer, _ = rounded_rect(x0, y0, x1, y1, radius)
    inner, _ = rounded_rect(x0 + width, y0 + width, x1 - width, y1 - width, max(0.0, radius - width))
    return (lambda x, y: outer(x, y) and not inner(x, y)), (x0 - 1, y0 - 1, x1 + 1, y1 + 1)


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    xs, ys = (a[0], b[0], c[0]), (a[1], b[1], c[1])
    return inside, (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1)


def stroke(p, q, half_width):
    """A straight line with round ends."""
    length_sq = (q[0] - p[0]) ** 2 + (q[1] - p[1]) ** 2

    def inside(x, y):
        t = ((x - p[0]) * (q[0] - p[0]) + (y - p[1]) * (q[1] - p[1])) / length_sq
        t = min(1.0, max(0.0, t))
        nx, ny = p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])
        return (x - nx) ** 2 + (y - ny) ** 2 <= half_width * half_width
    return inside, (min(p[0], q[0]) - half_width - 1, min(p[1], q[1]) - half_width - 1,
                    max(p[0], q[0]) + half_width + 1, max(p[1], q[1]) + half_width + 1)


def paint(canvas, shape, colour):
    inside, box = shape
    canvas.fill(inside, box, colour)


def text_width(text, block):
    return (len(text) * 6 - 1) * block


def draw_text(canvas, text, left, top, block, colour, shadow=None):
    """Blocks of block x block pixels per font dot; an optional shadow one block down and right."""
    passes = ([(shadow, block * 0.5)] if shadow else []) + [(colour, 0.0)]
    for ink, offset in passes:
        for index, letter in enumerate(text):
            for row, line in enumerate(FONT[letter]):
                for column, dot in enumerate(line):
                    if dot != "#":
                        continue
                    x = left + (index * 6 + column) * block + offset
                    y = top + row * block + offset
                    paint(canvas, ((lambda px, py, x=x, y=y: x <= px < x + block and y <= py < y + block),
                                   (x, y, x + block, y + block)), ink)


def centred_text(canvas, text, centre_x, top, block, colour, shadow=None):
    draw_text(canvas, text, round(centre_x - text_width(text, block) / 2.0), top, block, colour, shadow)


# --- the images ----------------------------------------------------------------------------------

BAR_WIDTH, BAR_HEIGHT = 800, 15
LABEL_HEIGHT = 115
BAR_IN_LABEL = 65  # the loading screen draws the label 65 pixels above the bar


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def progress_bar():
    # A lit blue bar: bright along its top edge, deeper toward the bottom.
    canvas = Canvas(BAR_WIDTH, BAR_HEIGHT)
    for y in range(BAR_HEIGHT):
        t = y / (BAR_HEIGHT - 1)
        colour = mix((150, 215, 255, 255), (20, 95, 190, 255), t)
        if y == 0:
            colour = (205, 240, 255, 255)
        for x in range(BAR_WIDTH):
            canvas.pixels[y * BAR_WIDTH + x] = list(colour)
    return canvas


def progress_bar_back():
    # A dark trough with a lighter rim and a shadow under its top edge.
    canvas = Canvas(BAR_WIDTH, BAR_HEIGHT)
    for y in range(BAR_HEIGHT):
        for x in range(BAR_WIDTH):
            if y in (0, BAR_HEIGHT - 1) or x in (0, BAR_WIDTH - 1):
                colour = (110, 115, 125, 255)
            elif y <= 3:
                colour = mix((14, 15, 18, 255), (34, 36, 42, 255), (y - 1) / 3.0)
            else:
                colour = (34, 36, 42, 255)
            canvas.pixels[y * BAR_WIDTH + x] = list(colour)
    return canvas


def progress_bar_label():
    # Text above the bar and a thin rounded frame around it; clear everywhere else, so the bar shows.
    canvas = Canvas(BAR_WIDTH, LABEL_HEIGHT)
    centred_text(canvas, "LOADING PICTURES", BAR_WIDTH / 2.0, 18, 4, (245, 245, 250, 255), (0, 0, 0, 170))
    paint(canvas, frame(0, BAR_IN_LABEL - 3, BAR_WIDTH, BAR_IN_LABEL + BAR_HEIGHT + 3, 4, 2),
          (225, 230, 240, 220))
    return canvas


BUTTON = 128
WHITE = (255, 255, 255, 255)


def button_disc():
    canvas = Canvas(BUTTON, BUTTON)
    centre = BUTTON / 2.0
    paint(canvas, circle(centre, centre + 2, 60), (0, 0, 0, 90))  # soft drop shadow
    paint(canvas, circle(centre, centre, 58), (28, 40, 62, 215))
    paint(canvas, ring(centre, centre, 58, 52), (235, 240, 250, 255))
    return canvas


def button_rewind():
    canvas = button_disc()
    paint(canvas, triangle((34, 64), (64, 42), (64, 86)), WHITE)
    paint(canvas, triangle((62, 64), (92, 42), (92, 86)), WHITE)
    return canvas


def button_forward():
    canvas = button_disc()
    paint(canvas, triangle((94, 64), (64, 42), (64, 86)), WHITE)
    paint(canvas, triangle((66, 64), (36, 42), (36, 86)), WHITE)
    return canvas


def button_exit():
    canvas = button_disc()
    paint(canvas, stroke((44, 44), (84, 84), 7), WHITE)
    paint(canvas, stroke((84, 44), (44, 84), 7), WHITE)
    return canvas


def menu_button(word, arrow_left):
    # A rounded tile with two words and an arrow that shows which way the menus slide.
    canvas = Canvas(BUTTON, BUTTON)
    paint(canvas, rounded_rect(6, 8, 122, 122, 18), (0, 0, 0, 90))
    paint(canvas, rounded_rect(4, 4, 120, 118, 18), (28, 40, 62, 215))
    paint(canvas, frame(4, 4, 120, 118, 18, 5), (235, 240, 250, 255))
    centred_text(canvas, word, 62, 22, 3, WHITE)
    centred_text(canvas, "MENUS", 62, 50, 3, WHITE)
    if arrow_left:
        paint(canvas, triangle((40, 94), (60, 80), (60, 108)), WHITE)
        paint(canvas, stroke((58, 94), (86, 94), 4), WHITE)
    else:
        paint(canvas, triangle((84, 94), (64, 80), (64, 108)), WHITE)
        paint(canvas, stroke((38, 94), (66, 94), 4), WHITE)
    return canvas


IMAGES = [
    ("Data/ProgressBar.png", progress_bar, False),
    ("Data/ProgressBarBack.png", progress_bar_back, False),
    ("Data/ProgressBarLabel.png", progress_bar_label, True),
    ("Bin/RW.png", button_rewind, True),
    ("Bin/FF.png", button_forward, True),
    ("Bin/Exit.png", button_exit, True),
    ("Data/Hide Menus.png", lambda: menu_button("HIDE", True), True),
    ("Data/Show Menus.png", lambda: menu_button("SHOW", False), True),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets")
    for name, make, with_alpha in IMAGES:
        path = os.path.join(target, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(png(make(), with_alpha))
        print(path)


if __name__ == "__main__":
    main()
