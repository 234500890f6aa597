-- The window a Velic ship opens to enter or leave hyperspace: a green sheet that sweeps along
-- the hull and closes, framed by two pale scrolling outlines.
fx = {
  style = "STYLE_HYPERSPACE",
  properties = {
    { name = "Duration", type = "VARTYPE_FLOAT", value = 6 },
    { name = "Width", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0, 0.15, 1, 0.85, 1, 1, 0 } },
    { name = "Height", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.1, 0.15, 1, 0.85, 1, 1, 0.1 } },
    { name = "Offset", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 0, 0, -0.5 }, entry_01 = { 0.15, 0, 0, -0.5 }, entry_02 = { 0.85, 0, 0, 0.5 }, entry_03 = { 1, 0, 0, 0.5 } } },
    { name = "LineWidth", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 2, 1, 2 } },
    { name = "EdgeTexture_U_Offset", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0, 1, 4 } },
    { name = "EdgeTexture_U_Repeat", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 4, 1, 4 } },
    { name = "EdgeTexture2_U_Offset", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0, 1, -3 } },
    { name = "EdgeTexture2_U_Repeat", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 2, 1, 2 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 0.35, 1, 0.6, 0 }, entry_01 = { 0.15, 0.5, 1, 0.75, 0.5 }, entry_02 = { 0.85, 0.5, 1, 0.75, 0.5 }, entry_03 = { 1, 0.35, 1, 0.6, 0 } } },
    { name = "EdgeColour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 0.75, 1, 0.85, 0 }, entry_01 = { 0.15, 0.9, 1, 0.95, 1 }, entry_02 = { 0.85, 0.9, 1, 0.95, 1 }, entry_03 = { 1, 0.75, 1, 0.85, 0 } } },
    { name = "Blending", type = "VARTYPE_INT", value = 1 },
    { name = "Texture", type = "VARTYPE_STRING", value = "Data:art/fx/hyperspace_sheet.tga" },
    { name = "EdgeTexture", type = "VARTYPE_STRING", value = "Data:art/fx/streak.tga" },
    { name = "EdgeTexture2", type = "VARTYPE_STRING", value = "Data:art/fx/beam.tga" },
  },
}
