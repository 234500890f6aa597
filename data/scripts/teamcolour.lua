-- The colours of the player slots: key n is slot n - 1, key 7 every other slot.
-- Each entry: base colour, stripe colour, badge texture, trail colour (fewer than three
-- numbers: the base colour), trail colour texture (optional).
teamcolours = {
  [1] = { {0.20, 0.45, 0.85}, {0.90, 0.90, 0.95}, nil, {0.30, 0.60, 1.00} },
  [2] = { {0.80, 0.20, 0.15}, {0.95, 0.85, 0.30}, nil, {1.00, 0.40, 0.20} },
  [3] = { {0.25, 0.65, 0.30}, {0.85, 0.95, 0.85}, nil, {0.40, 1.00, 0.40} },
  [4] = { {0.85, 0.65, 0.15}, {0.30, 0.20, 0.10}, nil, {1.00, 0.80, 0.30} },
  [5] = { {0.55, 0.30, 0.75}, {0.95, 0.80, 1.00}, nil, {0.80, 0.50, 1.00} },
  [6] = { {0.20, 0.70, 0.75}, {0.10, 0.20, 0.25}, nil, {0.40, 0.95, 1.00} },
  [7] = { {0.60, 0.60, 0.60}, {0.30, 0.30, 0.30}, nil, {0.80, 0.80, 0.80} },
}
