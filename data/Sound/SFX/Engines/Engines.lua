-- The ships' engine and hull hums: positional emitters that loop until their ship drops them.
patch = PT_3D
loopCount = SV_LoopForever
