# The sample form template "Minta.vyx", written at build time by makeminta (libEMF for the
# backgrounds, the form document's own container writer). Included from pages/sources.cmake.
find_library(QUILLON_LIBEMF_FOR_MINTA EMF REQUIRED)
add_executable(makeminta
  ${CMAKE_CURRENT_LIST_DIR}/MakeMinta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MintaEmf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MintaEmf.h)
target_link_libraries(makeminta PRIVATE quillon_forms ${QUILLON_LIBEMF_FOR_MINTA})
set(QUILLON_MINTA_VYX ${CMAKE_BINARY_DIR}/forms/Minta.vyx)
add_custom_command(
  OUTPUT ${QUILLON_MINTA_VYX}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/forms
  COMMAND ${CMAKE_COMMAND} -E env QUILLON_HOME=${CMAKE_BINARY_DIR}/forms/home ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen $<TARGET_FILE:makeminta> ${QUILLON_MINTA_VYX}
  DEPENDS makeminta
  COMMENT "Writing the sample form template Minta.vyx"
  VERBATIM)
add_custom_target(minta_template ALL DEPENDS ${QUILLON_MINTA_VYX})
