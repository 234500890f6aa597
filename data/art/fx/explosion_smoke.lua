-- The smoke of an explosion: a few dark puffs drifting apart as they fade.
fx = {
  style = "STYLE_SPRAY",
  properties = {
    { name = "Emitter_Duration", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "Emitter_Rate", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 24, 1, 8 } },
    { name = "Emitter_Deviation", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 360, 1, 360 } },
    { name = "Particle_Speed", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 6, 1, 3 } },
    { name = "Emitter_Drag", type = "VARTYPE_FLOAT", value = 0.95 },
    { name = "Particle_Fx", type = "VARTYPE_STRING", value = "explosion_puff" },
    { name = "Force_First", type = "VARTYPE_BOOL", value = 1 },
  },
}
