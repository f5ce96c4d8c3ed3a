#!/usr/bin/env python3
"""Writes the instrument's main setup (the editor's GUI description) from the area table below.

Each area is a framed panel with a title; its controls fill a grid of cells (knob or switch over
its name). An area with more controls than its grid holds gets pages: a pane with one layer per
page and a layer selector over it. Edit the tables, run this script, commit both.

  tools/panel/make-panel.py SCRIPTS_FOLDER

writes, into the data folder's Scripts folder, the main setup (Trommelux.txt: the two themes as
alternatives, then the default skin), the default-skin file (Trommeluxdefault.txt: the dark
theme), the panel (TrommeluxPanel.txt: graphics and controls, in the editor writer's own form)
and one palette per theme (TrommeluxDark.txt, TrommeluxLight.txt: the theme's colours, then the
panel). The themes differ only in their palettes.

In design mode a save writes the setup read last, the panel, and only what the design-mode load
made editable. The palettes' roles are declared first by the design tools' setup
(EditorSetup.txt), which loads without the editable flag, so that the palette lines only give
them values: a save writes no theme's colours into the panel, and the panel never into a
palette. A changed palette is a change of PALETTE below.
"""
import os
import sys

WIDTH, HEIGHT = 1200, 600
BAR_H = 24        # the preset bar across the top; the areas lie below it
TITLE_H = 22      # an area's title strip
TABS_H = 18       # the page selector of a paged area
CELL_W, CELL_H = 60, 80
KNOB = 40         # knob and switch size
BUTTON_W, BUTTON_H = 48, 20
STEPS_H = 68      # the step editor's height
KEYS_H = 60       # the strip under the areas: the learn switch and the on-screen keyboard

# Control kinds: K knob, S rotary switch (named values), B on/off button, G step editor (a
# whole row: the steps block, with its mapper's playing step and step count); the curve editors
# and live displays of curve_kinds() below: E envelope editor and Q sequencer steps (a whole row
# each), D scope (two cells).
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
# An envelope's pages: its curve with the times and levels, then its modulation.
ENV = lambda m: [
    ('Shape', [
        ('E', m, 'Env', 'Envelope'),
        ('K', m, 'Atk', 'Attack'), ('K', m, 'Dec', 'Decay'), ('K', m, 'Sus', 'Sustain'),
        ('K', m, 'Rel', 'Release'), ('K', m, 'FR', 'Fall/Rise'), ('K', m, 'Vel', 'Velocity'),
        ('S', m, 'Trig', 'Trigger'), ('B', m, 'Snappy', 'Snappy'),
    ]),
    ('Mod', [
        ('S', m, 'RMSrc', 'Rate Src'), ('K', m, 'RMod', 'Rate Mod'),
        ('S', m, 'LMSrc', 'Level Src'), ('K', m, 'LMod', 'Level Mod'),
    ]),
]

# The oscillator block's patch bus as cables: an output jack per source the block computes (named
# "Wire@" + the source's value name), an input jack per patch selector. A cable is the selector's
# value; the first input jack also keeps the stacked plugs and cable colours (the texts WSeq and
# Cmap of the block). The selectors the other pages show no choice for are on the utility page,
# so that every one is reachable by its menu as well.
PATCH_SOURCES = [
    'Current', 'Pink', 'White', 'Osc1 raw wave', 'Osc2 raw wave', 'Osc1', 'Osc2', 'Lowpass1',
    'Highpass1', 'Multiple1', 'Multiple2', 'Inverter1', 'Rectifier1', 'Lag1A', 'Lag1B', 'Seq4',
    'Seq8', 'Seq12', 'Seq16', 'ADSR1', 'ADSR2', 'ModWheel', 'PitchWheel', 'Velocity', 'Key1',
    'Pressure', 'Breath', 'Gate', 'XPress', 'BP1', 'LP6_1', 'LP12_1', 'LP18_1', 'LFO1 Tri',
    'Quantiser1', 'S&H1', 'LFO1 Sqr', 'LFO1 Rnd', 'Map1', 'Key2', 'Random', 'Alternate',
    'StackIndex',
]
PATCH_INPUTS = [  # (module, parameter, caption)
    *[(m, p, f'{m} {c}') for m in ('Osc1', 'Osc2')
      for p, c in (('PMSrc', 'PM'), ('FMSrc', 'FM'), ('VMSc', 'Vol'), ('PDSrc', 'PD'),
                   ('FSrc', 'Fractal'))],
    *[(m, p, f'{n} {c}') for m, n in (('Multi1', 'M1'), ('Multi2', 'M2'))
      for p, c in (('In1A', 'In 1'), ('In1B', 'In 2'), ('InRM', 'Ring'), ('In2A', 'In 3'),
                   ('In2B', 'In 4'))],
    ('Filt1', 'FMSrc', 'Filter In'), ('Filt1', 'FBSrc', 'Filter In B'),
    ('Filt1', 'FMSrc1', 'Filter Mod 1'), ('Filt1', 'FMSrc2', 'Filter Mod 2'),
    ('Filt1', 'ResSrc', 'Filter Res'), ('Lag1', 'Input', 'Lag In'), ('Lag1', 'Input2', 'Lag In 2'),
    ('PhsIV', 'OutSrc1', 'Out 1'), ('PhsIV', 'Out1B', 'Out 1B'), ('PhsIV', 'OutSrc2', 'Out 2'),
    ('PhsIV', 'Out2B', 'Out 2B'), ('PhsIV', 'CVSrc1', 'CV 1'), ('PhsIV', 'CVSrc2', 'CV 2'),
    ('PhsIV', 'Qtz1S', 'Quantiser'), ('PhsIV', 'InvSrc1', 'Inverter 1'),
    ('PhsIV', 'InvSrc2', 'Inverter 2'), ('PhsIV', 'RecSrc1', 'Rectifier 1'),
    ('PhsIV', 'RecSrc2', 'Rectifier 2'), ('PhsIV', 'SHSrc1', 'S&H In'),
    ('PhsIV', 'SHTrg1', 'S&H Trigger'), ('Seq1', 'SnMS', 'Seq Morph'),
]
UTILITY = [
    ('S', 'PhsIV', 'InvSrc1', 'Inv 1'), ('S', 'PhsIV', 'InvSrc2', 'Inv 2'),
    ('S', 'PhsIV', 'RecSrc1', 'Rect 1'), ('S', 'PhsIV', 'RecSrc2', 'Rect 2'),
    ('S', 'PhsIV', 'SHSrc1', 'S&H In'), ('S', 'PhsIV', 'SHTrg1', 'S&H Trig'),
]
PATCH_BAY = 'patch bay'  # a page of jacks instead of cells
PATCH_COLUMNS = 5
JACK = 12
JACK_ROW = 13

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
        ('Utility', UTILITY),
        ('Patch', PATCH_BAY),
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
        ('S', 'MMap1', 'Num', 'Number'), ('G', 'MMap1', 'Stps', 'Steps'),
    ])]),
    ('Voice', 'VOICE', 840, 0, 240, 300, 4, [('', [
        ('S', 'VCC', 'Voices', 'Voices'), ('S', 'VCC', 'Mode', 'Mode'),
        ('S', 'VCC', 'Trsp', 'Transpose'), ('K', 'VCC', 'FTun', 'Fine'),
        ('S', 'VCC', 'PortaM', 'Glide Mode'), ('K', 'VCC', 'Porta', 'Glide'),
        ('K', 'VCC', 'Porta2', 'Glide 2'), ('K', 'VCC', 'PRange', 'Range'),
        ('S', 'VCC', 'PB', 'Bend Up'), ('S', 'VCC', 'PBD', 'Bend Down'),
        ('D', 'Scope1', 'Plot', 'Scope'),
    ])]),
    ('Master', 'MASTER', 1080, 0, 120, 300, 2, [('', [
        ('K', 'VCA1', 'Vol', 'Voice 1'), ('K', 'VCA1', 'PanDpt', 'Pan 1'),
        ('K', 'VCA2', 'Vol', 'Voice 2'), ('K', 'VCA2', 'PanDpt', 'Pan 2'),
        ('K', 'main', 'CcOp', 'Output'),
    ])]),
    ('Env1', 'ENVELOPE 1', 0, 300, 240, 300, 4, ENV('ENV1')),
    ('Env2', 'ENVELOPE 2', 240, 300, 240, 300, 4, ENV('ENV2')),
    ('LFO', 'LFO', 480, 300, 240, 300, 4, [('', [
        ('K', 'LFO1', 'Rate', 'Rate'), ('S', 'LFO1', 'Sync', 'Sync'),
        ('K', 'LFO1', 'Sym', 'Symmetry'), ('K', 'LFO1', 'Phse', 'Phase'),
        ('S', 'LFO1', 'Trig', 'Restart'), ('K', 'LFO1', 'Dly', 'Delay'),
        ('S', 'LFO1', 'DMS1', 'Depth Src'), ('K', 'LFO1', 'DMD1', 'Depth'),
        ('S', 'LFO1', 'FMS1', 'Freq Src'), ('K', 'LFO1', 'FMD1', 'Freq Mod'),
    ])]),
    ('Seq', 'SEQUENCER', 720, 300, 240, 300, 4, [
        ('Steps', [
            ('Q', 'Seq1', 'Steps', 'Steps'),
            ('S', 'Seq1', 'Time', 'Time'), ('K', 'Seq1', 'Div', 'Divide'),
            ('S', 'Seq1', 'gate', 'Gate'), ('K', 'Seq1', 'SnMo', 'Morph'),
            ('S', 'Seq1', 'SnMS', 'Morph Src'), ('K', 'Seq1', 'SnMD', 'Morph Mod'),
        ]),
        ('Outputs', [
            ('S', 'Seq1', 'Mul1', 'Mul 1'), ('S', 'Seq1', 'Mul2', 'Mul 2'),
            ('S', 'Seq1', 'Mul3', 'Mul 3'), ('S', 'Seq1', 'Mul4', 'Mul 4'),
        ]),
    ]),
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
    ('Readout', '8fb8d8ff', '2a5f8aff'), ('Band', '30343cff', 'eceef2ff'),
    ('Rule', '5a5442ff', 'd8c8a4ff'),
    ('LearnVeil', '0a0c10a0', 'f4f5f7a0'), ('KeyWhite', 'e4e6eaff', 'ffffffff'),
    ('KeyEdge', '16181cff', '5a606cff'), ('KeyBlack', '0e0f12ff', '1c1f24ff'),
    ('KeyDown', 'e8c36aff', 'c98a12ff'),
]
THEMES = ('dark', 'light')
# Gradient stops: the role is an element of the named colour at the location (an area's
# background darkens slightly from top to bottom).
GRADIENT_STOPS = {'AreaLow': ('Area', 1)}
PRODUCT = 'Trommelux'
GENERATED = '// Generated by tools/panel/make-panel.py: edit the tables there, not this file.'
# The panel's first line; the writer's form follows it, so a design-mode save (which writes no
# comment) leaves the file without it: no longer the generator's.
GENERATED_PANEL = ('// Generated by tools/panel/make-panel.py: edit the tables there, not this file '
                   '(a design-mode save drops this line).\n')
