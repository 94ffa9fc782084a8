#!/usr/bin/env python3
"""Writes the icon families of the styles and the slider cursor.

Light glyphs go to "ModernGray" (found by the dark and mid styles), dark
glyphs to "ModernStyle" (found by the light style). Each icon is a 24 x 24
SVG family "<name>-normal.svg" (+ "-checked.svg" for checkable buttons);
the "png/" family is PNG. Run: python3 resources/make_style_icons.py
"""
import os
import sys

sys.dont_write_bytecode = True

from make_style_resources import png_rgba

HERE = os.path.dirname(os.path.abspath(__file__))

# name -> (SVG body drawn with {c} as the glyph colour, checkable)
GLYPHS = {
    "topbar/click_me": ('<circle cx="12" cy="12" r="8" fill="none" stroke="{c}" stroke-width="2"/>'
                        '<circle cx="12" cy="12" r="3" fill="{c}"/>', False),
    "topbar/open": ('<path d="M3 6h6l2 2h10v11H3z" fill="none" stroke="{c}" stroke-width="2"/>', False),
    "topbar/save": ('<path d="M4 4h13l3 3v13H4z" fill="none" stroke="{c}" stroke-width="2"/>'
                    '<rect x="8" y="4" width="7" height="5" fill="{c}"/>', False),
    "topbar/print": ('<rect x="6" y="3" width="12" height="6" fill="none" stroke="{c}" stroke-width="2"/>'
                     '<rect x="3" y="9" width="18" height="8" fill="{c}"/>'
                     '<rect x="7" y="14" width="10" height="7" fill="none" stroke="{c}" stroke-width="2"/>', False),
    "topbar/load_preset": ('<path d="M12 3v12M7 10l5 5 5-5M4 20h16" fill="none" stroke="{c}" stroke-width="2"/>',
                           False),
    "topbar/save_preset": ('<path d="M12 16V4M7 9l5-5 5 5M4 20h16" fill="none" stroke="{c}" stroke-width="2"/>',
                           False),
    "topbar/undo": ('<path d="M9 5L4 10l5 5M4 10h10a6 6 0 0 1 0 12h-3" fill="none" stroke="{c}" stroke-width="2"/>',
                    False),
    "topbar/redo": ('<path d="M15 5l5 5-5 5M20 10H10a6 6 0 0 0 0 12h3" fill="none" stroke="{c}" stroke-width="2"/>',
                    False),
    "topbar/batch": ('<rect x="3" y="3" width="12" height="12" fill="none" stroke="{c}" stroke-width="2"/>'
                     '<rect x="9" y="9" width="12" height="12" fill="{c}"/>', False),
    "topbar/run": ('<path d="M7 4l13 8-13 8z" fill="{c}"/>', True),
    "topbar/ok": ('<path d="M4 12l5 5L20 6" fill="none" stroke="{c}" stroke-width="2.5"/>', False),
    "topbar/settings": ('<circle cx="12" cy="12" r="4" fill="none" stroke="{c}" stroke-width="2"/>'
                        '<path d="M12 2v4M12 18v4M2 12h4M18 12h4M5 5l3 3M16 16l3 3M5 19l3-3M16 8l3-3" '
                        'stroke="{c}" stroke-width="2"/>', False),
    "topbar/info": ('<circle cx="12" cy="12" r="9" fill="none" stroke="{c}" stroke-width="2"/>'
                    '<path d="M12 10v7" stroke="{c}" stroke-width="2"/><circle cx="12" cy="7" r="1.3" fill="{c}"/>',
                    False),
    "topbar/help": ('<circle cx="12" cy="12" r="9" fill="none" stroke="{c}" stroke-width="2"/>'
                    '<path d="M9 9a3 3 0 1 1 4 3c-1 .5-1 1-1 2.5" fill="none" stroke="{c}" stroke-width="2"/>'
                    '<circle cx="12" cy="17.5" r="1.3" fill="{c}"/>', False),
    "topbar/notifications": ('<path d="M6 17V11a6 6 0 0 1 12 0v6l2 2H4z" fill="none" stroke="{c}" stroke-width="2"/>'
                             '<circle cx="12" cy="21" r="1.6" fill="{c}"/>', False),
    "tools/ns_preview": ('<rect x="4" y="4" width="16" height="16" fill="none" stroke="{c}" stroke-width="2" '
                         'stroke-dasharray="3 2"/>', True),
    "tools/smudge": ('<path d="M5 19c3-1 4-6 8-9l4-4 2 2-4 4c-3 4-8 5-10 7z" fill="{c}"/>', True),
    "tools/history_brush": ('<path d="M14 4l6 6-8 8-6-6z" fill="{c}"/><path d="M6 12l-3 8 8-3" fill="none" '
                            'stroke="{c}" stroke-width="2"/>', True),
    "tools/magic_blur": ('<circle cx="12" cy="12" r="7" fill="{c}" fill-opacity="0.5"/>'
                         '<circle cx="12" cy="12" r="3.5" fill="{c}"/>', True),
    "tools/crop": ('<path d="M7 2v15h15M2 7h15v15" fill="none" stroke="{c}" stroke-width="2"/>', True),
    "tools/hand": ('<path d="M7 12V6a1.5 1.5 0 0 1 3 0v5V4a1.5 1.5 0 0 1 3 0v7V5a1.5 1.5 0 0 1 3 0v7V8a1.5 1.5 0 0 1 '
                   '3 0v7c0 4-3 7-7 7s-6-2-8-6l-1.5-3a1.4 1.4 0 0 1 2.5-1z" fill="{c}"/>', True),
    "tools/zoom": ('<circle cx="10" cy="10" r="6" fill="none" stroke="{c}" stroke-width="2"/>'
                   '<path d="M14.5 14.5L21 21" stroke="{c}" stroke-width="3"/>', True),
    "skin/top-icon-closew": ('<path d="M6 6l12 12M18 6L6 18" stroke="{c}" stroke-width="2"/>', False),
    "skin/top-icon-maxw": ('<rect x="5" y="5" width="14" height="14" fill="none" stroke="{c}" stroke-width="2"/>',
                           False),
    "skin/top-icon-restoresize": ('<rect x="4" y="8" width="12" height="12" fill="none" stroke="{c}" '
                                  'stroke-width="2"/><path d="M8 8V4h12v12h-4" fill="none" stroke="{c}" '
                                  'stroke-width="2"/>', False),
    "skin/top-icon-minw": ('<path d="M5 18h14" stroke="{c}" stroke-width="2"/>', False),
    "Docking/expander": ('<path d="M9 6l6 6-6 6" fill="none" stroke="{c}" stroke-width="2"/>', True),
    "Docking/menu_c": ('<path d="M5 7h14M5 12h14M5 17h14" stroke="{c}" stroke-width="2"/>', False),
    "std/MessageBoxInformation": ('<circle cx="12" cy="12" r="10" fill="#3c82dc"/><path d="M12 10v8" '
                                  'stroke="#fff" stroke-width="2.5"/><circle cx="12" cy="6.5" r="1.6" '
                                  'fill="#fff"/>', False),
    "std/MessageBoxWarning": ('<path d="M12 2L23 21H1z" fill="#e8a317"/><path d="M12 9v6" stroke="#222" '
                              'stroke-width="2.5"/><circle cx="12" cy="18" r="1.5" fill="#222"/>', False),
    "std/MessageBoxCritical": ('<circle cx="12" cy="12" r="10" fill="#d23c3c"/><path d="M8 8l8 8M16 8l-8 8" '
                               'stroke="#fff" stroke-width="2.5"/>', False),
    "std/MessageBoxQuestion": ('<circle cx="12" cy="12" r="10" fill="#3c82dc"/><path d="M9 9a3 3 0 1 1 4 3c-1 '
                               '.5-1 1-1 2.5" fill="none" stroke="#fff" stroke-width="2.3"/><circle cx="12" '
                               'cy="18" r="1.5" fill="#fff"/>', False),
}

