-- Creates the session TRX_SESSION/TRX_NAME with one MIDI track playing the plug-in TRX_UID
-- (TRX_TYPE "LXVST" or "VST3") and saves it.
AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:start(false) == 0, "no engine")
local dir, name = os.getenv("TRX_SESSION"), os.getenv("TRX_NAME")
local kind = ARDOUR.PluginType[os.getenv("TRX_TYPE")]
assert(create_session(dir, name, 48000), "cannot create " .. dir)
local info = ARDOUR.LuaAPI.new_plugin_info(os.getenv("TRX_UID"), kind)
assert(info, "unknown plugin " .. os.getenv("TRX_UID"))
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "synth",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local plug = tracks:front():nth_plugin(0):to_insert():plugin(0)
print("TRX plugin " .. plug:name() .. " with " .. plug:parameter_count() .. " parameters")
ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
Session:save_state("", false, false, false, false, false)
print("TRX saved")
