#!/usr/bin/env python3
"""Writes the instrument's main setup (the editor's GUI description) from the area table below.

Each area is a framed panel with a title; its controls fill a grid of cells (knob or switch over
its name). An area with more controls than its grid holds gets pages: a pane with one layer per
page and a layer selector over it. Edit the tables, run this script, commit both.

  tools/panel/make-panel.py SCRIPTS_FOLDER

writes, into the data folder's Scripts folder, the main setup (Trommelux.txt: the two themes as
alternatives, then the default skin), the default-skin file (Trommeluxdefault.txt: the dark
theme) and one setup per theme (TrommeluxDark.txt, TrommeluxLight.txt).
"""
import os
import sys

WIDTH, HEIGHT = 1200, 600
TITLE_H = 22      # an area's title strip
TABS_H = 18       # the page selector of a paged area
CELL_W, CELL_H = 60, 80
KNOB = 40         # knob and switch size
BUTTON_W, BUTTON_H = 48, 20

# Control kinds: K knob, S rotary switch (named values), B on/off button.
# (kind, module, parameter, caption)
OSC = lambda m: [
    ('K', m, 'Tune', 'Tune'), ('K', m, 'Fine', 'Fine'), ('K', m, 'Phase', 'Phase'),
    ('K', m, 'Vol', 'Volume'), ('K', m, 'PDVal', 'PD'), ('K', m, 'FVal', 'Fractal'),
    ('S', m, 'PMSrc', 'PM Src'), ('K', m, 'PMDpt', 'PM Depth'), ('S', m, 'PMRes', 'PM Res'),
    ('S', m, 'FMSrc', 'FM Src'), ('K', m, 'FMDpt', 'FM Depth'), ('S', m, 'FMRes', 'FM Res'),
    ('S', m, 'VMSc', 'Vol Src'), ('K', m, 'VMDpt', 'Vol Depth'), ('S', m, 'PDSrc', 'PD Src'),
    ('K', m, 'PDDpt', 'PD Depth'), ('S', m, 'FSrc', 'Frac Src'), ('K', m, 'FDpt', 'Frac Depth'),
]
MULTI = lambda m, n: [
    ('S', m, 'In1A', n + ' In 1'), ('S', m, 'In1B', n + ' In 2'), ('K', m, 'Gain12', n + ' Gain'),
    ('S', m, 'InRM', n + ' Ring'), ('S', m, 'In2A', n + ' In 3'), ('S', m, 'In2B', n + ' In 4'),
    ('K', m, 'Gain34', n + ' Gain 2'),
]
ENV = lambda m: [
    ('K', m, 'Atk', 'Attack'), ('K', m, 'Dec', 'Decay'), ('K', m, 'Sus', 'Sustain'),
    ('K', m, 'Rel', 'Release'), ('K', m, 'FR', 'Fall/Rise'), ('K', m, 'Vel', 'Velocity'),
    ('S', m, 'Trig', 'Trigger'), ('B', m, 'Snappy', 'Snappy'), ('S', m, 'RMSrc', 'Rate Src'),
    ('K', m, 'RMod', 'Rate Mod'), ('S', m, 'LMSrc', 'Level Src'), ('K', m, 'LMod', 'Level Mod'),
]

