# Script mode (cmake -P): writes one C++ source holding every file under ASSETS_DIR as a byte array,
# plus the name table that platform/embedded.cpp reads. Arguments: -DASSETS_DIR=... -DOUTPUT=...
# Hidden files (".gitkeep" and the like) are left out; names are relative to ASSETS_DIR with "/".
if(NOT ASSETS_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "embed_assets.cmake needs -DASSETS_DIR=<folder> -DOUTPUT=<file.cpp>")
endif()

file(GLOB_RECURSE assets LIST_DIRECTORIES false RELATIVE "${ASSETS_DIR}" "${ASSETS_DIR}/*")
list(FILTER assets EXCLUDE REGEX "(^|/)\\.")
list(SORT assets)

set(arrays "")
set(entries "")
set(index 0)
foreach(asset ${assets})
  file(READ "${ASSETS_DIR}/${asset}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  if(size EQUAL 0)
    set(bytes "0")  # a C++ array cannot be empty; the table still says 0 bytes
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Break the literal into lines of 32 bytes so that compilers and editors stay comfortable.
    string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n    " bytes "${bytes}")
  endif()
  string(REPLACE "\\" "\\\\" c_name "${asset}")
  string(REPLACE "\"" "\\\"" c_name "${c_name}")
  string(APPEND arrays "// ${c_name}\nalignas(16) const uint8_t kAsset${index}[] = {\n    ${bytes}};\n\n")
  string(APPEND entries "    {\"${c_name}\", kAsset${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated at build time from assets/ by cmake/embed_assets.cmake; do not edit.\n")
string(APPEND content "#include \"platform/embedded.h\"\n\nnamespace platform {\nnamespace {\n\n")
string(APPEND content "${arrays}")
string(APPEND content "}  // namespace\n\n")
# A sentinel entry keeps the array non-empty when assets/ holds nothing.
string(APPEND content "extern const GeneratedAsset kGeneratedAssets[] = {\n${entries}    {nullptr, nullptr, 0},\n};\n")
string(APPEND content "extern const size_t kGeneratedAssetCount = ${index};\n\n}  // namespace platform\n")

# Rewrite only on change, so that an unchanged asset folder does not recompile the table.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
