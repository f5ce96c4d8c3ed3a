-- Lines for ardour_editor_shot --lua (p: the instrument's processor): every input control of the
-- plug-in is put in Touch automation, so whichever control a gesture moves records a touch pass.
local plug = p:to_insert():plugin(0)
local automatable = p:to_automatable()
local touched = 0
for j = 0, plug:parameter_count() - 1 do
  if plug:parameter_is_input(j) then
    local control = automatable:automation_control(
      Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, j), false)
    if control and not control:isnil() then
      control:set_automation_state(ARDOUR.AutoState.Touch)
      touched = touched + 1
    end
  end
end
print("OUT touch " .. touched)
