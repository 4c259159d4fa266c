list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormGlobals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NodeStruct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocPageSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageXml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageArchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageBackground.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlAccess.cpp
)
