list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormDocTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorDocFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageBackgrounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackgroundImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContractTemplateSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorDocCbVb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CbVbStructureTree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CbVbCompanyData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CbVbDataTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocValuesFill.cpp
)
# The form context, the designer switch and command rules, the schema files.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorDocModes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorDocSchema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SchemaFiles.cpp
)

# formdocs begin: node root, saving, supplement pages, reset, page bar
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DocNodeRoot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocReset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocSaving.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocSupplements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageBar.cpp
)
# The page-bar pictures (bitmaps 153 … 192), built into the library.
set(_pagebar_dir ${CMAKE_CURRENT_LIST_DIR}/../resources/icons/pagebar)
set(_pagebar_out ${CMAKE_BINARY_DIR}/generated/document/PageBarIconData.cpp)
set(_pagebar_names)
set(_pagebar_inputs)
foreach(_pagebar_id 153 176 182 183 189 190 191 192)
  list(APPEND _pagebar_names kPageBar${_pagebar_id})
  list(APPEND _pagebar_inputs ${_pagebar_dir}/Page${_pagebar_id}.svg)
endforeach()
string(REPLACE ";" "|" _pagebar_names_arg "${_pagebar_names}")
string(REPLACE ";" "|" _pagebar_inputs_arg "${_pagebar_inputs}")
add_custom_command(
  OUTPUT ${_pagebar_out}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_pagebar_out} -DNAMES=${_pagebar_names_arg} -DINPUTS=${_pagebar_inputs_arg}
          -P ${CMAKE_CURRENT_LIST_DIR}/../controls/EmbedFiles.cmake
  DEPENDS ${_pagebar_inputs} ${CMAKE_CURRENT_LIST_DIR}/../controls/EmbedFiles.cmake
  COMMENT "Embedding the page-bar pictures"
  VERBATIM)
list(APPEND QUILLON_FORMS_SOURCES ${_pagebar_out})
# formdocs end
# The form document as the checker reaches it, and the control check of a head.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormDocChecker.cpp
)
# Filling: copied values, page edit completion, attachments.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CopyControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageEditCompletion.cpp
)
# Filing XML: building, check, PDF and hand-over.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FilingXmlBuild.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilingCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilingSchemas.cpp
)
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PdfErrorMessage.cpp
)
# filling2 begin
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Attachments.cpp
)
# filling2 end
# Filing XML: reading and import, the fill from filing XML.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FilingXmlRead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FillFromXml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FoundingDeedOpener.cpp
)
# The form document as the test-report dialog's navigator.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TestReportNavigator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestReportNavigator.h
)

# The hand-over of automation, older-program and document-manager documents (platform::HostLink).
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DocHostLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FenrowSave.cpp
)
