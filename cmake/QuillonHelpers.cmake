# Small helpers that keep the per-folder CMake files short and alike.

# quillon_add_library(<name> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# Builds the static library quillon_<name>; the repository root is its include root, so
# headers are included as "core/CIOTextFile.h".
function(quillon_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(target quillon_${name})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# quillon_add_test(<name> SOURCES <files...> [DEPS <targets...>] [LABELS <labels...>] [GUI])
# Builds one GoogleTest program and registers its tests with CTest. The test main creates a
# QCoreApplication (a QApplication with GUI). Every test runs with a private QUILLON_HOME and
# the offscreen Qt platform, so no test touches the user's folders or needs a display.
function(quillon_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS;LABELS" ${ARGN})
  set(target test_${name})
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_GUI)
    set(main quillon_testmain_gui)
  else()
    set(main quillon_testmain)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ${main} quillon_testsupport GTest::gtest GTest::gmock)
  set(home "${CMAKE_BINARY_DIR}/testhome/${name}")
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      # One variable only: gtest_discover_tests splits a list value into separate arguments.
      # The test main chooses the offscreen platform and DataPath knows the data folder.
      ENVIRONMENT "QUILLON_HOME=${home}"
      LABELS "${ARG_LABELS}")
endfunction()

# quillon_add_fuzz(<name> SOURCES <files...> [DEPS <targets...>])
# Builds the libFuzzer program fuzz_<name> (only with QUILLON_FUZZ, see scripts/fuzz).
function(quillon_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()