# The roles' value in the design tools' declarations, shown only where a palette lacks a role.
ROLE_STAND_IN = 0xff00ffff


PANEL_FILE = PRODUCT + 'Panel.txt'
DEFAULT_SKIN_FILE = PRODUCT + 'default.txt'


def theme_file(theme):
    return PRODUCT + theme.capitalize() + '.txt'


BANNER = ('\n\n/********************************************************'
          '\n*                                                       *'
          '{}'
          '\n*                                                       *'
          '\n********************************************************/')
TITLES = {'colours': '\n*\t\t\t\t\t   Colours                           *',
          'graphics': '\n*\t\t\t\t\t Graphics                            *',
          'controls': '\n*\t\t\t\t\t Controls                            *',
          'properties': '\n*\t\t\t\t\tProperties                           *'}
# The editor's own colours: every editor has them, and its writer saves them with the setup.
BUILT_IN_COLOURS = [('WireC1', 0xff8800ff), ('WireC2', 0x8080ffff), ('WireC3', 0xff0000ff),
                    ('WireC4', 0xffff00ff), ('WireC5', 0x60ff60ff), ('WireC6', 0xafafafff),
                    ('CC unset', 0x00ff003f), ('CC set', 0x00ff005f), ('CC select', 0x00ff00ff)]
# What each control type writes besides its own settings, in the writer's order: its property
# lines (own settings replace the defaults of the same name and id), lines after its binding, and
# its link lines in the properties section.
SLOTS = {  # name: number of slots, filled with the default where not set
    'Pane': [('colours', ['none'] * 4), ('graphics', ['none'])],
    'Label': [('colours', ['none', 'none']), ('graphics', ['none'])],
    'LayerSelector': [('colours', ['none'] * 5), ('graphics', ['none'] * 2)],
    'Knob': [('graphics', ['none'] * 3)],
    'Rotary Switch': [('graphics', ['none'] * 3)],
    'Button On-Off': [('colours', ['none'] * 5), ('graphics', ['none'] * 4)],
    'ValueDisplay': [('colours', ['none'] * 3), ('graphics', ['none'] * 2)],
    'Display': [('colours', ['none'] * 4), ('graphics', ['none'] * 2)],
    'GSwitch': [('colours', ['none'] * 2), ('graphics', ['none'])],
    'GenericStep': [('colours', ['none'] * 8), ('graphics', ['none'])],
    'SequencerSteps': [('colours', ['none'] * 8), ('graphics', ['none'])],
    'ADSREnvelope': [('colours', ['none'] * 6)],
    'DataGraph': [('colours', ['none'] * 8), ('graphics', ['none'] * 2)],
    'PresetBar': [('colours', ['none'] * 5)],
    'PresetManager': [('colours', ['none'] * 6), ('graphics', ['none'])],
    'PresetSelector': [('colours', ['none'] * 14), ('graphics', ['none'] * 10)],
    'Wire Out': [('colours', ['none'] * 3), ('graphics', ['none'])],
    'Wire In': [('colours', ['none'] * 4), ('graphics', ['none'])],
    'Keyboard': [('colours', ['none'] * 3), ('graphics', ['none'] * 16)],
    'ModAssigner': [('colours', ['none', 'black', 'none', 'none', 'none']),
                    ('graphics', ['none'] * 3)],
    'MidiLearnPane': [('colours', ['none'] * 4), ('graphics', ['none'])],
}
AFTER_BINDING = {
    'Rotary Switch': [('constSteps', 0, '1'), ('stepSize', 0, '40'), ('angleValue1', 0, '0.00'),
                      ('angleValueN', 0, '100.00')],
}
LINKS = {  # name: default value; None: written only when set
    'Pane': [('BlendMode', 'normal'), ('Radius', '12.00'), ('isAboveOverlays', 'NO')],
    'Label': [('FontSize', None), ('FontAlignment', None)],
    'LayerSelector': [('clientpane', None)],
    'Knob': [('pointerNeedsRotation', 'NO'), ('backgroundNeedsValue', 'NO')],
    'ValueDisplay': [('FontSize', None), ('Decimal Places', None), ('Text Format', None)],
    'Display': [('FontSize', None), ('Drag Mode', None)],
    'PresetBar': [('BrowserPane', None)],
    'Button On-Off': [('clientpane', None, 1)],
    'ModAssigner': [('Display Text', ''), ('ModSource', None)],
    'MidiLearnPane': [('BlendMode', 'normal'), ('Radius', '12.00'), ('isAboveOverlays', 'NO'),
                      ('clickThroughAlpha', '0.50')],
    'DataGraph': [('Poly Yoff', '1.20')],
    # (name, default, id): a link line with another id than 0
    'PresetSelector': [('Columns', '1'), ('labeltext', None), ('mLabelTextAlignment', '0'),
                       ('mLabelTextVAlignment', '1'), ('mLabelTextSize', '11.00'),
                       ('mLabelTextVOffset', '-2.00'), ('Columns', '1', 1),
                       ('ScrollType', 'vertical', 1)],
}
# Controls that bind themselves when made (the writer saves those bindings too).
OWN_BINDINGS = {'GSwitch': [('File', 'PCore', 'GFile'), ('Scale', 'PCore', 'GScale')]}
BINDING_SUFFIX = {'Knob': " valuestring='generic'", 'ValueDisplay': " valuestring='generic'",
                  'ADSREnvelope': " valuestring='generic'", 'SequencerSteps': " valuestring='generic'"}
# Knobs without a unit whose whole range spans a few units show their value with two decimals,
# the others as whole numbers.
FINE_VALUES = {'Attack', 'Release', 'FDpt', 'FMD1', 'FVal', 'SnMo'}


class Control:
    def __init__(self, ctype, name, bounds, parent, mask):
        self.type, self.name, self.bounds, self.parent = ctype, name, bounds, parent
        self.mask = 0xffffffff if parent == 'root' else (mask if mask is not None else 1)
        self.props = {}   # (name, id): value
        self.extra = []   # (name, id, value) not in the type's slots, in order
        self.binding = None
        self.valuestring = None  # the binding's formatter; None: the type's default
        self.more_bindings = []  # further (port, module, parameter), in port order
        self.links = {}