# (name, title, x, y, w, h, columns, pages); pages: [(page title, controls)].
AREAS = [
    ('Osc', 'OSCILLATORS', 0, 0, 480, 300, 8, [
        ('Osc 1', OSC('Osc1')),
        ('Osc 2', OSC('Osc2')),
        ('Routing', [
            ('S', 'PhsIV', 'OutSrc1', 'Out 1'), ('S', 'PhsIV', 'Out1B', 'Out 1B'),
            ('S', 'PhsIV', 'OutSrc2', 'Out 2'), ('S', 'PhsIV', 'Out2B', 'Out 2B'),
            ('S', 'PhsIV', 'CVSrc1', 'CV 1'), ('S', 'PhsIV', 'CVSrc2', 'CV 2'),
            ('S', 'PhsIV', 'Map1', 'Map 1'), ('S', 'PhsIV', 'Map2', 'Map 2'),
            ('K', 'PhsIV', 'VtoD', 'Vibrato'), ('K', 'PhsIV', 'Qtz1', 'Quantise'),
            ('S', 'PhsIV', 'Qtz1S', 'Qtz Src'),
            ('S', 'Lag1', 'Input', 'Lag In'), ('S', 'Lag1', 'Input2', 'Lag In 2'),
            ('K', 'Lag1', 'Attack', 'Lag Up'), ('K', 'Lag1', 'Release', 'Lag Down'),
        ]),
        ('Multiples', MULTI('Multi1', 'M1') + MULTI('Multi2', 'M2')),
    ]),
    ('Filter', 'FILTER', 480, 0, 240, 300, 4, [('', [
        ('K', 'Filt1', 'Cutoff', 'Cutoff'), ('K', 'Filt1', 'Res', 'Resonance'),
        ('K', 'Filt1', 'KeyFol', 'Key Follow'), ('K', 'Filt1', 'FMDpt', 'Drive'),
        ('S', 'Filt1', 'FMSrc', 'Input'), ('S', 'Filt1', 'FBSrc', 'Input B'),
        ('S', 'Filt1', 'ResSrc', 'Res Src'), ('K', 'Filt1', 'ResDpt', 'Res Mod'),
        ('S', 'Filt1', 'FMSrc1', 'Mod 1 Src'), ('K', 'Filt1', 'FMDpt1', 'Mod 1'),
        ('S', 'Filt1', 'FMSrc2', 'Mod 2 Src'), ('K', 'Filt1', 'FMDpt2', 'Mod 2'),
    ])]),
    ('MMap', 'MAPPER', 720, 0, 120, 300, 2, [('', [
        ('S', 'MMap1', 'Mode', 'Mode'), ('S', 'MMap1', 'MSrc', 'Source'),
        ('S', 'MMap1', 'Num', 'Number'),
    ])]),
    ('Voice', 'VOICE', 840, 0, 240, 300, 4, [('', [
        ('S', 'VCC', 'Voices', 'Voices'), ('S', 'VCC', 'Mode', 'Mode'),
        ('S', 'VCC', 'Trsp', 'Transpose'), ('K', 'VCC', 'FTun', 'Fine'),
        ('S', 'VCC', 'PortaM', 'Glide Mode'), ('K', 'VCC', 'Porta', 'Glide'),
        ('K', 'VCC', 'Porta2', 'Glide 2'), ('K', 'VCC', 'PRange', 'Range'),
        ('S', 'VCC', 'PB', 'Bend Up'), ('S', 'VCC', 'PBD', 'Bend Down'),
    ])]),
    ('Master', 'MASTER', 1080, 0, 120, 300, 2, [('', [
        ('K', 'VCA1', 'Vol', 'Voice 1'), ('K', 'VCA1', 'PanDpt', 'Pan 1'),
        ('K', 'VCA2', 'Vol', 'Voice 2'), ('K', 'VCA2', 'PanDpt', 'Pan 2'),
        ('K', 'main', 'CcOp', 'Output'),
    ])]),
    ('Env1', 'ENVELOPE 1', 0, 300, 240, 300, 4, [('', ENV('ENV1'))]),
    ('Env2', 'ENVELOPE 2', 240, 300, 240, 300, 4, [('', ENV('ENV2'))]),
    ('LFO', 'LFO', 480, 300, 240, 300, 4, [('', [
        ('K', 'LFO1', 'Rate', 'Rate'), ('S', 'LFO1', 'Sync', 'Sync'),
        ('K', 'LFO1', 'Sym', 'Symmetry'), ('K', 'LFO1', 'Phse', 'Phase'),
        ('S', 'LFO1', 'Trig', 'Restart'), ('K', 'LFO1', 'Dly', 'Delay'),
        ('S', 'LFO1', 'DMS1', 'Depth Src'), ('K', 'LFO1', 'DMD1', 'Depth'),
        ('S', 'LFO1', 'FMS1', 'Freq Src'), ('K', 'LFO1', 'FMD1', 'Freq Mod'),
    ])]),
    ('Seq', 'SEQUENCER', 720, 300, 240, 300, 4, [('', [
        ('S', 'Seq1', 'Time', 'Time'), ('K', 'Seq1', 'Div', 'Divide'),
        ('S', 'Seq1', 'gate', 'Gate'), ('K', 'Seq1', 'SnMo', 'Morph'),
        ('S', 'Seq1', 'Mul1', 'Mul 1'), ('S', 'Seq1', 'Mul2', 'Mul 2'),
        ('S', 'Seq1', 'Mul3', 'Mul 3'), ('S', 'Seq1', 'Mul4', 'Mul 4'),
        ('S', 'Seq1', 'SnMS', 'Morph Src'), ('K', 'Seq1', 'SnMD', 'Morph Mod'),
    ])]),
    ('Delay', 'DELAY', 960, 300, 240, 300, 4, [('', [
        ('B', 'main', '#Delay1', 'Active'), ('K', 'Delay1', 'FeedB', 'Feedback'),
        ('K', 'Delay1', 'Dry', 'Dry'), ('K', 'Delay1', 'Wow', 'Wow'),
        ('K', 'Delay1', 'LDel', 'Left'), ('K', 'Delay1', 'CDel', 'Centre'),
        ('K', 'Delay1', 'RDel', 'Right'), ('K', 'Delay1', 'HP', 'Low Cut'),
        ('K', 'Delay1', 'SVol', 'Side Vol'), ('K', 'Delay1', 'CVol', 'Centre Vol'),
        ('K', 'Delay1', 'LP', 'High Cut'),
    ])]),
]

