-- The chatter every ship may speak: flat and above the battle's sounds, one line at a time.
patch = PT_2D
priority = 90
maxPolyphony = 1
