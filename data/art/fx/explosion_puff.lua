-- One puff of smoke: it billows out slowly, turning, and thins away.
fx = {
  style = "STYLE_RING",
  properties = {
    { name = "Duration", type = "VARTYPE_FLOAT", value = 3 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 4, 1, 12 } },
    { name = "RadiusEpsilon", type = "VARTYPE_FLOAT", value = 0.4 },
    { name = "RateEpsilon", type = "VARTYPE_FLOAT", value = 0.3 },
    { name = "SpinZ", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 3, 1, 1 } },
    { name = "SpinEpsilonZ", type = "VARTYPE_FLOAT", value = 1 },
    { name = "SpinRandom", type = "VARTYPE_BOOL", value = 1 },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 0.6, 0.55, 0.5, 0.8 }, entry_01 = { 1, 0.3, 0.3, 0.3, 0 } } },
    { name = "Billboard", type = "VARTYPE_BOOL", value = 1 },
    { name = "Blending", type = "VARTYPE_INT", value = 1 },
    { name = "Texture", type = "VARTYPE_STRING", value = "Data:art/fx/puff.tga" },
    { name = "UseDepthSort", type = "VARTYPE_BOOL", value = 1 },
  },
}
