#pragma once
// The display and entry controls: the parameter display, the information line, the value
// display, the text field, the collapsible header, the state button and the layout spacer.
// addCreators puts their types into the controls registrar's creator table.
namespace AM_DisplayControls {
void addCreators();
}