# An area's background is a stack of layers (top first): a frame, a rule under the title, the
# title band and the body, a gradient from the area's colour down to its lower shade. One stack
# per area size; the shapes are shared. (layer name, shape, opacity, bounds for a w x h area)
AREA_LAYERS = [
    ('Frame', 'AreaFrame', 100, lambda w, h: (0, 0, w, h)),
    ('Rule', 'AreaRule', 100, lambda w, h: (10, TITLE_H - 1, w - 20, 1)),
    ('Band', 'AreaBand', 100, lambda w, h: (0, 0, w, h)),
    ('Body', 'AreaBody', 100, lambda w, h: (0, 0, w, h)),
]
# (name, type, colour slots, parameters): the rectangles' border is x 25 pixels, the radius
# x 100 pixels; the band's caption is its height in pixels.
AREA_SHAPES = [
    ('AreaBody', 'rounded rect', ['Area'], [('border', 0), ('radius', 0.06)]),
    ('AreaBand', 'captioned rect', ['none', 'Band'], [('border', 0), ('radius', 0.06),
                                                      ('caption', TITLE_H)]),
    ('AreaRule', 'rounded rect', ['Rule'], [('border', 0), ('radius', 0)]),
    ('AreaFrame', 'rounded rect', ['none', 'AreaEdge'], [('border', 0.04), ('radius', 0.06)]),
]


# The on-screen keyboard: its bounds in the panel's strip, and the shapes its pictures are made
# of (name, colour).
KEYS_BOUNDS = (96, BAR_H + HEIGHT + 2, WIDTH - 100, KEYS_H - 6)
KEY_SHAPES = [('KeyWhiteFace', 'KeyWhite'), ('KeyBlackFace', 'KeyBlack'),
              ('KeyDownFace', 'KeyDown')]
KEY_COUNT = 61
KEY_PICTURE_NAMES = ['KeyDownC', 'KeyDownCs', 'KeyDownD', 'KeyDownDs', 'KeyDownE', 'KeyDownF',
                     'KeyDownFs', 'KeyDownG', 'KeyDownGs', 'KeyDownA', 'KeyDownAs', 'KeyDownB']


