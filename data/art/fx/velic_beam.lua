-- The Velic ray's beam: a hot orange ribbon held on the muzzle and reaching out as far as the
-- ray carries (the fire's own length is 1, so "Length" is in units), flickering a little along
-- its length; seen from afar it thins to a line.
fx = {
  style = "STYLE_BEAM",
  properties = {
    { name = "Duration", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "Loop", type = "VARTYPE_BOOL", value = 1 },
    { name = "Blending", type = "VARTYPE_INT", value = 2 },
    { name = "Texture", type = "VARTYPE_STRING", value = "Data:art/fx/beam.tga" },
    { name = "Length", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 900, 1, 900 } },
    { name = "Noise", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.01, 0.5, 0.02, 1, 0.01 } },
    { name = "Segments", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 4, 1, 4 } },
    { name = "Texture_U_Offset", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0, 1, 2 } },
    { name = "Texture_U_Repeat", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 6, 1, 6 } },
    { name = "Width", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 3, 0.5, 3.6, 1, 3 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 1, 0.6, 0.25, 1 }, entry_01 = { 0.5, 1, 0.8, 0.45, 1 }, entry_02 = { 1, 1, 0.6, 0.25, 1 } } },
    { name = "WidthEpsilon", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "LineDistance", type = "VARTYPE_FLOAT", value = 4000 },
  },
}
