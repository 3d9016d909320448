#!/usr/bin/python3
"""Draws the mini bar's bitmaps 190 to 213, at their size and at twice it (name@2x.png).

    /usr/bin/python3 app/res/make_bar.py app/res

Needs Debian's python3-pil and the Kai face of fonts-arphic-ukai (scripts/deps/tools.txt).

The bar is 384 x 64. Its hit areas fix the layout: the microphone over the left 62 pixels, the
drag strip on top (x 64 to 366, y up to 32), the close area at the top right (x from 368, y up to
14) and the five buttons of the lower row, whose images are drawn at y 33 and stay inside their
buttons' hit areas. Bitmap 190 is the whole bar with every button in its normal look; the bar
paints only 190, and draws a button's own image over it when the button is pressed.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/arphic/ukai.ttc"
WIDTH, HEIGHT = 384, 64
ROW_Y, ROW_H = 33, 28

# id normal, id pressed, x, width, label
BUTTONS = [
    (209, 208, 84, 36, "打字"),   # dictation
    (205, 204, 148, 36, "搜索"),  # command
    (207, 206, 210, 34, "官网"),  # the maker's web site
    (194, 195, 272, 40, "语言"),  # language pop-up
    (191, 192, 336, 30, "定制"),  # custom functions
]
MIC_NORMAL, MIC_PRESSED, MIC_W = 213, 212, 62

BAR_TOP = (46, 64, 86)
BAR_BOTTOM = (28, 38, 52)
FACE = (64, 86, 112)
FACE_EDGE = (104, 128, 156)
PRESSED = (0, 118, 214)
PRESSED_EDGE = (120, 190, 255)
MIC_FACE = (20, 90, 210)
MIC_LIVE = (200, 40, 40)
TEXT = (255, 255, 255)
TITLE = (190, 204, 220)


def font(size, s):
    return ImageFont.truetype(FONT, size * s, index=0)


def centred_text(draw, box, text, size, s, fill):
    f = font(size, s)
    left, top, right, bottom = draw.textbbox((0, 0), text, font=f)
    x0, y0, x1, y1 = box
    x = x0 + (x1 - x0 - (right - left)) / 2 - left
    y = y0 + (y1 - y0 - (bottom - top)) / 2 - top
    draw.text((x, y), text, font=f, fill=fill)


def button(width, label, pressed, s):
    img = Image.new("RGBA", (width * s, ROW_H * s), BAR_BOTTOM + (255,))
    d = ImageDraw.Draw(img)
    face, edge = (PRESSED, PRESSED_EDGE) if pressed else (FACE, FACE_EDGE)
    d.rounded_rectangle((0, 0, width * s - 1, ROW_H * s - 1), radius=5 * s, fill=face,
                        outline=edge, width=s)
    # A pressed button sits one pixel lower, as a key that went down.
    shift = s if pressed else 0
    centred_text(d, (0, shift, width * s, ROW_H * s + shift), label, 13, s, TEXT)
    return img


def microphone(pressed, s):
    img = Image.new("RGBA", (MIC_W * s, HEIGHT * s), BAR_BOTTOM + (255,))
    d = ImageDraw.Draw(img)
    face = MIC_LIVE if pressed else MIC_FACE
    d.rounded_rectangle((2 * s, 2 * s, (MIC_W - 2) * s - 1, (HEIGHT - 2) * s - 1),
                        radius=8 * s, fill=face, outline=(255, 255, 255, 90), width=s)
    cx, cy = MIC_W * s / 2, 27 * s
    # Capsule, cradle and stand.
    d.rounded_rectangle((cx - 7 * s, cy - 16 * s, cx + 7 * s, cy + 6 * s), radius=7 * s,
                        fill=TEXT)
    d.arc((cx - 12 * s, cy - 8 * s, cx + 12 * s, cy + 14 * s), 0, 180, fill=TEXT, width=3 * s)
    d.rectangle((cx - 1.5 * s, cy + 14 * s, cx + 1.5 * s, cy + 21 * s), fill=TEXT)
    d.rectangle((cx - 8 * s, cy + 20 * s, cx + 8 * s, cy + 23 * s), fill=TEXT)
    if pressed:
        # Sound waves while the voice key is down.
        for r in (17, 22):
            d.arc((cx - r * s, cy - 5 * s - r * s, cx + r * s, cy - 5 * s + r * s), -40, 40,
                  fill=TEXT, width=2 * s)
            d.arc((cx - r * s, cy - 5 * s - r * s, cx + r * s, cy - 5 * s + r * s), 140, 220,
                  fill=TEXT, width=2 * s)
    return img


def bar(s):
    img = Image.new("RGBA", (WIDTH * s, HEIGHT * s))
    d = ImageDraw.Draw(img)
    for y in range(HEIGHT * s):
        t = y / (HEIGHT * s - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(BAR_TOP, BAR_BOTTOM))
        d.line((0, y, WIDTH * s, y), fill=colour + (255,))
    d.rectangle((0, 0, WIDTH * s - 1, HEIGHT * s - 1), outline=(12, 18, 26), width=s)
    # The drag strip: a title and a grip.
    d.text((72 * s, 7 * s), "Zelvo 语音鼠标", font=font(14, s), fill=TITLE)
    for i in range(6):
        for j in range(2):
            x, y = (300 + i * 9) * s, (11 + j * 7) * s
            d.ellipse((x, y, x + 2 * s, y + 2 * s), fill=(120, 138, 160))
    # The close area.
    x0, y0 = 369 * s, 2 * s
    d.line((x0 + 3 * s, y0 + 3 * s, x0 + 10 * s, y0 + 10 * s), fill=TEXT, width=2 * s)
    d.line((x0 + 10 * s, y0 + 3 * s, x0 + 3 * s, y0 + 10 * s), fill=TEXT, width=2 * s)
    img.alpha_composite(microphone(False, s), (0, 0))
    for normal, _, x, width, label in BUTTONS:
        img.alpha_composite(button(width, label, False, s), (x * s, ROW_Y * s))
    return img


def save(img, out, name, s):
    suffix = "" if s == 1 else "@%dx" % s
    img.convert("RGB").save(os.path.join(out, "bar%s%s.png" % (name, suffix)), optimize=True)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for s in (1, 2):
        save(bar(s), out, 190, s)
        save(microphone(False, s), out, MIC_NORMAL, s)
        save(microphone(True, s), out, MIC_PRESSED, s)
        for normal, pressed, _, width, label in BUTTONS:
            save(button(width, label, False, s), out, normal, s)
            save(button(width, label, True, s), out, pressed, s)


if __name__ == "__main__":
    main()
