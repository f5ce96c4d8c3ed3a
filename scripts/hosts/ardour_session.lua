-- Run by scripts/test-hosts through ardour7-lua. Environment: TRX_DIR (session folder), TRX_NAME,
-- TRX_UID (the instrument's id from the scan), TRX_TYPE (the plug-in type: "VST3", the default, or
-- "LXVST" for a VST2), TRX_MODE:
--   create  a session with the instrument on a MIDI track, saved with its defaults
--   set     loads it, sets the parameter whose label is TRX_LABEL to TRX_VALUE (normalised range
--           of its descriptor), lists every parameter into TRX_DUMP and saves
--   dump    loads it and lists every parameter into TRX_DUMP
--   resave  loads it, lets it process and saves it (the plug-in's state as it came back)
local dir, name, uid, mode = os.getenv("TRX_DIR"), os.getenv("TRX_NAME"), os.getenv("TRX_UID"),
                             os.getenv("TRX_MODE")
AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:start(false) == 0, "engine did not start")

local function fail(text) print("TRX-FAIL " .. text); os.exit(1) end

local function instrument()
  for r in Session:get_routes():iter() do
    local p = r:nth_plugin(0)
    if not p:isnil() then return p end
  end
  fail("no instrument in the session")
end

local function dump(proc, path)
  local plug = proc:to_insert():plugin(0)
  local f = io.open(path, "w")
  local n, control = 0, 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_input(j) then
      local label = plug:parameter_label(j)
      -- The MIDI-controller proxies are the host's own business.
      if not string.find(label, "^CC %d+, CH %d+$") then
        -- The value the plug-in itself reports (input controls are counted apart).
        local value = ARDOUR.LuaAPI.get_processor_param(proc, control, true)
        f:write(string.format("%s=%.5f\n", label, value))
        n = n + 1
      end
      control = control + 1
    end
  end
  f:close()
  print("TRX listed " .. n .. " parameters")
end

if mode == "create" then
  create_session(dir, name, 48000)
  local pi = ARDOUR.LuaAPI.new_plugin_info(uid, ARDOUR.PluginType[os.getenv("TRX_TYPE") or "VST3"])
  if pi:isnil() then fail("Ardour does not know the plug-in " .. uid) end
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                        ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, pi,
                                        nil, nil, 1, "synth", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
  if tracks:size() ~= 1 then fail("no MIDI track") end
  ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
  Session:save_state("", false, false, false, false, false)
  print("TRX created")
else
  -- load_session answers the session, or nil when it cannot be loaded.
  if load_session(dir, name) == nil or Session == nil then fail("the session does not load") end
  local proc = instrument()
  ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
  if mode == "set" then
    local plug = proc:to_insert():plugin(0)
    local label, value = os.getenv("TRX_LABEL"), tonumber(os.getenv("TRX_VALUE"))
    local control, index = -1, -1
    local i = 0
    for j = 0, plug:parameter_count() - 1 do
      if plug:parameter_is_input(j) then
        if plug:parameter_label(j) == label then control, index = i, j end
        i = i + 1
      end
    end
    if control < 0 then fail("no parameter " .. label) end
    local _, refs = plug:get_parameter_descriptor(index, ARDOUR.ParameterDescriptor())
    local d = refs[2]
    local plain = d.lower + (d.upper - d.lower) * value
    if not ARDOUR.LuaAPI.set_processor_param(proc, control, plain) then fail("set " .. label) end
    ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
    print(string.format("TRX set %s to %.4f", label, plain))
  end
  if mode ~= "resave" then dump(proc, os.getenv("TRX_DUMP")) end
  if mode == "set" or mode == "resave" then Session:save_state("", false, false, false, false, false) end
end
AudioEngine:stop(true)
print("TRX done")
