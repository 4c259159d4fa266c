# The sample contract template, packed at build time by makeblockdoc from its plain document XML
# (the entry keeps the file's name, which names the company form). Included from blockdocs/.
add_executable(makeblockdoc ${CMAKE_CURRENT_LIST_DIR}/MakeBlockDoc.cpp)
target_link_libraries(makeblockdoc PRIVATE quillon_blockdocs)
set(QUILLON_BLOCKDOC_SAMPLE ${CMAKE_BINARY_DIR}/blockdocs/szerzodesminta_kft.vyx)
add_custom_command(
  OUTPUT ${QUILLON_BLOCKDOC_SAMPLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/blockdocs
  COMMAND ${CMAKE_COMMAND} -E env QUILLON_HOME=${CMAKE_BINARY_DIR}/blockdocs/home ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:makeblockdoc> ${CMAKE_CURRENT_LIST_DIR}/szerzodesminta_kft.xml ${QUILLON_BLOCKDOC_SAMPLE}
  DEPENDS makeblockdoc ${CMAKE_CURRENT_LIST_DIR}/szerzodesminta_kft.xml
  COMMENT "Packing the sample contract template szerzodesminta_kft.vyx"
  VERBATIM)
add_custom_target(blockdoc_samples ALL DEPENDS ${QUILLON_BLOCKDOC_SAMPLE})
