# Puts the Home's first "Settings.txt" and "Logs/" into FOLDER (beside qvhome); run with cmake -P at
# every build. A "Settings.txt" already there is the user's and is never touched. DEFAULTS, when given,
# names a file that always holds what a fresh "Settings.txt" gets, for the tests.
#
# The file is full screen on the first monitor with the program's own defaults, except for line 6: the
# default VRAM scope of 64 MB shows only about 40 of the 100 pictures of a "Circle" batch. Line 6 is
# made large enough for a whole batch of the largest shape at the texture quality of line 1:
# - every picture of a generated set is one texture of at most MaxTextureSide(quality) = 64 << quality
#   pixels a side, 4 bytes a pixel (core/picture_loading.cpp; the spark and button textures are
#   counted apart, below);
# - TImageSet::PrepPictures counts a shown card twice its texture against the scope;
# - backgrounds are fitted first and may take 15 % of the budget, which leaves the cards 85 %;
# - the budget is the scope less ReservedVram: the screen's width x height x 8 bytes
#   (core/camera_rig.cpp), here for full screen on monitors up to 3840 x 2160, and the spark and
#   the three show buttons (64 x 64 and 128 x 128 pictures), given a whole MB.
# tests/home/default_settings_test.cpp loads such batches under the file this script writes.
cmake_minimum_required(VERSION 3.20)

if(NOT FOLDER)
  message(FATAL_ERROR "default_settings.cmake: FOLDER is not set")
endif()

set(texture_quality 3)        # line 1, the program's default TextureQuality
set(largest_batch 200)        # the largest ShapeMaxPics (core/shapes.cpp)
set(largest_screen_width 3840)
set(largest_screen_height 2160)
set(overlay_bytes 1048576)
set(bytes_per_mb 1048576)

math(EXPR texture_side "64 << ${texture_quality}")
math(EXPR picture_bytes "${texture_side} * ${texture_side} * 4")
math(EXPR cards_bytes "${largest_batch} * ${picture_bytes} * 2")
math(EXPR budget_bytes "(${cards_bytes} * 100 + 84) / 85")
math(EXPR reserved_bytes "${largest_screen_width} * ${largest_screen_height} * 8 + ${overlay_bytes}")
math(EXPR vram_scope_mb "(${budget_bytes} + ${reserved_bytes} + ${bytes_per_mb} - 1) / ${bytes_per_mb}")

# Texture quality, pointer shown, no window size or refresh (full screen), the VRAM scope in MB, the
# bar-only loading screen, and 0 for the picture and memory limits, which keeps the program's own.
set(text "${texture_quality}\n0\n0\n0\n0\n${vram_scope_mb}\n0\n0\n0\n")

if(DEFAULTS)
  set(old "")
  if(EXISTS "${DEFAULTS}")
    file(READ "${DEFAULTS}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${DEFAULTS}" "${text}")
  endif()
endif()

file(MAKE_DIRECTORY "${FOLDER}/Logs")
set(settings "${FOLDER}/Settings.txt")
if(NOT EXISTS "${settings}")
  file(WRITE "${settings}" "${text}")
  message(STATUS "Wrote ${settings} (VRAM scope ${vram_scope_mb} MB)")
endif()
