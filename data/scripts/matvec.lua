-- Vector helpers of the object-script states.

-- The sum and the difference of two three-component vectors given as tables {x, y, z}.
function vecAdd(a, b)
  return { a[1] + b[1], a[2] + b[2], a[3] + b[3] }
end

function vecSub(a, b)
  return { a[1] - b[1], a[2] - b[2], a[3] - b[3] }
end

-- The dot product of two such vectors.
function vecDot(a, b)
  return a[1] * b[1] + a[2] * b[2] + a[3] * b[3]
end
