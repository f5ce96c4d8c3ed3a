-- Loads the session TRX_SESSION/TRX_NAME and, with TRX_MODE "edit", sets the parameters that
-- TRX_EDIT names ("label=value;label=value", values 0 to 1 of the range), lets the plug-in
-- process, writes every input parameter's value to TRX_VALUES and saves; with TRX_MODE "check",
-- compares every parameter's value with TRX_VALUES. "TRX ok" or "TRX FAIL ..." lines report.
AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:start(false) == 0, "no engine")
assert(load_session(os.getenv("TRX_SESSION"), os.getenv("TRX_NAME")), "cannot load session")
local route = Session:route_by_name("synth")
assert(not route:isnil(), "no track")
local proc = route:nth_plugin(0)
local plug = proc:to_insert():plugin(0)
local count = plug:parameter_count()
local inputs = {}
local n = 0
for j = 0, count - 1 do
  if plug:parameter_is_input(j) then inputs[#inputs + 1] = n; n = n + 1 end
end
local function value(i) return ARDOUR.LuaAPI.get_processor_param(proc, i, true) end
local mode, file = os.getenv("TRX_MODE"), os.getenv("TRX_VALUES")
ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
if mode == "edit" then
  local wanted = {}
  for label, v in string.gmatch(os.getenv("TRX_EDIT") or "", "([^;=]+)=([^;]+)") do
    wanted[label] = tonumber(v)
  end
  local set = 0
  for j = 0, count - 1 do
    local v = wanted[plug:parameter_label(j)]
    if v and plug:parameter_is_input(j) then
      local _, refs = plug:get_parameter_descriptor(j, ARDOUR.ParameterDescriptor())
      local d = refs[2]
      if ARDOUR.LuaAPI.set_processor_param(proc, j, d.lower + v * (d.upper - d.lower)) then
        set = set + 1
      end
    end
  end
  if set == 0 then print("TRX FAIL no parameter of TRX_EDIT found") end
  ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
  local out = io.open(file, "w")
  for _, i in ipairs(inputs) do out:write(string.format("%d %.6f\n", i, value(i))) end
  out:close()
  Session:save_state("", false, false, false, false, false)
  print("TRX ok saved " .. #inputs .. " parameters")
else
  local failures = 0
  for line in io.lines(file) do
    local i, v = line:match("(%d+) (%S+)")
    i, v = tonumber(i), tonumber(v)
    local now = value(i)
    if math.abs(now - v) > 1e-4 * math.max(1, math.abs(v)) then
      print(string.format("TRX FAIL parameter %d: saved %.6f, restored %.6f", i, v, now))
      failures = failures + 1
    end
  end
  if failures == 0 then print("TRX ok restored every parameter") end
end