# Colours by role, 0xRRGGBBAA: (dark theme, light theme).
PALETTE = [
    ('Back', '16181cff', 'd9dbe0ff'), ('Area', '292c33ff', 'f8f9faff'),
    ('AreaLow', '1e2025ff', 'e8eaeeff'),
    ('AreaEdge', '383c45ff', 'b4b8c2ff'), ('Title', 'e8c36aff', '8a5a00ff'),
    ('TitleBack', '2c3038ff', 'e2e4e9ff'), ('Caption', 'b8bcc6ff', '3a3f4aff'),
    ('Track', '3a3f4aff', 'c8ccd4ff'), ('Value', 'e8c36aff', 'c98a12ff'),
    ('Cap', '4a505dff', 'dcdfe5ff'), ('Pointer', 'f4f5f7ff', '23262cff'),
    ('SwitchValue', '6ab4e8ff', '2a78b8ff'), ('ButtonOff', '3a3f4aff', 'c8ccd4ff'),
    ('ButtonOn', 'e8c36aff', 'c98a12ff'), ('ButtonText', 'f4f5f7ff', '23262cff'),
    ('ButtonTextOn', '16181cff', 'ffffffff'), ('TabBack', '2c3038ff', 'e2e4e9ff'),
    ('TabHilite', 'e8c36aff', 'c98a12ff'), ('TabText', 'b8bcc6ff', '3a3f4aff'),
]
THEMES = ('dark', 'light')
# Gradient stops: the role is an element of the named colour at the location (an area's
# background darkens slightly from top to bottom).
GRADIENT_STOPS = {'AreaLow': ('Area', 1)}
PRODUCT = 'Trommelux'
GENERATED = '// Generated by tools/panel/make-panel.py: edit the tables there, not this file.'


def theme_file(theme):
    return PRODUCT + theme.capitalize() + '.txt'


def graphics(out):
    """The knob is three rings: a track, the value arc over it, and a cap with a pointer line."""
    def circ(name, colours, angles, radii):
        out.append(f"GRAPHIC name='{name}' path='0' type='circ'")
        for i, c in enumerate(colours):
            if c:
                out.append(f"GR_PROPERTY graphic='{name}' name='colour' id='{i}' value='{c}'")
        for i, a in enumerate(angles):
            out.append(f"GR_PROPERTY graphic='{name}' name='angles' id='{i}' value='{a:.2f}'")
        for i, r in enumerate(radii):
            out.append(f"GR_PROPERTY graphic='{name}' name='radius' id='{i}' value='{r:.2f}'")
    circ('KnobTrack', ['Track', 'Track', 'Track'], [-150, 300, -150, 300], [0.40, 0.48, 0.40, 0.48])
    circ('KnobArc', ['Value', 'Value', 'Value'], [-150, 0, -150, 300], [0.40, 0.48, 0.40, 0.48])
    circ('SwitchArc', ['SwitchValue'] * 3, [-150, 0, -150, 300], [0.40, 0.48, 0.40, 0.48])
    circ('KnobCap', ['Cap', 'Cap', 'Cap', 'Pointer'], [-150, 360, 150, 360], [0.08, 0.34, 0.08, 0.34])


def control(out, ctype, name, x, y, w, h, parent, mask=None):
    line = f"CONTROL type='{ctype}' name='{name}' bounds='{x} {y} {w} {h}' parent='{parent}'"
    if mask is not None:
        line += f" layerMask='{mask:x}'"
    out.append(line)


def prop(out, ctl, name, ident, value):
    out.append(f"PROPERTY control='{ctl}' name='{name}' id='{ident}' value='{value}'")


def label(out, name, text, x, y, w, h, parent, colour, mask=None, size=None, font=None):
    control(out, 'Label', name, x, y, w, h, parent, mask)
    prop(out, name, 'colours', 0, 'none')
    prop(out, name, 'colours', 1, colour)
    prop(out, name, 'labeltext', 0, text)
    if font:
        prop(out, name, 'font', 0, font)
    if size:
        prop(out, name, 'displayTextSize', 0, size)


