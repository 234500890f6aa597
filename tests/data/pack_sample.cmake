# Packs a sample of the bundled data with this build's tools: run with cmake -P and the
# data packing's arguments (VR2_PACK_ARGS) and WORK, a scratch folder. The sample takes a few
# lines of each of the tree's lists (a model's texture and a picture of the tree, a model, an
# animation, a font, and a sound of the main archive, of the music's and of the speech's) with
# the locale folders, so that every tool runs on inputs of its own kind and every archive is
# made. Each tool's file must be there and each archive must pass the archive check. The
# sanitizer flavour takes the archives the normal flavour packed, so this is where its tools
# run under the sanitizers (that packing twice gives equal bytes is the normal flavour's test
# "data.pack").
cmake_minimum_required(VERSION 3.20)

foreach(var SOURCE_DIR WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pack_sample.cmake needs -D${var}=...")
  endif()
endforeach()

set(sample ${WORK}/source)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${sample}/datasrc/models ${sample}/datasrc/anims ${sample}/datasrc/sounds ${sample}/data)

# The lines of the tree's list <name> whose first word is one of ARGN, written to the sample's.
function(sample_list name)
  set(wanted ${ARGN})
  file(STRINGS ${SOURCE_DIR}/datasrc/${name} lines)
  set(kept "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[^ \t]+" first "${line}")
    if(first IN_LIST wanted)
      string(APPEND kept "${line}\n")
      list(REMOVE_ITEM wanted ${first})
    endif()
  endforeach()
  if(wanted)
    message(FATAL_ERROR "datasrc/${name} has no line for ${wanted}")
  endif()
  file(WRITE ${sample}/datasrc/${name} "${kept}")
endfunction()

sample_list(textures.txt rock_grey UI/CommandIcons/move)
sample_list(models.txt pebble_grey.lua)
sample_list(anims.txt tarn_carrier.txt)
sample_list(fonts.txt UI/Font/default.qcf)
sample_list(sounds.txt ui_click.txt ambient.txt chatter_ready.txt)
file(COPY ${SOURCE_DIR}/datasrc/models/pebble_grey.lua DESTINATION ${sample}/datasrc/models)
file(COPY ${SOURCE_DIR}/datasrc/anims/tarn_carrier.txt DESTINATION ${sample}/datasrc/anims)
foreach(recipe ui_click ambient chatter_ready)
  file(COPY ${SOURCE_DIR}/datasrc/sounds/${recipe}.txt DESTINATION ${sample}/datasrc/sounds)
endforeach()
file(COPY ${SOURCE_DIR}/data/locale DESTINATION ${sample}/data)

# The packing's own arguments, with the sample in place of the tree.
set(pack_args "")
foreach(var TEXGEN VODTOOL MADTOOL BIGTOOL FONTC SNDTOOL FACE_DIR FACE_LICENSE)
  list(APPEND pack_args -D${var}=${${var}})
endforeach()
list(APPEND pack_args -DSOURCE_DIR=${sample})

function(pack work out)
  execute_process(COMMAND ${CMAKE_COMMAND} ${pack_args} -DWORK=${work} -DOUT=${out} ${ARGN}
                          -P ${SOURCE_DIR}/cmake/pack_data.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "packing the sample failed:\n${output}")
  endif()
endfunction()

pack(${WORK}/first ${WORK}/first/archives)
foreach(made main/Pebble/Grey_Pebble/Grey_Pebble.vod main/UI/CommandIcons/move.tga
             main/Ship/Tarn_Carrier/Tarn_Carrier.mad main/UI/Font/default.qcf main/Sound/SFX/UI/click.nmx
             music/Sound/Music/ambient.nmx speech/Sound/Speech/AllShips/ready.nmx
             archives/Voidreach2.big archives/Music.big archives/English.big archives/EnglishSpeech.big)
  set(size 0)
  if(EXISTS ${WORK}/first/${made})
    file(SIZE ${WORK}/first/${made} size)
  endif()
  if(NOT size GREATER 0)
    message(FATAL_ERROR "the sample's packing left ${made} missing or empty")
  endif()
endforeach()
foreach(archive Voidreach2 Music English EnglishSpeech)
  execute_process(COMMAND ${BIGTOOL} verify ${WORK}/first/archives/${archive}.big
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${archive}.big of the sample fails the archive check:\n${output}")
  endif()
endforeach()
