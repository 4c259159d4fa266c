# Small helpers that keep the per-folder CMake files short and alike.
#
# Build speed. Every library and test program made with these helpers is built
#   - as a unity build: its sources are compiled in batches of QUILLON_UNITY_BATCH_SIZE files, each batch
#     one translation unit (a generated file that #includes the sources one after the other);
#   - with a precompiled header of the standard and Qt headers most files include, shared between all
#     targets of the same kind (library or test program, with or without Qt Widgets) through REUSE_FROM.
# Both are automatic for targets added later. What a source file must therefore avoid:
#   - names that repeat in another file of the same target at file scope, also inside an anonymous
#     namespace or as a static function or variable: in a batch they become one scope. Give such helpers
#     a file-specific name (or put them in a namespace named after the file);
#   - `using namespace` at file scope in a .cpp file, which leaks into the files after it in the batch;
#   - macros that are not #undef'd at the end of the file;
#   - depending on a header being absent: the precompiled headers (QUILLON_PCH_* below) are included
#     first in every file, so e.g. QObject's `emit`, `signals` and `slots` macros are always defined.
# Ways out, narrowest first:
#   - one file: set_source_files_properties(File.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
#     (it is then compiled on its own; the precompiled header still applies);
#   - one target: NO_UNITY (and/or NO_PCH) in quillon_add_library / quillon_add_test;
#   - the whole build: -DQUILLON_UNITY=OFF, -DQUILLON_PCH=OFF (e.g. to check that every file compiles
#     on its own: each must still include what it uses). scripts/check-includes does that check without
#     building: each source file's compile command from such a build, run with -fsyntax-only.
include_guard(GLOBAL)