def cell(out, kind, module, param, caption, x, y, parent, mask):
    name = f"{module}_{param}".replace('#', '')
    if kind == 'B':
        bx = x + (CELL_W - BUTTON_W) // 2
        control(out, 'Button On-Off', name, bx, y + 20, BUTTON_W, BUTTON_H, parent, mask)
        for i, c in enumerate(['ButtonOff', 'AreaEdge', 'ButtonText', 'ButtonOn', 'ButtonTextOn']):
            prop(out, name, 'colours', i, c)
        # The button shows its value's name; its caption goes below as for a knob.
        out.append(f"PARAMETER control='{name}' port='Button Value' module='{module}' parameter='{param}'")
    else:
        kx = x + (CELL_W - KNOB) // 2
        ctype = 'Knob' if kind == 'K' else 'Rotary Switch'
        control(out, ctype, name, kx, y + 8, KNOB, KNOB, parent, mask)
        prop(out, name, 'graphics', 0, 'KnobTrack')
        prop(out, name, 'graphics', 1, 'KnobArc' if kind == 'K' else 'SwitchArc')
        prop(out, name, 'graphics', 2, 'KnobCap')
        prop(out, name, 'pointerNeedsRotation', 0, 'no')
        out.append(f"PARAMETER control='{name}' port='Knob Value' module='{module}' parameter='{param}'")
    label(out, name + '_L', caption, x, y + 52, CELL_W, 14, parent, 'Caption', mask)


def area(out, name, title, x, y, w, h, columns, pages):
    control(out, 'Pane', name, x + 2, y + 2, w - 4, h - 4, 'Panel')
    for i, c in enumerate(['Area', 'AreaEdge']):
        prop(out, name, 'colours', i, c)
    prop(out, name, 'Radius', 0, 6)
    label(out, name + '_T', title, 0, 0, w - 4, TITLE_H, name, 'Title', size=12, font='VeraBd')
    top = TITLE_H
    paged = len(pages) > 1
    if paged:
        control(out, 'LayerSelector', name + '_Pages', 4, top, w - 12, TABS_H, name)
        for i, c in enumerate(['TabBack', 'AreaEdge', 'TabText', 'TabHilite', 'ButtonTextOn']):
            prop(out, name + '_Pages', 'colours', i, c)
        top += TABS_H + 4
        body = name + '_Body'
        control(out, 'Pane', body, 0, top, w - 4, h - 4 - top, name)
        prop(out, body, 'colours', 0, 'none')
        for i, (page, _) in enumerate(pages):
            prop(out, body, 'layer', i, page)
        prop(out, name + '_Pages', 'clientpane', 0, body)
        parent, top = body, 0
    else:
        parent = name
    inner_w = w - 4
    left = (inner_w - columns * CELL_W) // 2
    for p, (_, controls) in enumerate(pages):
        rows = -(-len(controls) // columns)
        if rows * CELL_H > h - 4 - top - (TITLE_H if not paged else TITLE_H + TABS_H + 4):
            raise SystemExit(f"area {name}: {len(controls)} controls do not fit")
        mask = (1 << p) if paged else None
        for i, (kind, module, param, caption) in enumerate(controls):
            cx = left + (i % columns) * CELL_W
            cy = top + 6 + (i // columns) * CELL_H
            cell(out, kind, module, param, caption, cx, cy, parent, mask)


def theme_setup(theme):
    out = [GENERATED]
    for role, *colours in PALETTE:
        rgba = colours[THEMES.index(theme)]
        if role in GRADIENT_STOPS:
            parent, location = GRADIENT_STOPS[role]
            out.append(f"COL_ELEMENT name='{role}' parent='{parent}' rgba='{rgba}' location='{location}'")
        elif role in (p for p, _ in GRADIENT_STOPS.values()):
            out.append(f"COLOUR name='{role}' rgba='{rgba}' location='0'")
        else:
            out.append(f"COLOUR name='{role}' rgba='{rgba}'")
    graphics(out)
    control(out, 'Pane', 'Panel', 0, 0, WIDTH, HEIGHT, 'root')
    prop(out, 'Panel', 'colours', 0, 'Back')
    for a in AREAS:
        area(out, *a)
    return out


def main(argv):
    if len(argv) != 1:
        raise SystemExit(__doc__)
    files = {PRODUCT + 'default.txt': [f"INCLUDE filename='{theme_file('dark')}'"],
             PRODUCT + '.txt': [GENERATED] +
             [f"ALTERNATIVE filename='{theme_file(t)}' name='{t.capitalize()}'" for t in THEMES] +
             ["INCLUDE filename='default'"]}
    for theme in THEMES:
        files[theme_file(theme)] = theme_setup(theme)
    for name, lines in files.items():
        with open(os.path.join(argv[0], name), 'w', encoding='ascii') as f:
            f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main(sys.argv[1:])