def key_pictures():
    """The keyboard's pictures as the "Keyboard" control lays its keys out over its bounds: 36
    white keys across the width, a black key of 7.857 % of an octave (its zone 2 pixels wider)
    at the control's fractions of the octave, 65 % of the height. The background is the white
    keys with the black ones over them; a pressed key is drawn at its own size from its key's
    left edge (a black one from a pixel before it), so a white key's picture leaves out where
    its black neighbours lie. (name, (width, height), [(shape, (x, y, w, h)), ...] top first)"""
    _, _, width, height = KEYS_BOUNDS
    whites = KEY_COUNT // 12 * 7 + 1
    white = width / whites
    octave = 7 * white
    black_zone = octave * 0.0785714 + 2
    black_width = black_zone - 2
    black_height = int(height * 0.65)
    black_left = {1: octave * 0.09285714, 3: octave * 0.25, 6: octave * 0.5142857,
                  8: octave * 0.67142856, 10: octave * 0.8214286}
    white_index = {0: 0, 2: 1, 4: 2, 5: 3, 7: 4, 9: 5, 11: 6}
    blacks = [('KeyBlackFace', (o * octave + x, 0, black_width, black_height))
              for o in range(KEY_COUNT // 12) for x in black_left.values()]
    pictures = [('KeysBack', (width, height),
                 blacks + [('KeyWhiteFace', (0, 0, width, height))])]
    # A pressed key stays inside its own edges: a pixel off the lines between the keys and
    # above the bottom line.
    inner_bottom = height - 2
    for pitch in range(12):
        name = KEY_PICTURE_NAMES[pitch]
        if pitch in black_left:
            pictures.append((name, (black_zone, black_height + 1),
                             [('KeyDownFace', (2, 1, black_width - 2, black_height - 1))]))
            continue
        left = white_index[pitch] * white
        top_left = black_left[pitch - 1] + black_width - left if pitch - 1 in black_left else 1
        top_right = black_left[pitch + 1] - left if pitch + 1 in black_left else white - 1
        pictures.append((name, (white, height), [
            ('KeyDownFace', (top_left + 1, 1, top_right - top_left - 2, black_height)),
            ('KeyDownFace', (2, black_height, white - 3, inner_bottom - black_height - 1))]))
    pictures.append(('KeyDownTop', (white, height),
                     [('KeyDownFace', (2, 1, white - 3, inner_bottom - 2))]))
    return pictures


def area_stack(w, h):
    return f'AreaBack{w}'


def area_sizes():
    """The pane sizes of the areas, in the order they first appear."""
    sizes = []
    for _, _, _, _, w, h, _, _ in AREAS:
        if (w - 4, h - 4) not in sizes:
            sizes.append((w - 4, h - 4))
    return sizes


def graphics(out):
    """The knob is three rings: a track, the value arc over it, and a cap with a pointer line.
    The areas' backgrounds are layered stacks of rectangles, and so are the keyboard's keys."""
    def head(name, path, kind, size=(256, 256)):
        out.append(f"\n\nGRAPHIC name='{name}' path='{path}' type='{kind}'")
        for key, value in (('width', f'{size[0]:.2f}'), ('height', f'{size[1]:.2f}'),
                           ('scalable', 'yes'),
                           ('Exposure', '0.00'), ('Offset', '0.00'), ('Gamma', '0.00'),
                           ('Hue', '0.00')):
            out.append(f"\nGR_PROPERTY graphic='{name}' name='{key}' id='0' value='{value}'")

    def colour_lines(name, colours):
        for i, c in enumerate(colours):
            if c != 'none':
                out.append(f"\nGR_PROPERTY graphic='{name}' name='colour' id='{i}' value='{c}'")

    def circ(name, colours, angles, radii):
        head(name, 0, 'circ')
        colour_lines(name, colours)
        for i, a in enumerate(angles):
            out.append(f"\nGR_PROPERTY graphic='{name}' name='angles' id='{i}' value='{a:.2f}'")
        for i, r in enumerate(radii):
            out.append(f"\nGR_PROPERTY graphic='{name}' name='radius' id='{i}' value='{r:.2f}'")
    circ('KnobTrack', ['Track', 'Track', 'Track'], [-150, 300, -150, 300], [0.40, 0.48, 0.40, 0.48])
    circ('KnobArc', ['Value', 'Value', 'Value'], [-150, 0, -150, 300], [0.40, 0.48, 0.40, 0.48])
    circ('SwitchArc', ['SwitchValue'] * 3, [-150, 0, -150, 300], [0.40, 0.48, 0.40, 0.48])
    circ('KnobCap', ['Cap', 'Cap', 'Cap', 'Pointer'], [-150, 360, 150, 360], [0.08, 0.34, 0.08, 0.34])
    # The look switch's face: an open ring in the titles' colour.
    circ('LookIcon', ['Title', 'Title', 'Title'], [-150, 300, -150, 300], [0.22, 0.38, 0.22, 0.38])
    for name, kind, colours, params in AREA_SHAPES:
        head(name, 0, kind)
        colour_lines(name, colours)
        for key, value in params:
            out.append(f"\nGR_PROPERTY graphic='{name}' name='{key}' id='0' value='{value:.2f}'")
    browser_graphics(out, head, colour_lines)
    for name, colour in KEY_SHAPES:
        head(name, 0, 'rounded rect')
        colour_lines(name, [colour])
        for key in ('border', 'radius'):
            out.append(f"\nGR_PROPERTY graphic='{name}' name='{key}' id='0' value='0.00'")
    sizes = area_sizes()
    for w, h in sizes:
        head(area_stack(w, h), 8, 'stack')
    pictures = key_pictures()
    for name, size, _ in pictures:
        head(name, 8, 'stack', size)
    # The layers follow every graphic (they name other graphics): a root folder, then its images.
    for w, h in sizes:
        stack = area_stack(w, h)
        line = lambda n, i, v: out.append(
            f"\nGR_PROPERTY graphic='{stack}' name='{n}' id='{i}' value='{v}'")
        line('Folder', 1, 'Area')
        line('Bounds', 1, f'0.00 0.00 {w:.2f} {h:.2f}')
        line('Name', 1, 'Area')
        for i, (layer, shape, opacity, bounds) in enumerate(AREA_LAYERS, start=2):
            line('Image', i, shape)
            line('Parent', i, 'Area')
            line('Bounds', i, ' '.join(f'{v:.2f}' for v in bounds(w, h)))
            if opacity != 100:
                line('Opacity', i, f'{opacity:.2f}')
            line('Name', i, layer)
            for key in ('Exposure', 'Offset', 'Gamma', 'Hue'):
                line(key, i, '0.00')
    for stack, size, layers in pictures:
        line = lambda n, i, v: out.append(
            f"\nGR_PROPERTY graphic='{stack}' name='{n}' id='{i}' value='{v}'")
        line('Folder', 1, 'Keys')
        line('Bounds', 1, f'0.00 0.00 {size[0]:.2f} {size[1]:.2f}')
        line('Name', 1, 'Keys')
        for i, (shape, bounds) in enumerate(layers, start=2):
            line('Image', i, shape)
            line('Parent', i, 'Keys')
            line('Bounds', i, ' '.join(f'{v:.2f}' for v in bounds))
            line('Name', i, f'Key{i - 1}')
            for key in ('Exposure', 'Offset', 'Gamma', 'Hue'):
                line(key, i, '0.00')


class Setup:
    def __init__(self):
        self.controls = []
        self.by_name = {}

    def control(self, ctype, name, x, y, w, h, parent, mask=None):
        c = Control(ctype, name, (x, y, w, h), parent, mask)
        self.controls.append(c)
        self.by_name[name] = c
        return c

    def prop(self, ctl, name, ident, value):
        c = self.by_name[ctl]
        if any(slot == name for slot, _ in SLOTS.get(c.type, [])):
            c.props[(name, ident)] = str(value)
        elif any(link == name for link, *_ in LINKS.get(c.type, [])):
            c.links[name] = str(value)
        else:
            c.extra.append((name, ident, str(value)))

    def tree_order(self):
        """Depth first, children in the order they were added: the order the writer walks."""
        children = {}
        for c in self.controls:
            children.setdefault(c.parent, []).append(c)
        ordered = []
        def walk(parent):
            for c in children.get(parent, []):
                ordered.append(c)
                walk(c.name)
        walk('root')
        return ordered

    def write(self, out):
        """The controls and properties sections, as the editor's writer saves them."""
        self.controls = self.tree_order()
        out.append(BANNER.format(TITLES['controls']))
        for c in self.controls:
            x, y, w, h = c.bounds
            out.append(f"\n\nCONTROL type='{c.type}' name='{c.name}' "
                       f"bounds='{x:.2f} {y:.2f} {w:.2f} {h:.2f}' parent='{c.parent}' "
                       f"layerMask='{c.mask:x}'")
            line = lambda n, i, v: out.append(
                f"\nPROPERTY control='{c.name}' name='{n}' id='{i}' value='{v}'")
            for slot, defaults in SLOTS[c.type]:
                for i, default in enumerate(defaults):
                    line(slot, i, c.props.get((slot, i), default))
            for n, i, v in c.extra:
                line(n, i, v)
            for port, module, param, *own in ([c.binding] if c.binding else []) + \
                    c.more_bindings + OWN_BINDINGS.get(c.type, []):
                # A binding's own suffix (a fourth field) comes first: a meter port has none.
                suffix = (own[0] if own else f" valuestring='{c.valuestring}'" if c.valuestring
                          else BINDING_SUFFIX.get(c.type, ''))
                out.append(f"\nPARAMETER control='{c.name}' port='{port}' module='{module}' "
                           f"parameter='{param}'{suffix}")
            if c.binding:
                for n, i, v in AFTER_BINDING.get(c.type, []):
                    line(n, i, v)
        out.append(BANNER.format(TITLES['properties']))
        for c in self.controls:
            for n, default, *ident in LINKS.get(c.type, []):
                v = c.links.get(n, default)
                if v is not None:
                    out.append(f"\nPROPERTY control='{c.name}' name='{n}' "
                               f"id='{ident[0] if ident else 0}' value='{v}'")
        out.append(f"\n\nV_PROPERTY name='ObjectInstance' id='0' value='{len(self.controls)}'")


def label(s, name, text, x, y, w, h, parent, colour, mask=None, size=None, font=None):
    s.control('Label', name, x, y, w, h, parent, mask)
    s.prop(name, 'colours', 0, 'none')
    s.prop(name, 'colours', 1, colour)
    if font:
        s.prop(name, 'font', 0, font)
    s.prop(name, 'labeltext', 0, text)
    if size:
        s.prop(name, 'FontSize', 0, f'{size:.2f}')


def cell(s, kind, module, param, caption, x, y, parent, mask):
    """A control over its caption: a knob shows its value with its unit below the caption, a
    choice (a switch's named values) is a value display that opens the menu of its names."""
    name = f"{module}_{param}".replace('#', '')
    if kind == 'B':
        bx = x + (CELL_W - BUTTON_W) // 2
        c = s.control('Button On-Off', name, bx, y + 12, BUTTON_W, BUTTON_H, parent, mask)
        for i, col in enumerate(['ButtonOff', 'AreaEdge', 'ButtonText', 'ButtonOn', 'ButtonTextOn']):
            s.prop(name, 'colours', i, col)
        # The button shows its value's name; its caption goes below as for a knob.
        c.binding = ('Button Value', module, param)
    elif kind == 'S':
        choice_display(s, name, module, param, x, y, parent, mask)
    else:
        kx = x + (CELL_W - KNOB) // 2
        c = s.control('Knob', name, kx, y + 2, KNOB, KNOB, parent, mask)
        s.prop(name, 'graphics', 0, 'KnobTrack')
        s.prop(name, 'graphics', 1, 'KnobArc')
        s.prop(name, 'graphics', 2, 'KnobCap')
        c.binding = ('Knob Value', module, param)
        unit_readout(s, name + '_V', module, param, x, y + 58, parent, mask)
    label(s, name + '_L', caption, x, y + 44, CELL_W, 14, parent, 'Caption', mask)


# The formatter of each knob's readout: the parameter's unit (see the value-to-string kinds of
# the editor); "tune", "finetune", "fmdepth", "lforate" and "glide" show the unit that the
# module's mode parameter chooses. Knobs not listed read as plain numbers.
UNITS = {
    'Tune': 'tune', 'Fine': 'finetune', 'Phase': 'percent', 'Vol': 'percent',
    'PDVal': 'percent', 'PMDpt': 'percent', 'VMDpt': 'percent', 'PDDpt': 'percent',
    'Gain12': 'percent', 'Gain34': 'percent',
    'VtoD': 'cents',  # a depth of 100 bends by a semitone at the LFO's peak
    'Cutoff': 'pitchhz', 'Res': 'percent', 'KeyFol': 'percent', 'ResDpt': 'percent',
    'FMDpt1': 'semitones', 'FMDpt2': 'semitones',
    'Atk': 'envtime', 'Dec': 'envtime', 'Rel': 'envtime', 'Sus': 'percent', 'FR': 'percent',
    'Vel': 'percent', 'RMod': 'percent', 'LMod': 'percent',
    'Sym': 'percent', 'Phse': 'percent', 'Dly': 'percent', 'DMD1': 'percent',
    'FTun': 'cents', 'Porta': 'glide', 'Porta2': 'percent', 'PRange': 'percent',
    'PanDpt': 'percent', 'CcOp': 'percent',
    'FeedB': 'percent', 'Dry': 'percent', 'Wow': 'percent', 'SVol': 'percent',
    'CVol': 'percent', 'HP': 'percent', 'LP': 'percent',
    'LDel': 'sixteenths', 'CDel': 'sixteenths', 'RDel': 'sixteenths',
    'Rate': 'lforate',
}
# Per module where one short name means another thing: the filter's FMDpt is its input gain, the
# oscillators' their frequency modulation's depth.
MODULE_UNITS = {('Filt1', 'FMDpt'): 'dbval', ('Osc1', 'FMDpt'): 'fmdepth',
                ('Osc2', 'FMDpt'): 'fmdepth'}


def unit_readout(s, name, module, param, x, y, parent, mask):
    """A knob's readout: its value through the parameter's formatter, with its unit; a double
    click types a value into it."""
    v = s.control('ValueDisplay', name, x + 2, y, CELL_W - 4, 12, parent, mask)
    v.binding = ('meter / parameter', module, param)
    kind = MODULE_UNITS.get((module, param), UNITS.get(param))
    if kind:
        v.valuestring = kind
        s.prop(name, 'Text Format', 0, 'Parameter')
    elif param in FINE_VALUES:
        s.prop(name, 'Decimal Places', 0, 2)
    s.prop(name, 'colours', 2, 'Readout')
    s.prop(name, 'FontSize', 0, '10.00')


CHOICE_H = 18  # a choice's box, in the knob's place


def choice_display(s, name, module, param, x, y, parent, mask):
    """A choice parameter as a value display: its value's name in a box; a click opens the menu
    of its names (source selectors get the source menu)."""
    d = s.control('Display', name, x + 2, y + 2 + (KNOB - CHOICE_H) // 2, CELL_W - 4, CHOICE_H,
                  parent, mask)
    d.binding = ('integer', module, param)
    # No dimmed text for the first value: a choice's first name ("1/16", "Gate") is as much a
    # choice as the others.
    for i, col in enumerate(['AreaLow', 'AreaEdge', 'Readout', 'none']):
        s.prop(name, 'colours', i, col)
    s.prop(name, 'FontSize', 0, '10.00')
    s.prop(name, 'Drag Mode', 0, 'force menu')


def step_editor(s, module, param, caption, x, y, w, parent, mask):
    """The mapper's step editor across a row, over its caption."""
    name = f"{module}_{param}"
    c = s.control('GenericStep', name, x + 6, y + 2, w - 12, STEPS_H, parent, mask)
    roles = ['Band', 'AreaEdge', 'Pointer', 'SwitchValue', 'Caption', 'Title', 'Value', 'none']
    for i, col in enumerate(roles):
        s.prop(name, 'colours', i, col)
    c.binding = ('Steps', module, param)
    c.more_bindings = [('Meter', module, 'Run'), ('NumSteps', module, 'Num')]
    label(s, name + '_L', caption, x, y + STEPS_H + 4, w, 14, parent, 'Caption', mask)


# --- the curve editors and live displays -------------------------------------------------------

def envelope_editor(s, module, param, caption, x, y, w, parent, mask):
    """An envelope's curve across a row, over its caption: its handles drag the times and the
    sustain level."""
    name = f"{module}_{param}"
    c = s.control('ADSREnvelope', name, x + 6, y + 2, w - 12, STEPS_H, parent, mask)
    for i, col in enumerate(['AreaLow', 'AreaEdge', 'Value', 'Band', 'Pointer', 'Title']):
        s.prop(name, 'colours', i, col)
    c.binding = ('Attack', module, 'Atk')
    c.more_bindings = [('Decay', module, 'Dec'), ('Sustain', module, 'Sus'),
                       ('Release', module, 'Rel'), ('FallRise', module, 'FR')]
    label(s, name + '_L', caption, x, y + STEPS_H + 4, w, 14, parent, 'Caption', mask)


def sequencer_steps(s, module, param, caption, x, y, w, parent, mask):
    """The sequencer's steps across a row, over its caption: the snapshot the morph stands in,
    its playing step lit."""
    name = f"{module}_{param}"
    c = s.control('SequencerSteps', name, x + 6, y + 2, w - 12, STEPS_H, parent, mask)
    roles = ['Band', 'AreaEdge', 'Pointer', 'SwitchValue', 'Caption', 'Title', 'Value', 'none']
    for i, col in enumerate(roles):
        s.prop(name, 'colours', i, col)
    c.binding = ('Morph', module, 'SnMo')
    c.more_bindings = ([(f'V{r}_{t}', module, f'V{r}_{t}') for r in range(1, 9)
                        for t in range(1, 17)] +
                       [(f'Light{t}', module, f'SRL{t}', '') for t in range(1, 17)])
    label(s, name + '_L', caption, x, y + STEPS_H + 4, w, 14, parent, 'Caption', mask)


def scope_display(s, module, param, caption, x, y, w, parent, mask):
    """The oscilloscope's trace over its caption, redrawn when the scope has a new sweep."""
    name = f"{module}_{param}"
    c = s.control('DataGraph', name, x + 4, y + 2, w - 8, CELL_H - 22, parent, mask)
    for i, col in enumerate(['AreaLow', 'AreaEdge', 'Value', 'none', 'none', 'Track', 'none',
                             'none']):
        s.prop(name, 'colours', i, col)
    c.binding = ('Oscilloscope', module, param)
    c.more_bindings = [('DoUpdate', module, 'upd')]
    label(s, name + '_L', caption, x, y + CELL_H - 18, w, 14, parent, 'Caption', mask)


CURVE_KINDS = {'E': envelope_editor, 'Q': sequencer_steps, 'D': scope_display}
ROW_KINDS = {'G', 'E', 'Q'}
CELL_SPANS = {'D': 2}


def area(s, name, title, x, y, w, h, columns, pages):
    s.control('Pane', name, x + 2, y + 2, w - 4, h - 4, 'Panel')
    for i, c in enumerate(['Area', 'AreaEdge']):
        s.prop(name, 'colours', i, c)
    s.prop(name, 'graphics', 0, area_stack(w - 4, h - 4))
    s.prop(name, 'layer', 0, 'Layer 1')
    s.prop(name, 'Radius', 0, '6.00')
    label(s, name + '_T', title, 0, 0, w - 4, TITLE_H, name, 'Title', size=12, font='VeraBd')
    top = TITLE_H
    paged = len(pages) > 1
    if paged:
        s.control('LayerSelector', name + '_Pages', 4, top, w - 12, TABS_H, name)
        for i, c in enumerate(['TabBack', 'AreaEdge', 'TabText', 'TabHilite', 'ButtonTextOn']):
            s.prop(name + '_Pages', 'colours', i, c)
        top += TABS_H + 4
        body = name + '_Body'
        s.control('Pane', body, 0, top, w - 4, h - 4 - top, name)
        s.prop(body, 'colours', 0, 'none')
        for i, (page, _) in enumerate(pages):
            s.prop(body, 'layer', i, page)
        s.prop(name + '_Pages', 'clientpane', 0, body)
        parent, top = body, 0
    else:
        parent = name
    inner_w = w - 4
    left = (inner_w - columns * CELL_W) // 2
    for p, (_, controls) in enumerate(pages):
        if controls == PATCH_BAY:
            patch_bay(s, parent, (1 << p) if paged else None, inner_w, top)
            continue
        # A step or curve editor starts a row of its own and fills it; a wider display takes
        # its cells in one row.
        slots, slot = [], 0
        for kind, *_ in controls:
            span = columns if kind in ROW_KINDS else CELL_SPANS.get(kind, 1)
            if kind in ROW_KINDS or slot % columns + span > columns:
                slot = -(-slot // columns) * columns
            slots.append(slot)
            slot += span
        rows = -(-slot // columns)
        if rows * CELL_H > h - 4 - top - (TITLE_H if not paged else TITLE_H + TABS_H + 4):
            raise SystemExit(f"area {name}: {len(controls)} controls do not fit")
        mask = (1 << p) if paged else None
        for (kind, module, param, caption), at in zip(controls, slots):
            cx = left + (at % columns) * CELL_W
            cy = top + 6 + (at // columns) * CELL_H
            if kind == 'G':
                step_editor(s, module, param, caption, cx, cy, columns * CELL_W, parent, mask)
            elif kind in CURVE_KINDS:
                span = columns if kind in ROW_KINDS else CELL_SPANS[kind]
                CURVE_KINDS[kind](s, module, param, caption, cx, cy, span * CELL_W, parent, mask)
            else:
                cell(s, kind, module, param, caption, cx, cy, parent, mask)


def jack_label(s, name, text, x, y, cell_w, parent, mask):
    """A jack's name beside it, flush left."""
    label(s, name, text, x + JACK + 3, y, cell_w - JACK - 4, JACK, parent, 'Caption', mask)
    s.prop(name, 'FontAlignment', 0, 'left')


def patch_bay(s, parent, mask, w, top):
    """The patch bus's jacks in two grids over their names: the sources above, the selectors
    below, so that the cables hang between them."""
    cell_w = (w - 8) // PATCH_COLUMNS

    def grid(items, y0):
        for i, item in enumerate(items):
            x = 4 + (i % PATCH_COLUMNS) * cell_w
            y = y0 + (i // PATCH_COLUMNS) * JACK_ROW
            yield item, x, y
        return

    y = top + 4
    for source, x, jy in grid(PATCH_SOURCES, y):
        name = 'Wire@' + source
        s.control('Wire Out', name, x, jy, JACK, JACK, parent, mask)
        for i, role in enumerate(['Track', 'AreaEdge']):
            s.prop(name, 'colours', i, role)
        jack_label(s, 'Src_' + source.replace(' ', '_').replace('&', ''), source, x, jy,
                   cell_w, parent, mask)
    y += -(-len(PATCH_SOURCES) // PATCH_COLUMNS) * JACK_ROW + 8
    for n, ((module, param, caption), x, jy) in enumerate(grid(PATCH_INPUTS, y)):
        name = f'Jack_{module}_{param}'
        c = s.control('Wire In', name, x, jy, JACK, JACK, parent, mask)
        for i, role in enumerate(['Cap', 'Value']):
            s.prop(name, 'colours', i, role)
        c.binding = ('Wire Param', module, param)
        if n == 0:
            c.more_bindings = [('WireSeqText', 'PhsIV', 'WSeq'), ('WireColourText', 'PhsIV', 'Cmap')]
        jack_label(s, name + '_L', caption, x, jy, cell_w, parent, mask)


# The preset bar and the browser it opens over the areas.
BAR_ROLES = ['Band', 'AreaEdge', 'Caption', 'TabHilite', 'Value']


def preset_bar(s):
    """The bar across the panel's top: steps, the current preset's name, its favourite mark and
    the browser button, which opens the browser pane."""
    s.control('PresetBar', 'PresetBar', 0, 0, WIDTH, BAR_H, 'Panel')
    for i, role in enumerate(BAR_ROLES):
        s.prop('PresetBar', 'colours', i, role)
    s.prop('PresetBar', 'BrowserPane', 0, 'Browser')


# The browser's frame lays its three pane stacks out in columns of a 16-pixel row grid: the folder
# side (the folder tree, or the tag filter while searching), the preset list over three columns
# and the inspector with the category tagger under it. The frame's own placement below, computed
# as the frame computes it, gives every pane its final size in the file, so that the first
# picture after opening is the settled one. Under the frame a row of the mode buttons, the search
# field, the selected folder's path, "RESTORE" and the library's indicator.
FRAME_COLUMNS, FRAME_SPACING, FRAME_MARGIN, FRAME_ROW = 5, 8, 8, 16
BROWSER_ROW_H = 16
FRAME_H = HEIGHT - BROWSER_ROW_H - 12
TAGGER_H = 176
# What the browser's control types write, in the writer's order (see SLOTS, LINKS).
BROWSER_SLOTS = {
    'PresetBrowser': [('colours', ['none'] * 2), ('graphics', ['none'] * 10)],
    'Layout-Stack': [('colours', ['none'] * 2), ('graphics', ['none'])],
    'TagFilter': [('colours', ['none'] * 24), ('graphics', ['none'] * 6)],
    'PresetInspector': [('colours', ['none'] * 18), ('graphics', ['none'] * 3)],
    'PresetTagger': [('colours', ['none'] * 5)],
    'TextInput': [('colours', ['none', 'none', 'black', 'none', 'none', 'none', 'none']),
                  ('graphics', ['none'] * 2)],
    'StateButton': [],
    'PresetSaver': [('colours', ['none'] * 5), ('graphics', ['none'] * 2)],
}
BROWSER_LINKS = {
    'PresetBrowser': [('columns', '1'), ('spacing', '0.00'), ('margin H', '0.00'),
                      ('margin V', '0.00')],
    'Layout-Stack': [('align (non orientation)', 'center'), ('Resize Type H', None),
                     ('Resize Type V', None)],
    'TagFilter': [('tag font size', '9.00')],
    'PresetInspector': [('tag font size', '9.00')],
    'TextInput': [('empty string replace', '')],
    # The frame gives its buttons their commands; the writer saves them with id 1.
    'Button On-Off': LINKS.get('Button On-Off', []) + [('ActionID', None, 1)],
}
SLOTS.update(BROWSER_SLOTS)
LINKS.update(BROWSER_LINKS)
# The frame's commands, as it sets them on its buttons (four characters as one number, written
# in hexadecimal).
FRAME_COMMANDS = {'_DirectoryButton': 'pbSD', '_SearchButton': 'pbSS', '_RestoreButton': 'resP'}
# Colour roles of the browser's panes, by slot.
MANAGER_ROLES = ['Area', 'Caption', 'TabHilite', 'ButtonTextOn', 'AreaEdge', 'Cap']
SELECTOR_ROLES = ['Area', 'Caption', 'TabHilite', 'ButtonTextOn', 'AreaEdge', 'Cap', 'Value',
                  'ButtonTextOn', 'Area', 'TabHilite', 'Track', 'ButtonTextOn', 'Area', 'TabHilite']
INSPECTOR_ROLES = {0: 'Area', 2: 'TitleBack', 3: 'Title', 5: 'Rule', 6: 'TabHilite',
                   7: 'AreaEdge', 8: 'ButtonTextOn', 9: 'Back', 10: 'Title', 11: 'Area',
                   12: 'Value', 13: 'Area', 14: 'Caption', 15: 'Area', 16: 'AreaEdge',
                   17: 'Track'}
TAGGER_ROLES = ['ButtonOff', 'Area', 'ButtonText', 'ButtonOn', 'ButtonTextOn']
FILTER_ROLES = ['Area', 'AreaEdge', 'TitleBack', 'Title', 'AreaEdge', 'Rule', 'Rule', 'ButtonOff',
                'AreaEdge', 'ButtonText', 'ButtonOn', 'ButtonOn', 'ButtonTextOn', 'TabBack',
                'Rule', 'Caption', 'Area', 'AreaEdge', 'Track', 'Band', 'Caption', 'AreaEdge',
                'TabHilite', 'Readout']
SAVER_ROLES = ['AreaLow', 'AreaEdge', 'Caption']
BROWSER_BUTTON_ROLES = ['ButtonOff', 'AreaEdge', 'ButtonText', 'ButtonOn', 'ButtonTextOn']
INSPECTOR_PORTS = [('Author', 'MetaA'), ('Description', 'MetaD'), ('Usage', 'MetaH'),
                   ('Category', 'MetaCat'), ('Features', 'MetaF'), ('Character', 'MetaCha'),
                   ('Bank', 'MetaB')]


# The library indicator's two looks (the frame's graphic slots 2 and 6), both a quiet bar; while
# the library scans, the frame's colour slot 1 lights the bar from the left as the scan moves on.
INDICATOR_LOOKS = [('LibraryReady', 2, 'Track'), ('LibraryBusy', 6, 'Track')]
INDICATOR_FILL = 'Rule'


def browser_graphics(out, head, colour_lines):
    for name, _, role in INDICATOR_LOOKS:
        head(name, 0, 'rounded rect')
        colour_lines(name, [role] * 2)
        for key, value in (('border', 0), ('radius', 0.3)):
            out.append(f"\nGR_PROPERTY graphic='{name}' name='{key}' id='0' value='{value:.2f}'")


def frame_columns():
    """The frame's columns as it places them: (x, width) of the folder side, the list and the
    inspector, and the stacks' height."""
    rows = round((FRAME_H - 2 * FRAME_MARGIN) / FRAME_ROW)
    column = (WIDTH - ((FRAME_COLUMNS - 1) * FRAME_SPACING + 2 * FRAME_MARGIN)) / FRAME_COLUMNS
    x, out = FRAME_MARGIN, []
    for n in (1, FRAME_COLUMNS - 2, 1):
        width = int((n - 1) * FRAME_SPACING + n * column)
        out.append((x, width))
        x += width + FRAME_SPACING
    return out, rows * FRAME_ROW


def browser_view(s):
    """The browser over the areas (hidden until the bar opens it): the browser's frame with the
    folder tree, the tag filter, the preset list, the inspector and the tagger, and its row of
    buttons, search field and state."""
    s.control('Pane', 'Browser', 0, BAR_H, WIDTH, HEIGHT, 'Panel')
    for i, role in enumerate(['Back', 'AreaEdge']):
        s.prop('Browser', 'colours', i, role)
    s.prop('Browser', 'layer', 0, 'Layer 1')
    # Hidden when the editor opens, and kept so by the panel's own walks over its children: only
    # the bar's button shows it.
    s.prop('Browser', 'hideOnInit', 0, 'YES')
    frame = 'BrowserFrame'
    s.control('PresetBrowser', frame, 0, 0, WIDTH, FRAME_H, 'Browser')
    s.prop(frame, 'colours', 0, 'Back')
    s.prop(frame, 'colours', 1, INDICATOR_FILL)
    for name, slot, _ in INDICATOR_LOOKS:
        s.prop(frame, 'graphics', slot, name)
    for prop, value in [('columns', FRAME_COLUMNS), ('spacing', f'{FRAME_SPACING:.2f}'),
                        ('margin H', f'{FRAME_MARGIN:.2f}'), ('margin V', f'{FRAME_MARGIN:.2f}')]:
        s.prop(frame, prop, 0, value)
    (folders, presets, inspector), height = frame_columns()

    def stack(name, x, width, parent, flexible=False):
        s.control('Layout-Stack', name, x, FRAME_MARGIN if parent == frame else 0, width, height,
                  parent)
        if flexible:
            for axis in 'HV':
                s.prop(name, f'Resize Type {axis}', 0, 'Flexible')

    def coloured(ctype, name, x, y, w, h, parent, roles):
        s.control(ctype, name, x, y, w, h, parent)
        for i, role in (roles.items() if isinstance(roles, dict) else enumerate(roles)):
            s.prop(name, 'colours', i, role)
        return s.by_name[name]

    stack('_PresetManagerStack', folders[0], folders[1], frame)
    stack('_PresetManagerFrameStack', 0, folders[1], '_PresetManagerStack', True)
    coloured('PresetManager', '_PresetManagerView', 0, 0, folders[1], height,
             '_PresetManagerFrameStack', MANAGER_ROLES)
    # The views' label text starts as their first name; named here, it stays as written.
    s.prop('_PresetManagerView', 'labeltext', 0, '_PresetManagerView')
    for prop, value in [('labelTextAlignment', 0), ('labelTextVAlignment', 1),
                        ('labelTextSize', '11.00'), ('labelTextVOffset', '-2.00')]:
        s.prop('_PresetManagerView', prop, 0, value)
    stack('_TagFilterFrameStack', 0, folders[1], '_PresetManagerStack', True)
    coloured('TagFilter', '_TagFilterView 1', 0, 0, folders[1], height, '_TagFilterFrameStack',
             FILTER_ROLES)
    stack('_PresetSelectorStack', presets[0], presets[1], frame)
    coloured('PresetSelector', '_PresetSelectorView', 0, 0, presets[1], height,
             '_PresetSelectorStack', SELECTOR_ROLES)
    s.prop('_PresetSelectorView', 'labeltext', 0, '_PresetSelectorView')
    # The list's columns are the frame's: written twice, its property page's line (id 0) and its
    # own (id 1).
    s.prop('_PresetSelectorView', 'Columns', 1, FRAME_COLUMNS - 2)
    stack('_PresetInspectorStack', inspector[0], inspector[1], frame)
    view = coloured('PresetInspector', '_PresetInspectorView', 0, 0, inspector[1],
                    height - TAGGER_H, '_PresetInspectorStack', INSPECTOR_ROLES)
    view.binding = (INSPECTOR_PORTS[0][0], 'PCore', INSPECTOR_PORTS[0][1])
    view.more_bindings = [(port, 'PCore', param) for port, param in INSPECTOR_PORTS[1:]]
    tagger = coloured('PresetTagger', '_PresetTagger', 0, height - TAGGER_H, inspector[1],
                      TAGGER_H, '_PresetInspectorStack', TAGGER_ROLES)
    tagger.binding = ('meta text', 'PCore', 'MetaCat')

    y = FRAME_H + 4
    x = FRAME_MARGIN

    def button(name, x, width):
        coloured('Button On-Off', name, x, y, width, BROWSER_ROW_H, 'Browser', BROWSER_BUTTON_ROLES)
        command = FRAME_COMMANDS[name]
        s.prop(name, 'ActionID', 1, f"{int.from_bytes(command.encode('ascii'), 'big'):x}")

    for name, width in [('_DirectoryButton', 80), ('_SearchButton', 64)]:
        button(name, x, width)
        x += width + 4
    coloured('TextInput', '_SearchTextInput', x, y, 240, BROWSER_ROW_H, 'Browser',
             ['AreaLow', 'Area', 'Caption', 'AreaEdge', 'Track', 'Track', 'Value'])
    x += 244
    # The main list's saver: the current preset's name, which the engine keeps in "PFile"; a click
    # opens the "Save Preset" dialog with that name.
    saver = coloured('PresetSaver', 'BrowserSaver', x, y, 180, BROWSER_ROW_H, 'Browser',
                     SAVER_ROLES)
    saver.binding = ('MPreset', 'PCore', 'PFile')
    x += 184
    # The path of the folder selected in the tree; the root's at first.
    label(s, '_DisplayPathLabel', '\\', x, y, 264, BROWSER_ROW_H, 'Browser', 'Caption')
    x = WIDTH - FRAME_MARGIN - 48
    s.control('StateButton', '_DatabaseUpdateIndicator', x, y, 48, BROWSER_ROW_H, 'Browser')
    x -= 4 + 200
    label(s, '_RestoreLabel', '', x, y, 200, BROWSER_ROW_H, 'Browser', 'Caption')
    x -= 4 + 80
    button('_RestoreButton', x, 80)


# The modulation sources' handles: (area, source as the source selectors name it, the grid
# cell it takes or None for the right of the title strip). Dragged onto a source selector or
# onto a depth knob, a handle sets that selector to its source.
MOD_HANDLES = [('Env1', 'Env1', None), ('Env2', 'Env2', None), ('LFO', 'LFO1 Tri', None),
               ('MMap', 'MMap1', (1, 1))]  # the mapper's title has no room
HANDLE_W, HANDLE_H = 40, 14


def mod_handles(s):
    for area_name, source, cell_at in MOD_HANDLES:
        area_w = s.by_name[area_name].bounds[2]
        name = area_name + '_Mod'
        x, y = area_w - HANDLE_W - 8, (TITLE_H - HANDLE_H) // 2
        if cell_at:
            columns = next(a[6] for a in AREAS if a[0] == area_name)
            col, row = cell_at
            x = (area_w - columns * CELL_W) // 2 + col * CELL_W + (CELL_W - HANDLE_W) // 2
            y = TITLE_H + 6 + row * CELL_H + (KNOB - HANDLE_H) // 2
        s.control('ModAssigner', name, x, y, HANDLE_W, HANDLE_H, area_name)
        for i, role in enumerate(['AreaLow', 'Caption', 'Title', 'Value', 'Title']):
            s.prop(name, 'colours', i, role)
        s.prop(name, 'Display Text', 0, 'MOD')
        s.prop(name, 'ModSource', 0, source)


def learn_and_keys(s):
    """The strip under the areas: the switch that lays the MIDI-learn veil over the areas (the
    strip stays usable while learning, so the switch ends it), then the keyboard, which plays
    the engine's voices."""
    top = BAR_H + HEIGHT
    s.control('MidiLearnPane', 'LearnVeil', 0, BAR_H, WIDTH, HEIGHT, 'Panel')
    s.prop('LearnVeil', 'colours', 0, 'LearnVeil')
    s.prop('LearnVeil', 'layer', 0, 'Layer 1')
    s.prop('LearnVeil', 'hideOnInit', 0, 'YES')
    s.control('Button On-Off', 'LearnSwitch', (90 - BUTTON_W) // 2, top + 10, BUTTON_W, BUTTON_H,
              'Panel')
    for i, role in enumerate(['ButtonOff', 'AreaEdge', 'ButtonText', 'ButtonOn', 'ButtonTextOn']):
        s.prop('LearnSwitch', 'colours', i, role)
    s.prop('LearnSwitch', 'clientpane', 1, 'LearnVeil')
    label(s, 'LearnSwitch_L', 'MIDI LEARN', 0, top + 34, 90, 14, 'Panel', 'Caption')
    k = s.control('Keyboard', 'Keys', *KEYS_BOUNDS, 'Panel')
    # The background picture holds the white and the black keys; the lines between the keys
    # and under the played one are drawn over it.
    for i, role in enumerate(['none', 'KeyEdge', 'Value']):
        s.prop('Keys', 'colours', i, role)
    s.prop('Keys', 'graphics', 0, 'KeysBack')
    s.prop('Keys', 'graphics', 3, 'KeyDownTop')
    for pitch, name in enumerate(KEY_PICTURE_NAMES):
        s.prop('Keys', 'graphics', 4 + pitch, name)
    k.binding = ('InternalKey', 'VCC', 'RNote')
    k.more_bindings = [('InternalVel', 'VCC', 'RVel'), ('KeyPressed', 'VCC', 'KeyP')]


def help_button(s):
    """The help button, across the master's title from the look switch: its menu opens the
    documentation and web pages and installs a sound set picked in a file dialog. A button shows
    no text of the setup's, so its "?" is a label under it; the button draws only its edge, the
    same whether on or off (a click toggles its unbound value)."""
    x, y, size = 6, 3, 16
    label(s, 'Help_L', '?', x, y, size, size, 'Master', 'Title', size=11, font='VeraBd')
    s.control('Button On-Off', 'Help', x, y, size, size, 'Master')
    for i, role in enumerate(['none', 'AreaEdge', 'none', 'none', 'none']):
        s.prop('Help', 'colours', i, role)
    s.prop('Help', 'ActionID', 1, f"{int.from_bytes(b'_web', 'big'):X}")


def palette_lines(theme=None):
    """The palette's lines for a theme; without one, the roles alone with a stand-in value (the
    design tools' declarations, which the theme's palette then sets)."""
    out = []
    for role, *values in PALETTE:
        rgba = int(values[THEMES.index(theme)], 16) if theme else ROLE_STAND_IN
        if role in GRADIENT_STOPS:
            parent, location = GRADIENT_STOPS[role]
            out.append(f"COL_ELEMENT name='{role}' parent='{parent}' rgba='{rgba:x}' "
                       f"location='{location:f}'")
        else:
            out.append(f"COLOUR name='{role}' rgba='{rgba:x}'")
    return out


def theme_palette(theme):
    """A theme's file: its palette, then the panel (the same first line for every theme, so
    the files differ in their palettes only)."""
    return ([f'// Generated by tools/panel/make-panel.py: a theme\'s palette over the panel '
             f'{PANEL_FILE}; edit the tables there, not this file.'] + palette_lines(theme) +
            [f"INCLUDE filename='{PANEL_FILE}'"])


def panel_setup():
    """The panel, in the form the editor's writer saves it (behind the generated line), so that a
    design-mode load and save gives back the same bytes. Its colours section holds the editor's
    own colours only: the roles are the palettes'."""
    out = [GENERATED_PANEL, BANNER.format(TITLES['colours'])]
    for role, rgba in BUILT_IN_COLOURS:
        out.append(f"\n\nCOLOUR name='{role}' rgba='{rgba:x}'")
    out.append(BANNER.format(TITLES['graphics']))
    graphics(out)
    s = Setup()
    s.control('Pane', 'Panel', 0, 0, WIDTH, HEIGHT + BAR_H + KEYS_H, 'root')
    s.prop('Panel', 'colours', 0, 'Back')
    s.prop('Panel', 'layer', 0, 'Layer 1')
    for name, title, x, y, *rest in AREAS:
        area(s, name, title, x, y + BAR_H, *rest)
    # The look switch (themes with "make default", window sizes, gamma) in the master's title.
    master = s.by_name['Master']
    s.control('GSwitch', 'Look', master.bounds[2] - 22, 3, 16, 16, 'Master')
    s.prop('Look', 'colours', 1, 'AreaEdge')
    s.prop('Look', 'graphics', 0, 'LookIcon')
    help_button(s)
    mod_handles(s)
    learn_and_keys(s)
    preset_bar(s)
    browser_view(s)
    s.write(out)
    return out


# The design tools (loaded in design mode only, below the editor's edit root): the design rows
# that the selected control fills and clones ('i'), and the transform and grid fields ('x').
TOOL_COLOURS = [('ToolBack', 'e6e8ecf0'), ('ToolEdge', '5a606cff'), ('ToolText', '1c1f24ff'),
                ('ToolTitle', '3c4250ff')]
DESIGN_ROWS = [  # (list pane, rider, title, first row, x, y)
    ('*i*CtrlProps', '*i*CtrlRider', 'Control', '*i*CtrlName', 0, 0),
    ('*i*CtrlColours', '*i*ColoursRider', 'Colours', '*i*CtrlColour0', 280, 0),
    ('*i*CtrlGraphics', '*i*GraphicsRider', 'Graphics', '*i*CtrlGraphic0', 280, 200),
    ('*i*CtrlParams', '*i*ParamsRider', 'Parameters', '*i*CtrlParam0', 280, 320),
]
TRANSFORM = [  # (field, caption)
    ('*i*TF_x', 'Move x %'), ('*i*TF_y', 'Move y %'), ('*i*TF_w', 'Width %'),
    ('*i*TF_h', 'Height %'), ('*i*CloneArray', 'Clones'), ('*i*CloneMode', 'Cloning'),
    ('*i*GridMenu', 'Grid px'), ('*i*GridSwitch', 'Grid'),
]


def editor_setup():
    out = ['// The design tools of the editor: generated by tools/panel/make-panel.py.']
    for name, rgba in TOOL_COLOURS:
        out.append(f"COLOUR name='{name}' rgba='{rgba}'")
    # The themes' colour roles, loaded here without the editable flag before any theme: a
    # palette's lines then only set their values, and a design-mode save of the panel writes none
    # of them.
    out += palette_lines()
    line = lambda ctype, name, x, y, w, h, parent: out.append(
        f"CONTROL type='{ctype}' name='{name}' bounds='{x:.2f} {y:.2f} {w:.2f} {h:.2f}' "
        f"parent='{parent}' layerMask='ffffffff'")
    prop = lambda ctl, name, ident, value: out.append(
        f"PROPERTY control='{ctl}' name='{name}' id='{ident}' value='{value}'")

    def pane(name, x, y, w, h, parent, back='ToolBack'):
        line('Pane', name, x, y, w, h, parent)
        for i, c in enumerate([back, 'ToolEdge']):
            prop(name, 'colours', i, c)

    def caption(name, text, x, y, w, parent, colour='ToolText'):
        line('Label', name, x, y, w, 16, parent)
        prop(name, 'colours', 0, 'none')
        prop(name, 'colours', 1, colour)
        prop(name, 'labeltext', 0, text)

    pane('*i*DesignRows', 640, 30, 550, 540, 'editRootControl')
    for pane_name, rider, title, row, x, y in DESIGN_ROWS:
        pane(rider, x, y, 270, 20, '*i*DesignRows', 'ToolTitle')
        caption(rider + '_T', title, 6, 2, 200, rider, 'ToolBack')
        pane(pane_name, x, y + 20, 270, 20, '*i*DesignRows')
        line('EditMenus', row, 130, 2, 130, 16, pane_name)
    pane('*i*XFormTools', 420, 30, 210, 20 + 20 * len(TRANSFORM), 'editRootControl')
    caption('*i*XFormTools_T', 'Transform', 6, 2, 200, '*i*XFormTools')
    for i, (field, text) in enumerate(TRANSFORM):
        caption(field + '_L', text, 6, 22 + 20 * i, 90, '*i*XFormTools')
        line('EditMenus', field, 100, 22 + 20 * i, 100, 16, '*i*XFormTools')
    return out


# The preferences page (loaded on demand under the main pane, or the root): the editor's stored
# preferences in three groups, under names a musician reads.
PREFERENCE_GROUPS = [('AllViews', 'Display'), ('All', 'Mouse'), ('AudioPrefs', 'Sound')]
PREFERENCE_NAMES = [
    ('DefaultSkin', 'Theme'), ('DefaultUISize', 'Window size'), ('Graphics Gamma', 'Brightness'),
    ('Text Antialiasing', 'Smooth text'), ('KeyControl', 'Keyboard control'),
    ('MouseWheel Raster', 'Wheel steps'), ('SmoothMidiCtrls', 'MIDI smoothing'),
    ('BaseLatencyBuffer16', 'Short buffers'), ('Control A Default', 'Controller A'),
    ('Control B Default', 'Controller B'), ('NKS Auto Map', 'Automatic mapping'),
]
VALUE_NAMES = [('All:YES', 'On'), ('All:NO', 'Off')]


def preferences_menu():
    out = ['// The preferences page of the editor: generated by tools/panel/make-panel.py.',
           "COLOUR name='PrefBack' rgba='292c33f8'", "COLOUR name='PrefEdge' rgba='e8c36aff'",
           "COLOUR name='PrefText' rgba='e8e9ecff'", "COLOUR name='PrefHeader' rgba='383c45ff'",
           "COLOUR name='PrefTitle' rgba='e8c36aff'", "COLOUR name='PrefScroll' rgba='4a505dff'",
           "CONTROL type='Pane' name='preferencesPane' bounds='300.00 100.00 600.00 400.00' "
           "parent='*placeholder*' layerMask='ffffffff'",
           "PROPERTY control='preferencesPane' name='colours' id='0' value='PrefBack'",
           "PROPERTY control='preferencesPane' name='colours' id='1' value='PrefEdge'",
           "CONTROL type='Label' name='preferencesTitle' bounds='0.00 4.00 600.00 22.00' "
           "parent='preferencesPane' layerMask='ffffffff'",
           "PROPERTY control='preferencesTitle' name='colours' id='0' value='none'",
           "PROPERTY control='preferencesTitle' name='colours' id='1' value='PrefTitle'",
           "PROPERTY control='preferencesTitle' name='font' id='0' value='VeraBd'",
           "PROPERTY control='preferencesTitle' name='labeltext' id='0' value='PREFERENCES'",
           "CONTROL type='PreferencesMenu' name='preferencesList' bounds='10.00 32.00 580.00 358.00' "
           "parent='preferencesPane' layerMask='ffffffff'"]
    colours = ['PrefBack', 'PrefHeader', 'PrefText', 'PrefBack', 'PrefHeader', 'PrefHeader',
               'PrefScroll', 'PrefTitle', 'PrefHeader', 'PrefText']
    for i, c in enumerate(colours):
        out.append(f"PROPERTY control='preferencesList' name='colours' id='{i}' value='{c}'")
    prop = lambda name, value: out.append(
        f"PROPERTY control='preferencesList' name='{name}' id='0' value='{value}'")
    for section, group in PREFERENCE_GROUPS:
        prop('AddToGroup', f'{section}->{group}')
    for key, shown in PREFERENCE_NAMES:
        prop('PreferenceDisplayName', f'{key}->{shown}')
    for value, shown in VALUE_NAMES:
        prop('ValueDisplayName', f'{value}->{shown}')
    return out


def main(argv):
    if argv in (['-h'], ['--help']):
        print(__doc__)
        return
    if len(argv) != 1:
        raise SystemExit(__doc__)
    # The default-skin file's first line is read as its one setup line ("make default" rewrites
    # it): the mark is that line's trailing comment.
    files = {DEFAULT_SKIN_FILE: [f"INCLUDE filename='{theme_file('dark')}' "
                                 "// generated by tools/panel/make-panel.py; \"make default\" "
                                 "rewrites this file"],
             PRODUCT + '.txt': [GENERATED] +
             [f"ALTERNATIVE filename='{theme_file(t)}' name='{t.capitalize()}'" for t in THEMES] +
             ["INCLUDE filename='default'"]}
    for theme in THEMES:
        files[theme_file(theme)] = theme_palette(theme)
    files[PANEL_FILE] = panel_setup()
    files['EditorSetup.txt'] = editor_setup()
    files['PreferencesMenu.txt'] = preferences_menu()
    for name, lines in files.items():
        text = ''.join(lines) if name == PANEL_FILE else '\n'.join(lines) + '\n'
        with open(os.path.join(argv[0], name), 'w', encoding='ascii', newline='') as f:
            f.write(text)


if __name__ == '__main__':
    main(sys.argv[1:])
