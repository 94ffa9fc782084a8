#!/usr/bin/env python3
"""Writes the style resources: the two palette files of every style folder,
the classic skin images, the modern styles' combo arrows and styles.qrc.

Run from anywhere: python3 resources/make_style_resources.py
Everything it writes is drawn here; edit the tables below and run it again.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "Styles")

STANDARD_ROLES = ["WindowText", "Button", "Light", "Midlight", "Dark", "Mid", "Text", "BrightText",
                  "ButtonText", "Base", "Window", "Shadow", "Highlight", "HighlightedText", "Link",
                  "LinkVisited", "AlternateBase", "ToolTipBase", "ToolTipText"]


def grey(v):
    return (v, v, v)


def rgb_text(c):
    return ";".join(str(x) for x in c)


# Standard palettes: role -> (active, inactive, disabled). A colour given
# once stands for all three groups.
def shadow_standard(window, base, button, text, window_text, disabled_text, highlight, light, dark):
    same = lambda c: (c, c, c)
    return {
        "WindowText": (window_text, window_text, disabled_text),
        "Button": same(button),
        "Light": same(light),
        "Midlight": same(tuple((a + b) // 2 for a, b in zip(light, button))),
        "Dark": same(dark),
        "Mid": same(tuple((a + b) // 2 for a, b in zip(dark, button))),
        "Text": (text, text, disabled_text),
        "BrightText": same(grey(255)),
        "ButtonText": (window_text, window_text, disabled_text),
        "Base": (base, base, window),
        "Window": same(window),
        "Shadow": same(grey(0)),
        "Highlight": (highlight, highlight, tuple(c // 2 + 40 for c in highlight)),
        "HighlightedText": same(grey(255)),
        "Link": same((74, 144, 226)),
        "LinkVisited": same((146, 110, 200)),
        "AlternateBase": same(tuple(min(255, c + 6) for c in base)),
        "ToolTipBase": same(tuple(min(255, c + 24) for c in window)),
        "ToolTipText": same(window_text),
    }


DARK = shadow_standard(window=grey(47), base=grey(63), button=grey(56), text=grey(255),
                       window_text=grey(225), disabled_text=grey(105), highlight=(42, 110, 190),
                       light=grey(80), dark=grey(30))
LIGHT = shadow_standard(window=grey(199), base=grey(243), button=grey(214), text=grey(0),
                        window_text=grey(0), disabled_text=grey(130), highlight=(60, 130, 215),
                        light=grey(240), dark=grey(140))
MID = shadow_standard(window=grey(118), base=grey(138), button=grey(128), text=grey(255),
                      window_text=grey(240), disabled_text=grey(170), highlight=(50, 120, 200),
                      light=grey(160), dark=grey(80))


def small_standard(window, base, text, highlight):
    return {
        "Window": (window,) * 3, "WindowText": (text, text, grey(128)), "Base": (base,) * 3,
        "Text": (text, text, grey(128)), "Button": (window,) * 3, "ButtonText": (text, text, grey(128)),
        "Highlight": (highlight,) * 3, "HighlightedText": (grey(255),) * 3,
    }


# Extended roles of the three selectable styles (dark, light, mid).
def shadow_extended(k):
    # k: 0 dark, 1 light, 2 mid
    pick = lambda d, l, m: (d, l, m)[k]
    g = lambda d, l, m: grey(pick(d, l, m))
    accent = (42, 110, 190) if k != 1 else (60, 130, 215)
    return {
        "WindowBase": g(40, 190, 108),
        "FloatingDockFrameColor": g(30, 150, 80),
        "TabBackgroundColor": g(40, 186, 108),
        "TabRealBackgroundColor": g(47, 199, 118),
        "TabBorder": g(30, 160, 90),
        "WindowTitle": g(225, 20, 240),
        "WindowBorder": g(25, 150, 70),
        "RollupHeaderColor": g(56, 214, 128),
        "RollupHeaderTextColor": g(225, 20, 240),
        "HintBackground": g(56, 228, 128),
        "HintText": g(200, 30, 235),
        "TopBarBackground": g(36, 184, 100),
        "ToolBarBackground": g(40, 190, 108),
        "IndicatorArrowBase": g(180, 70, 220),
        "IndicatorArrowShadow": g(20, 150, 70),
        "IndicatorArrowHidhlight": g(240, 255, 255),
        "IndicatorArrowDisabled": g(100, 150, 150),
        "ProgressBarBackground": g(35, 220, 100),
        "ProgressBarItem": accent,
        "Splitter1": g(30, 160, 90),
        "ButtonNormalColor": g(63, 222, 136),
        "ButtonHoveredColor": g(75, 234, 150),
        "ButtonClickedColor": g(40, 200, 110),
        "ButtonCheckedColor": g(33, 190, 100),
        "ButtonDisabledColor": g(52, 205, 122),
        "ButtonHoveredFrame": g(110, 140, 170),
        "ButtonClickedFrame": g(20, 120, 70),
        "OnKeyBoardFocusColor": accent,
        "ComboBoxFrameColor": g(30, 150, 85),
        "TooLButtonBorder": g(30, 150, 85),
        "ToolButtonHighlight": g(70, 225, 140),
        "ToolButtonBG": g(47, 199, 118),
        "MenuItemHighlight": accent,
        "MenuAndComboboxSplittersColor": g(70, 170, 100),
        "SliderFrame": g(28, 150, 80),
        "ScrollSliderColor": g(85, 165, 150),
        "TabSelectedTextColor": g(255, 0, 255),
        "ActiveTabHeaderColor": g(63, 222, 136),
        "ComboboxNormalColor": g(63, 236, 136),
        "ComboboxHoveredColor": g(75, 246, 150),
        "ComboboxClickedColor": g(40, 214, 110),
        "SpinBoxBackgroundColor": g(30, 250, 90),
        "SliderLeftColor": accent,
        "SliderRightColor": g(30, 160, 90),
        "SliderHandleColor": g(200, 250, 225),
        "SliderHandleFrameColor": g(20, 110, 60),
        "SliderDisableHandleColor": g(100, 210, 150),
        "SliderDisableHandleFrameColor": g(60, 160, 100),
        "ProductModeHoveredColor": g(70, 220, 140),
        "SliderArrow": g(200, 40, 230),
        "NotificationsNewsItemBackgroundColor": g(56, 230, 128),
        "ViewportTilteScheme": (255, 255, 255, 160) if k != 1 else (0, 0, 0, 160),
        "ViewportSplitterLine": g(25, 130, 70),
        "ViewportSplitterLineDisabled": g(60, 170, 100),
        "NavigatorImageFrameColor": accent,
        "ImageWindowCentralWidgetColor": g(38, 170, 96),
    }


def small_extended(dark):
    g = (lambda v: grey(v)) if dark else (lambda v: grey(255 - v))
    return {"ToolButtonHighlight": g(80), "MenuItemHighlight": (52, 120, 200), "WindowBase": g(45),
            "TopBarBackground": g(40), "TabBorder": g(30)}


STYLES = {
    "ModernDarkShadow": (DARK, shadow_extended(0)),
    "ModernLightShadow": (LIGHT, shadow_extended(1)),
    "ModernMidShadow": (MID, shadow_extended(2)),
    "VorlaStyle": (small_standard(grey(212), grey(255), grey(0), (51, 110, 190)), small_extended(False)),
    "DarkStyle": (small_standard(grey(60), grey(70), grey(220), (51, 110, 190)), small_extended(True)),
    "MidStyle": (small_standard(grey(120), grey(140), grey(240), (51, 110, 190)), small_extended(True)),
    "ModernStyle": (small_standard(grey(205), grey(245), grey(0), (51, 110, 190)), small_extended(False)),
    "ModernGray": (small_standard(grey(70), grey(80), grey(230), (51, 110, 190)), small_extended(True)),
}


def palette_file(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE palette>\n<palette version="1.0">\n'
            + body + "</palette>\n")


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(full, mode) as f:
        f.write(data)
    return path


# ---- PNG writing (RGBA and indexed) ------------------------------------------

def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_rgba(w, h, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b""))


def png_indexed(w, h, palette, alphas, index):
    raw = b"".join(b"\0" + bytes(index(x, y) for x in range(w)) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0))
            + _chunk(b"PLTE", b"".join(bytes(c) for c in palette)) + _chunk(b"tRNS", bytes(alphas))
            + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b""))


# ---- Skin images -------------------------------------------------------------

STATE_LOOK = {  # frame, fill, mark
    "": ("#6e6e6e", "#fafafa", "#2a2a2a"),
    "-hovered": ("#3c78c8", "#ffffff", "#1e1e1e"),
    "-clicked": ("#2a5a9a", "#d8e4f2", "#101010"),
    "-disabled": ("#b4b4b4", "#ececec", "#a0a0a0"),
}


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s</svg>\n'
            % (w, h, w, h, body))


def checkbox(kind, state):
    frame, fill, mark = STATE_LOOK[state]
    body = '  <rect x="0.5" y="0.5" width="15" height="15" rx="2" fill="%s" stroke="%s"/>\n' % (fill, frame)
    if kind == "checked":
        body += ('  <path d="M3.5 8.2 L6.6 11.2 L12.6 4.6" fill="none" stroke="%s" stroke-width="2"'
                 ' stroke-linecap="round" stroke-linejoin="round"/>\n' % mark)
    elif kind == "partial":
        body += '  <rect x="4" y="7" width="8" height="2" fill="%s"/>\n' % mark
    return svg(16, 16, body)


def radiobutton(kind, state):
    frame, fill, mark = STATE_LOOK[state]
    body = '  <circle cx="8" cy="8" r="7.5" fill="%s" stroke="%s"/>\n' % (fill, frame)
    if kind == "checked":
        body += '  <circle cx="8" cy="8" r="3.5" fill="%s"/>\n' % mark
    return svg(16, 16, body)


def resize_grip(colour):
    # Six dots in a triangle at the bottom right of a 12 x 12 square.
    dots = {(9, 9), (9, 5), (5, 9), (9, 1), (5, 5), (1, 9)}

    def pixel(x, y):
        for dx, dy in dots:
            if dx <= x <= dx + 1 and dy <= y <= dy + 1:
                return colour + (255,)
        return (0, 0, 0, 0)
    return png_rgba(12, 12, pixel)


def toolbar_handle():
    # Entries 1-3 are the grip's light, mid and dark colours, which the
    # splitter recolours; entry 0 is transparent.
    palette = [(0, 0, 0), (250, 250, 250), (160, 160, 160), (90, 90, 90)]

    def index(x, y):
        if y % 4 == 3:
            return 0
        return (1, 2, 3)[y % 4] if x in (1, 4) else 0
    return png_indexed(6, 12, palette, [0, 255, 255, 255], index)


def arrow_down(colour):
    return svg(10, 6, '  <path d="M0 0 L10 0 L5 6 Z" fill="%s"/>\n' % colour)


def main():
    files = []
    for name, (standard, extended) in STYLES.items():
        body = ""
        for role in STANDARD_ROLES:
            if role in standard:
                a, i, d = standard[role]
                body += '  <color name="%s" active="%s" inactive="%s" disabled="%s"/>\n' % (
                    role, rgb_text(a), rgb_text(i), rgb_text(d))
        files.append(write(name + "/Standard.palette", palette_file(body)))
        body = "".join('  <color name="%s" active="%s"/>\n' % (role, rgb_text(c)) for role, c in extended.items())
        files.append(write(name + "/Extended.palette", palette_file(body)))

    for kind in ("normal", "checked", "partial"):
        for state in STATE_LOOK:
            files.append(write("VorlaStyle/skin/checkbox-%s%s.svg" % (kind, state), checkbox(kind, state)))
    for kind in ("normal", "checked"):
        for state in STATE_LOOK:
            files.append(write("VorlaStyle/skin/radiobutton-%s%s.svg" % (kind, state), radiobutton(kind, state)))
    for state, colour in (("", (120, 120, 120)), ("-hover", (60, 120, 200)), ("-clicked", (40, 90, 154)),
                          ("-disabled", (190, 190, 190))):
        files.append(write("VorlaStyle/skin/statusbar-resizeico%s.png" % state, resize_grip(colour)))
    files.append(write("VorlaStyle/skin/toolbar-handle-simple.png", toolbar_handle()))

    arrows = {"ModernDarkShadow": ("#c8c8c8", "#ffffff", "#6a6a6a"),
              "ModernLightShadow": ("#3c3c3c", "#000000", "#9a9a9a"),
              "ModernMidShadow": ("#e6e6e6", "#ffffff", "#9a9a9a")}
    for name, (normal, checked, disabled) in arrows.items():
        for state, colour in (("normal", normal), ("checked", checked), ("disabled", disabled)):
            files.append(write("%s/components/arrow_down-%s.svg" % (name, state), arrow_down(colour)))

    qrc = '<!DOCTYPE RCC>\n<RCC version="1.0">\n<!-- Written by make_style_resources.py -->\n<qresource prefix="/">\n'
    qrc += "".join("  <file>Styles/%s</file>\n" % f for f in sorted(files))
    qrc += "</qresource>\n</RCC>\n"
    with open(os.path.join(HERE, "styles.qrc"), "w") as f:
        f.write(qrc)


if __name__ == "__main__":
    main()
