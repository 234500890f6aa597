-- Helpers every object-script state has before its libraries open.

-- A new table holding the entries of every table given, later ones winning.
function mergeTables(...)
  local result = {}
  for i = 1, arg.n do
    for key, value in arg[i] do
      result[key] = value
    end
  end
  return result
end

-- value held within low and high.
function clamp(value, low, high)
  if value < low then return low end
  if value > high then return high end
  return value
end
