# Helpers shared by the layer, test and benchmark folders.

# qv_add_layer(name dir): a static library from every .cpp under dir, with the repository root on
# the include path so that code includes "platform/files.h", "engine/entity.h" and so on.
function(qv_add_layer name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(NOT sources)
    # A layer whose folder has no code yet still builds, so the layers above can link it.
    set(empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE ${empty} "// empty layer\n")
    set(sources ${empty})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# qv_add_test_folder(dir libs...): one GoogleTest program per .cpp in dir (so a broken test file
# never stops the others from building), each registered with CTest under its folder and file name.
# Files named *_support.cpp are helpers linked into every program of the folder instead.
function(qv_add_test_folder dir)
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp")
  file(GLOB support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp")
  string(REPLACE "/" "_" prefix "${dir}")
  foreach(test_source ${tests})
    get_filename_component(stem ${test_source} NAME_WE)
    set(target "${prefix}_${stem}")
    add_executable(${target} ${test_source} ${support})
    target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    add_test(NAME "${dir}/${stem}" COMMAND ${target})
    set_tests_properties("${dir}/${stem}" PROPERTIES TIMEOUT 300
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    if(QV_SANITIZE)
      # Mesa's driver leaves leaks behind once a GL context closes and the driver is unloaded; their
      # frames have no module name, so no suppression can match them. Programs that open GL keep
      # the address and undefined-behaviour checks but skip the leak check.
      file(READ ${test_source} source_text)
      string(REGEX MATCH "gl_test_window\\.h|overlay_world_fixture\\.h|Graphics3D\\(|OpenGraphics\\(" opens_gl "${source_text}")
      set(sanitizer_env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
      if(opens_gl)
        list(APPEND sanitizer_env "ASAN_OPTIONS=detect_leaks=0")
      endif()
      set_tests_properties("${dir}/${stem}" PROPERTIES ENVIRONMENT "${sanitizer_env}")
    endif()
  endforeach()
endfunction()
