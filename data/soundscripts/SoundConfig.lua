-- The game's sound settings.

-- Music volume by the nearest ship's distance, one table per music type (the fourth also
-- serves stingers): full volume beyond distanceMax, volMin (volMinActive while that ship
-- fights) within distanceMin, fades of fadeTime seconds.
MusicTuning = {
  { volMax = 1.0, volMin = 0.5, volMinActive = 0.3, distanceMax = 10000, distanceMin = 500, fadeTime = 5.0 },
  { volMax = 1.0, volMin = 0.4, volMinActive = 0.25, distanceMax = 8000, distanceMin = 500, fadeTime = 4.0 },
  { volMax = 0.9, volMin = 0.5, volMinActive = 0.4, distanceMax = 12000, distanceMin = 800, fadeTime = 6.0 },
  { volMax = 1.0, volMin = 0.8, volMinActive = 0.8, distanceMax = 10000, distanceMin = 500, fadeTime = 1.0 },
}

SensorsVolFactor = 0.5
CameraMaxVelocity = 1000
SpeechVolDuckingLevel = 0.7
FEmusicVol = 1.0
-- The menus' music.
FEMusic = "Data:Sound/Music/ambient"
EnableAmbient = 1
EnableMusic = 1
MaxAmbients = 24
SpeechQueueTimeout = 5.0
SpeechQueueInterruptPriority = 100
