-- The subtitle themes and the screen regions the subtitle screen shows them in.
-- addTheme(index, {red, green, blue}, fade in, fade out, flag, speaker icon format, icon count):
-- the icons are "UI/SpeechIcons/" and the format with its "#" replaced by 0, 1, ...
-- addRegion(index, text element, icon element, alternative text element).

-- Speakers: fleet command, the intelligence officer, the Tarn and the Velic captains.
addTheme(0, {120, 200, 255}, 0.2, 0.4, 1, "fleetcommand#.tga", 2)
addTheme(1, {150, 255, 170}, 0.2, 0.4, 1, "intelligence#.tga", 2)
addTheme(2, {200, 215, 230}, 0.2, 0.4, 1, "tarncaptain#.tga", 1)
addTheme(3, {235, 180, 110}, 0.2, 0.4, 1, "veliccaptain#.tga", 1)
-- The time counter.
addTheme(13, {255, 230, 140}, 0, 0, 0, "", 0)
-- Location cards and messages.
addTheme(15, {230, 235, 240}, 0.5, 0.8, 0, "", 0)

addRegion(0, "lblTitle", "", "")
addRegion(1, "lblSpeech", "imgSpeaker", "lblSpeechNarrow")
addRegion(2, "lblChatter", "imgChatter", "")
addRegion(3, "lblLocation", "", "")
addRegion(4, "lblCounter", "", "")
addRegion(5, "lblMessage", "", "")
addRegion(6, "lblHint", "", "")
