-- Interface clicks: flat, quick, never more than two at once.
patch = PT_2D
priority = 80
maxPolyphony = 2
