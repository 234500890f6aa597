-- The shock of an explosion: sparks thrown out on every side.
fx = {
  style = "STYLE_SPRAY",
  properties = {
    { name = "Emitter_Duration", type = "VARTYPE_FLOAT", value = 0.3 },
    { name = "Emitter_Rate", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 300, 1, 0 } },
    { name = "Emitter_Deviation", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 360, 1, 360 } },
    { name = "Emitter_Volume", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 4, 4, 4 }, entry_01 = { 1, 6, 6, 6 } } },
    { name = "Particle_Speed", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 80, 1, 40 } },
    { name = "Emitter_Drag", type = "VARTYPE_FLOAT", value = 0.9 },
    { name = "Particle_Scale", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 2, 1, 1 } },
    { name = "Particle_Fx", type = "VARTYPE_STRING", value = "hit_spark_glint" },
    { name = "Force_First", type = "VARTYPE_BOOL", value = 1 },
  },
}
