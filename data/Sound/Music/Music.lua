-- The music tracks: streamed, looping until the game stops or changes them.
patch = PT_Stream
priority = 100
maxPolyphony = 2
loopCount = SV_LoopForever
