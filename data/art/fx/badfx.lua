-- The effect that stands in for every effect type whose own file is missing or does not load:
-- a combo of no effects, which shows nothing and ends at its first update.
fx = {
  style = "STYLE_COMBO",
  properties = {},
}
