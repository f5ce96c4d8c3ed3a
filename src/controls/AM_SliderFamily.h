#pragma once
// The slider family's types in the controls registrar's creator table: "Slider", "FaderBox16"
// and "LayerSelector" as they are built.
void addSliderFamilyCreators();
