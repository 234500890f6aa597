-- The deep field's sun: a flare on the background, far along +z and a little above.
lensflares = {
  { name = "sun", position = { 0.35, 0.25, 1 } },
}
