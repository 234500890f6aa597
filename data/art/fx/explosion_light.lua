-- The light of an explosion: a hot orange light that reaches out fast and dies with the flash.
fx = {
  style = "STYLE_LIGHT",
  properties = {
    { name = "Duration", type = "VARTYPE_FLOAT", value = 1.2 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 60, 0.2, 160, 1, 40 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 1, 0.9, 0.6, 1 }, entry_01 = { 0.3, 1, 0.55, 0.2, 1 }, entry_02 = { 1, 0, 0, 0, 1 } } },
    { name = "Priority", type = "VARTYPE_INT", value = 0 },
  },
}
