list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormDocTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorDocFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageBackgrounds.cpp
)
# The form context, the designer switch and command rules, the schema files.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorDocModes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorDocSchema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SchemaFiles.cpp
)
# Filling: copied values, page edit completion, attachments.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CopyControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageEditCompletion.cpp
)
