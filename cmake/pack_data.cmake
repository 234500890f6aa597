# Builds the bundled data and packs it: run with cmake -P.
#   SOURCE_DIR  the source tree: data/ (loose files, packed as they are) and datasrc/ (textures,
#               model and animation descriptions, the font list and the sound recipes, generated here)
#   WORK        a scratch folder, emptied first
#   OUT         where the archives go: "Voidreach2.big", "Music.big", and one "<locale>.big" and
#               one "<locale>Speech.big" per folder of data/locale
#   TEXGEN, VODTOOL, MADTOOL, BIGTOOL, FONTC, SNDTOOL  the tools
#   FACE_DIR    the folder of the TrueType faces the font list names
#   FACE_LICENSE  the faces' licence, copied beside every folder of fonts
#   REFERENCE   (optional) a folder of archives the new ones must equal byte for byte; both
#               sets must then pass "bigtool verify"
# Inputs are walked in sorted order and nothing records a time, so two runs give equal bytes.
foreach(var SOURCE_DIR WORK OUT TEXGEN VODTOOL MADTOOL BIGTOOL FONTC SNDTOOL FACE_DIR FACE_LICENSE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pack_data.cmake needs -D${var}=...")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}\n${out}${err}")
  endif()
endfunction()

# Lines of a list file without blanks and "#" comments.
function(read_list file out)
  file(STRINGS ${file} lines)
  set(kept "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    list(APPEND kept "${line}")
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/textures ${WORK}/models ${WORK}/main ${OUT})

# Textures: "<name> <pattern> <size> <seed> <base> <accent>" per line.
read_list(${SOURCE_DIR}/datasrc/textures.txt textures)
foreach(line IN LISTS textures)
  separate_arguments(args UNIX_COMMAND "${line}")
  list(POP_FRONT args name)
  # A name with a folder is a picture of the tree itself (interface icons); the others are the
  # models' own.
  if(name MATCHES "/")
    get_filename_component(folder ${WORK}/main/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    run(${TEXGEN} ${args} ${WORK}/main/${name}.tga)
  else()
    run(${TEXGEN} ${args} ${WORK}/textures/${name}.tga)
  endif()
endforeach()

# The main tree: the loose files without the locales' own folders, which go to their archives.
file(COPY ${SOURCE_DIR}/data/ DESTINATION ${WORK}/main)
file(GLOB locales LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/data/locale ${SOURCE_DIR}/data/locale/*)
list(SORT locales)
set(locale_dirs "")
foreach(locale IN LISTS locales)
  if(IS_DIRECTORY ${SOURCE_DIR}/data/locale/${locale})
    file(REMOVE_RECURSE ${WORK}/main/locale/${locale})
    list(APPEND locale_dirs ${locale})
  endif()
endforeach()

# Runs a tool over the "<source> <path of the file in the tree>" lines of list: the tool's
# arguments, then <source folder>/<source> and the file in the tree.
function(generate list source_folder)
  read_list(${list} lines)
  foreach(line IN LISTS lines)
    separate_arguments(args UNIX_COMMAND "${line}")
    list(GET args 0 source)
    list(GET args 1 target)
    get_filename_component(folder ${WORK}/main/${target} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    run(${ARGN} ${source_folder}/${source} ${WORK}/main/${target})
  endforeach()
endfunction()

# Models: "<description> <path of the model file in the tree>" per line; a description names
# its pictures relative to itself ("../textures/<name>.tga").
file(COPY ${SOURCE_DIR}/datasrc/models/ DESTINATION ${WORK}/models)
generate(${SOURCE_DIR}/datasrc/models.txt ${WORK}/models ${VODTOOL} build)
# Animations: madtool's text descriptions.
generate(${SOURCE_DIR}/datasrc/anims.txt ${SOURCE_DIR}/datasrc/anims ${MADTOOL} write)

# Fonts: "<path of the font file in the tree> <font name> <em size at 800> <Style>=<face>..." per
# line, the faces named in FACE_DIR; the faces' licence goes beside each folder of fonts.
read_list(${SOURCE_DIR}/datasrc/fonts.txt fonts)
foreach(line IN LISTS fonts)
  separate_arguments(args UNIX_COMMAND "${line}")
  list(POP_FRONT args target name size)
  set(faces "")
  foreach(face IN LISTS args)
    string(REPLACE "=" "=${FACE_DIR}/" face "${face}")
    list(APPEND faces "${face}")
  endforeach()
  get_filename_component(folder ${WORK}/main/${target} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  run(${FONTC} ${WORK}/main/${target} "${name}" ${size} ${faces})
  file(COPY_FILE ${FACE_LICENSE} ${folder}/fonts-license.txt ONLY_IF_DIFFERENT)
endforeach()

# Sounds: "<recipe in datasrc/sounds> <path of the coded file in the tree>" per line.
generate(${SOURCE_DIR}/datasrc/sounds.txt ${SOURCE_DIR}/datasrc/sounds ${SNDTOOL} encode)

# The music and the chatter leave the main tree for archives of their own, which the sound
# engine's start-up adds: "Music.big", and one speech archive per locale ("<locale>Speech.big";
# the chatter is made of tones, so every locale gets the same lines).
file(MAKE_DIRECTORY ${WORK}/music/Sound ${WORK}/speech/Sound)
file(RENAME ${WORK}/main/Sound/Music ${WORK}/music/Sound/Music)
file(RENAME ${WORK}/main/Sound/Speech ${WORK}/speech/Sound/Speech)

set(archives Voidreach2.big Music.big)
run(${BIGTOOL} pack ${OUT}/Voidreach2.big -toc Data Data ${WORK}/main -quiet)
run(${BIGTOOL} pack ${OUT}/Music.big -toc Music Data ${WORK}/music -quiet)
foreach(locale IN LISTS locale_dirs)
  run(${BIGTOOL} pack ${OUT}/${locale}.big -toc ${locale} Locale ${SOURCE_DIR}/data/locale/${locale} -quiet)
  run(${BIGTOOL} pack ${OUT}/${locale}Speech.big -toc Speech Data ${WORK}/speech -quiet)
  list(APPEND archives ${locale}.big ${locale}Speech.big)
endforeach()

if(DEFINED REFERENCE)
  foreach(archive IN LISTS archives)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${archive} ${REFERENCE}/${archive}
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "${archive}: a second packing differs from ${REFERENCE}/${archive}")
    endif()
    run(${BIGTOOL} verify ${OUT}/${archive})
    run(${BIGTOOL} verify ${REFERENCE}/${archive})
  endforeach()
endif()