option(QUILLON_UNITY "Compile each library and test program in batches (unity build)" ON)
set(QUILLON_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch")
# GCC's precompiled headers are not byte-reproducible and ccache hashes them: a warm rebuild in the same
# build folder hits the cache, a fresh build folder does not (for the files that use them). A CI that keeps
# a ccache between fresh clones is better off with -DQUILLON_PCH=OFF.
option(QUILLON_PCH "Precompile the standard and Qt headers most files include" ON)

# Headers in the precompiled headers. Only headers many files include and that rarely change belong
# here; each kind adds to the ones before it.
set(QUILLON_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <limits> <map> <memory> <mutex> <optional> <set> <stdexcept> <string> <string_view> <thread>
  <unordered_map> <utility> <vector>)
set(QUILLON_PCH_QT_CORE
  <QByteArray> <QByteArrayView> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
  <QList> <QObject> <QString> <QStringList> <QStringView> <QTextStream>)
set(QUILLON_PCH_QT_WIDGETS
  <QApplication> <QWidget> <QDialog> <QMainWindow> <QLabel> <QPushButton> <QLayout> <QPainter>)
set(QUILLON_PCH_TEST <gtest/gtest.h>)

# True (in out_var) when target links Qt6::Widgets, directly or through its dependencies.
function(_quillon_links_widgets target out_var)
  set(todo ${target})
  set(seen)
  set(found OFF)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
    endif()
    if(t STREQUAL "Qt6::Widgets" OR aliased STREQUAL "Qt6::Widgets")
      set(found ON)
      break()
    endif()
    get_target_property(imported ${t} IMPORTED)
    get_target_property(type ${t} TYPE)
    set(props INTERFACE_LINK_LIBRARIES)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND props LINK_LIBRARIES)
    endif()
    foreach(p ${props})
      get_target_property(libs ${t} ${p})
      if(libs)
        foreach(lib ${libs})
          # $<LINK_ONLY:x> as static libraries list their private dependencies.
          if(lib MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
            set(lib ${CMAKE_MATCH_1})
          endif()
          if(NOT lib MATCHES "^\\$<" AND TARGET ${lib})
            list(APPEND todo ${lib})
          endif()
        endforeach()
      endif()
    endforeach()
  endwhile()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# The target that builds the shared precompiled header of one kind (core, widgets, test_core,
# test_widgets); made on first use.
function(_quillon_pch_donor kind out_var)
  set(donor quillon_pch_${kind})
  if(NOT TARGET ${donor})
    set(src ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "// Compiles the shared precompiled header; empty on purpose.\n")
    endif()
    add_library(${donor} OBJECT ${src})
    set_target_properties(${donor} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    set(headers ${QUILLON_PCH_STD} ${QUILLON_PCH_QT_CORE})
    set(libs Qt6::Core)
    if(kind MATCHES "widgets")
      list(APPEND headers ${QUILLON_PCH_QT_WIDGETS})
      list(APPEND libs Qt6::Widgets)
    endif()
    if(kind MATCHES "^test_")
      list(APPEND headers ${QUILLON_PCH_TEST})
      list(APPEND libs GTest::gtest)
    endif()
    target_link_libraries(${donor} PRIVATE ${libs})
    target_precompile_headers(${donor} PRIVATE ${headers})
  endif()
  set(${out_var} ${donor} PARENT_SCOPE)
endfunction()

# Unity build and shared precompiled header for one of our targets. is_test: a GoogleTest program.
function(_quillon_speed_up target is_test no_unity no_pch)
  if(QUILLON_UNITY AND NOT no_unity)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${QUILLON_UNITY_BATCH_SIZE})
    # GCC warns when a class of an included file has a member of a file-local type; in a batch every
    # source is an included file, so the warning would fire on ordinary code.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(QUILLON_PCH AND NOT no_pch)
    _quillon_links_widgets(${target} widgets)
    set(kind core)
    if(widgets)
      set(kind widgets)
    endif()
    if(is_test)
      set(kind test_${kind})
    endif()
    _quillon_pch_donor(${kind} donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endif()
endfunction()

# quillon_add_library(<name> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>]
#                     [NO_UNITY] [NO_PCH])
# Builds the static library quillon_<name>; the repository root is its include root, so
# headers are included as "core/CIOTextFile.h". NO_UNITY / NO_PCH: see the top of this file.
function(quillon_add_library name)
  cmake_parse_arguments(ARG "NO_UNITY;NO_PCH" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(target quillon_${name})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  _quillon_speed_up(${target} OFF "${ARG_NO_UNITY}" "${ARG_NO_PCH}")
endfunction()

# quillon_add_test(<name> SOURCES <files...> [DEPS <targets...>] [LABELS <labels...>] [GUI]
#                  [NO_UNITY] [NO_PCH])
# Builds one GoogleTest program and registers its tests with CTest. The test main creates a
# QCoreApplication (a QApplication with GUI). Every test runs with a private QUILLON_HOME and
# the offscreen Qt platform, so no test touches the user's folders or needs a display.
# NO_UNITY / NO_PCH: see the top of this file.
function(quillon_add_test name)
  cmake_parse_arguments(ARG "GUI;NO_UNITY;NO_PCH" "" "SOURCES;DEPS;LABELS" ${ARGN})
  set(target test_${name})
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_GUI)
    set(main quillon_testmain_gui)
  else()
    set(main quillon_testmain)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ${main} quillon_testsupport GTest::gtest GTest::gmock)
  _quillon_speed_up(${target} ON "${ARG_NO_UNITY}" "${ARG_NO_PCH}")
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

# quillon_look_tests(<environment variable> <gtest names...>)
# Tests that only make pictures for the eye (they skip without their environment variable) carry
# the label "look"; without that variable at test time they are not run, so the default test
# list holds only tests that can fail. Call once per folder, after the tests that hold them;
# several groups may follow each other, each led by its variable.
function(quillon_look_tests)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/look_tests.cmake")
  set(content "")
  set(variable "")
  foreach(item IN LISTS ARGN)
    if(item MATCHES "^QUILLON_[A-Z_]+$")
      set(variable "${item}")
      continue()
    endif()
    string(APPEND content "set_tests_properties([=[${item}]=] PROPERTIES LABELS look)\n"
                          "if(NOT DEFINED ENV{${variable}})\n"
                          "  set_tests_properties([=[${item}]=] PROPERTIES DISABLED TRUE)\n"
                          "endif()\n")
  endforeach()
  file(WRITE "${script}" "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
