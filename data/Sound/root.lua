-- The sound tree's root settings, inherited by every folder and sound below it.
-- Sounds are coded for the streamed-audio mixer and play in 2-D unless a folder says otherwise.
compression = CT_NMA_BR22
patch = PT_2D
priority = 50
maxPolyphony = 4
volume = 1
