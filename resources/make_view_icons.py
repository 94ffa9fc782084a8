#!/usr/bin/env python3
"""Writes the icon families of the image view's bars: the split-mode and
background buttons of the split panel and the navigator's zoom buttons.

Light glyphs go to "ModernGray" (found by the dark and mid styles), dark
glyphs to "ModernStyle" (found by the light style); the nine mode and
background buttons are checkable and get a "-checked.svg" beside their
"-normal.svg". Writes view_icons.qrc beside this file.
Run: python3 resources/make_view_icons.py
"""
import os
import sys

sys.dont_write_bytecode = True

from make_style_icons import FOLDERS, HERE, svg, write

# A frame of the whole picture.
FRAME = '<rect x="2.5" y="4.5" width="19" height="15" fill="none" stroke="{c}" stroke-width="1.5"/>'

# name -> (SVG body with {c} as the glyph colour, checkable)
GLYPHS = {
    # Tabs: one picture with two tabs above it, the left one in front.
    "splitmodes/split_tabs": ('<path d="M2.5 8.5h19v11h-19z" fill="none" stroke="{c}" stroke-width="1.5"/>'
                              '<path d="M3 8V4.5h7V8" fill="{c}"/>'
                              '<path d="M11.5 8V5.5h6V8" fill="none" stroke="{c}" stroke-width="1.2"/>', True),
    # Divided: one picture cut by a line, the processed half filled.
    "splitmodes/split_vert1": (FRAME + '<rect x="12" y="5" width="9" height="14" fill="{c}" fill-opacity="0.55"/>'
                               '<path d="M12 3v18" stroke="{c}" stroke-width="1.5"/>', True),
    "splitmodes/split_hor1": (FRAME + '<rect x="3" y="12" width="18" height="7" fill="{c}" fill-opacity="0.55"/>'
                              '<path d="M1 12h22" stroke="{c}" stroke-width="1.5"/>', True),
    # Side by side: two whole pictures.
    "splitmodes/split_vert2": ('<rect x="1.5" y="6.5" width="9" height="11" fill="none" stroke="{c}" '
                               'stroke-width="1.5"/><rect x="13.5" y="6.5" width="9" height="11" fill="{c}" '
                               'fill-opacity="0.55" stroke="{c}" stroke-width="1.5"/>', True),
    "splitmodes/split_hor2": ('<rect x="5.5" y="1.5" width="13" height="9" fill="none" stroke="{c}" '
                              'stroke-width="1.5"/><rect x="5.5" y="13.5" width="13" height="9" fill="{c}" '
                              'fill-opacity="0.55" stroke="{c}" stroke-width="1.5"/>', True),
    "splitmodes/split_swap": ('<path d="M4 8h14M14 4l4 4-4 4M20 16H6M10 12l-4 4 4 4" fill="none" stroke="{c}" '
                              'stroke-width="1.8"/>', False),
    # Backgrounds: a swatch in its colour; the custom one stays open so the
    # button's own background shows through.
    "splitmodes/split_back_white": ('<rect x="4.5" y="4.5" width="15" height="15" fill="#ffffff" stroke="{c}" '
                                    'stroke-width="1.5"/>', True),
    "splitmodes/split_back_gray": ('<rect x="4.5" y="4.5" width="15" height="15" fill="#888888" stroke="{c}" '
                                   'stroke-width="1.5"/>', True),
    "splitmodes/split_back_black": ('<rect x="4.5" y="4.5" width="15" height="15" fill="#000000" stroke="{c}" '
                                    'stroke-width="1.5"/>', True),
    "splitmodes/split_back_custom": ('<rect x="4.5" y="4.5" width="15" height="15" fill="none" stroke="{c}" '
                                     'stroke-width="1.5"/><path d="M7 17l10-10" stroke="{c}" stroke-width="1.2" '
                                     'stroke-dasharray="2 2"/>', True),
    "skin/palette-button-minus": ('<path d="M6 12h12" stroke="{c}" stroke-width="2.5"/>', False),
    "skin/palette-button-plus": ('<path d="M6 12h12M12 6v12" stroke="{c}" stroke-width="2.5"/>', False),
}


def main():
    qrc = '<!DOCTYPE RCC>\n<RCC version="1.0">\n<!-- Written by make_view_icons.py -->\n'
    for folder, (colour, checked_colour) in FOLDERS.items():
        files = []
        for name, (body, checkable) in GLYPHS.items():
            files.append(write("Styles/%s/%s-normal.svg" % (folder, name), svg(body.format(c=colour))))
            if checkable:
                files.append(write("Styles/%s/%s-checked.svg" % (folder, name),
                                   svg(body.format(c=checked_colour))))
        prefix = "Styles/%s/" % folder
        qrc += '<qresource prefix="/%s">\n' % prefix.rstrip("/")
        qrc += "".join('  <file alias="%s">%s</file>\n' % (f[len(prefix):], f) for f in sorted(files))
        qrc += '</qresource>\n'
    qrc += '</RCC>\n'
    with open(os.path.join(HERE, "view_icons.qrc"), "w") as f:
        f.write(qrc)


if __name__ == "__main__":
    main()
