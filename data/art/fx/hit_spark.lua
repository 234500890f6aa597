-- A hit: a quick burst of hot sparks thrown back off the struck surface.
fx = {
  style = "STYLE_SPRAY",
  properties = {
    { name = "Emitter_Duration", type = "VARTYPE_FLOAT", value = 0.2 },
    { name = "Emitter_Rate", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 120, 1, 0 } },
    { name = "Emitter_Deviation", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 70, 1, 90 } },
    { name = "Particle_Speed", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 60, 1, 30 } },
    { name = "Emitter_Drag", type = "VARTYPE_FLOAT", value = 0.8 },
    { name = "Particle_Fx", type = "VARTYPE_STRING", value = "hit_spark_glint" },
    { name = "Particle_Dynamics", type = "VARTYPE_INT", value = 0 },
    { name = "Force_First", type = "VARTYPE_BOOL", value = 1 },
  },
}
