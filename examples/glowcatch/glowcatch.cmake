# glowcatch.cmake - the game example: its program, its media made by the
# scripts beside it, and the one-file game (the program with its media packed
# onto it by ztxpack).
#
#   example_glowcatch   the program alone; reads Media/... beside itself
#   glowcatch           build/glowcatch: the program and its data pack in one file
set(ZTX_GAME_DIR ${CMAKE_SOURCE_DIR}/examples/glowcatch)
ztx_add_program(example_glowcatch ${ZTX_GAME_DIR}/glowcatch.cpp)

find_program(ZTX_PYTHON3 python3)
find_program(ZTX_SOX sox)
if(NOT ZTX_PYTHON3 OR NOT ZTX_SOX)
  message(STATUS "glowcatch: the one-file game needs python3 and sox (tools/install-deps.sh --run)")
  return()
endif()

set(media ${CMAKE_BINARY_DIR}/glowcatch_media/Media)
set(art orb.png rock.png cart.png heart.png spark.png sky.png glowfont.png)
set(sounds start.wav catch.wav hit.wav over.wav tune.wav)
list(TRANSFORM art PREPEND ${media}/ OUTPUT_VARIABLE art_files)
list(TRANSFORM sounds PREPEND ${media}/ OUTPUT_VARIABLE sound_files)
add_custom_command(OUTPUT ${art_files}
  COMMAND ${ZTX_PYTHON3} ${ZTX_GAME_DIR}/make_art.py ${media}
  DEPENDS ${ZTX_GAME_DIR}/make_art.py
  COMMENT "glowcatch: drawing the art")
add_custom_command(OUTPUT ${sound_files}
  COMMAND bash ${ZTX_GAME_DIR}/make_sounds.sh ${media}
  DEPENDS ${ZTX_GAME_DIR}/make_sounds.sh
  COMMENT "glowcatch: making the sounds")
# The pack goes onto a copy of the program, which then replaces the game in one
# step, so a failed pack never leaves a half-made game behind.
set(game ${CMAKE_BINARY_DIR}/glowcatch)
add_custom_command(OUTPUT ${game}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:example_glowcatch> ${game}.part
  COMMAND $<TARGET_FILE:ztxpack> build --best --append ${game}.part ${art_files} ${sound_files}
  COMMAND ${CMAKE_COMMAND} -E rename ${game}.part ${game}
  DEPENDS example_glowcatch ztxpack ${art_files} ${sound_files}
  COMMENT "glowcatch: packing the media onto the program")
add_custom_target(glowcatch_game ALL DEPENDS ${game})
