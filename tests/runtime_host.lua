-- A LuaJIT player, as games on LuaJIT's FFI are: its callbacks are Lua
-- functions, and one raises a Lua error while the player calls the dialog
-- under pcall:
--
--   luajit runtime_host.lua LIBRARY WHEN
--
--   setup   the resolution getter raises while the dialog is set up
--   ok      the resolution setter raises when OK is pressed
--
-- Prints "#caught=<message>" with what pcall caught ("nothing" when the
-- call returned) and "#returned=<result>" when it returned, then
-- "@Result <0|1>" for a second dialog, which OK ends.
local ffi = require("ffi")
local library, when = ...

ffi.cdef [[
typedef unsigned char VelquinBool;
typedef struct { const char *chars; } VelquinString;
typedef struct { const VelquinString *begin, *end; } VelquinStringList;
typedef struct { int32_t width, height; } VelquinResolution;
typedef struct { const VelquinResolution *begin, *end; } VelquinResolutionList;
typedef void (*AxisFunc)(int32_t, char *, char *, char *);
typedef VelquinBool (*ConfigureFunc)(int32_t, VelquinBool);
typedef const VelquinResolutionList *(*ResolutionsFunc)(void);
typedef void (*GetResolutionFunc)(int32_t *, int32_t *, VelquinBool *);
typedef void (*SetResolutionFunc)(int32_t, int32_t, VelquinBool);
typedef const VelquinStringList *(*LevelsFunc)(void);
typedef int32_t (*GetLevelFunc)(void);
typedef void (*SetLevelFunc)(int32_t);
void SetupVelquinCallbacks(AxisFunc, ConfigureFunc, ResolutionsFunc, GetResolutionFunc,
                           SetResolutionFunc, LevelsFunc, GetLevelFunc, SetLevelFunc);
VelquinBool LoadScreenSelectorWindow(void *, const VelquinString *, const VelquinString *,
                                     const VelquinString *);
void OnScreenSelectorOK(void *, void *);
unsigned g_timeout_add(unsigned, int (*)(void *), void *);
]]

local selector = ffi.load(library)
local raiseWhen = when

-- No axes; 800 x 600 and 1024 x 768 (current, windowed); Low and High
-- (current).  Each callback is kept from the collector for the process.
local resolutions = ffi.new("VelquinResolution[2]", { { 800, 600 }, { 1024, 768 } })
local resolutionList = ffi.new("VelquinResolutionList", { resolutions, resolutions + 2 })
local low, high = ffi.new("char[4]", "Low"), ffi.new("char[5]", "High")
local levels = ffi.new("VelquinString[2]", { { low }, { high } })
local levelList = ffi.new("VelquinStringList", { levels, levels + 2 })
local callbacks = {
    ffi.cast("AxisFunc", function(index, name) name[0] = 0 end),
    ffi.cast("ConfigureFunc", function() return 0 end),
    ffi.cast("ResolutionsFunc", function() return resolutionList end),
    ffi.cast("GetResolutionFunc", function(width, height, windowed)
        if raiseWhen == "setup" then error("raised while set up", 0) end
        width[0], height[0], windowed[0] = 1024, 768, 1
    end),
    ffi.cast("SetResolutionFunc", function(width, height, windowed)
        if raiseWhen == "ok" then error("raised at OK", 0) end
        print(string.format("@SetSelectedResolution %d %d %d", width, height, windowed))
    end),
    ffi.cast("LevelsFunc", function() return levelList end),
    ffi.cast("GetLevelFunc", function() return 1 end),
    ffi.cast("SetLevelFunc", function(level) print("@SetSelectedQualityLevel " .. level) end),
}
local pressOK = ffi.cast("int (*)(void *)", function()
    selector.OnScreenSelectorOK(nil, nil)
    return 0
end)

local function showDialog()
    selector.SetupVelquinCallbacks(unpack(callbacks))
    selector.g_timeout_add(200, pressOK, nil)
    local title, none = ffi.new("VelquinString", { "LuaJIT host" }), ffi.new("VelquinString")
    io.stdout:flush()
    return selector.LoadScreenSelectorWindow(nil, title, none, none)
end

local ok, result = pcall(showDialog)
if ok then
    print("#caught=nothing")
    print("#returned=" .. result)
else
    print("#caught=" .. tostring(result))
end
raiseWhen = ""
print("@Result " .. showDialog())
