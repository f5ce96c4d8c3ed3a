#pragma once
// The recording knob, the multi-parameter knob, the radius dial, the RGB encoder, the sticker and
// the hotspot: addExtraControlCreators registers the types a GUI description can place (the
// multi-parameter knob and the sticker are made in code only).
void addExtraControlCreators();