FOLDERS = {"ModernGray": ("#d8d8d8", "#5aa0f0"), "ModernStyle": ("#303030", "#1e64c8")}


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">%s</svg>\n'
            % body)


def write(path, data):
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)
    return path


def arrow_png(direction, colour):
    # A 12 x 12 triangle pointing in direction (left, right, top, bottom).
    def pixel(x, y):
        u, v = {"left": (x, y), "right": (11 - x, y), "top": (y, x), "bottom": (11 - y, x)}[direction]
        inside = 3 <= u <= 8 and abs(v - 5.5) <= (u - 2.5)
        return colour + (255,) if inside else (0, 0, 0, 0)
    return png_rgba(12, 12, pixel)


def main():
    files = []
    for folder, (colour, checked_colour) in FOLDERS.items():
        for name, (body, checkable) in GLYPHS.items():
            files.append(write("Styles/%s/%s-normal.svg" % (folder, name), svg(body.format(c=colour))))
            if checkable:
                files.append(write("Styles/%s/%s-checked.svg" % (folder, name),
                                   svg(body.format(c=checked_colour))))
        rgb = tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))
        for d in ("left", "right", "top", "bottom"):
            files.append(write("Styles/%s/png/expand_to_%s-normal.png" % (folder, d), arrow_png(d, rgb)))
    # The slider cursor: a double arrow, hot spot (18, 6) on its tip line.
    files.append(write("cursors/slider_cursor.svg",
                       '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="12" viewBox="0 0 24 12">'
                       '<path d="M1 6l6-5v3h10V1l6 5-6 5V8H7v3z" fill="#fff" stroke="#000" stroke-width="1"/>'
                       '</svg>\n'))
    qrc = '<!DOCTYPE RCC>\n<RCC version="1.0">\n<!-- Written by make_style_icons.py -->\n<qresource prefix="/">\n'
    qrc += "".join("  <file>%s</file>\n" % f for f in sorted(files) if f.startswith("Styles/"))
    qrc += '</qresource>\n<qresource prefix="/cursors">\n'
    qrc += '  <file alias="slider_cursor.svg">cursors/slider_cursor.svg</file>\n</qresource>\n</RCC>\n'
    with open(os.path.join(HERE, "style_icons.qrc"), "w") as f:
        f.write(qrc)


if __name__ == "__main__":
    main()
