#pragma once

// The standard controls' types: one call at start-up (the headless driver, the editor) puts
// each type this library implements into the controls registrar's creator table, so GUI
// descriptions naming them create them in the registrar's fixed order. Calling it again is
// harmless (a name added again keeps one creator).
void registerStandardControlTypes();
