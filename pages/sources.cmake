list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormGlobals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NodeStruct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocPageSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageXml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageArchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageBackground.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageBackgroundSources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlAccess.cpp
)
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorPageDlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorPageDlg.h
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorPageDlgHeadRoutes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorView.h
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorViewPrint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormPrintPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormPrintPreview.h
  ${CMAKE_CURRENT_LIST_DIR}/PageZoom.cpp
)

# The sample template built from the page and control code (resources/forms).
include(${CMAKE_CURRENT_LIST_DIR}/../resources/forms/Minta.cmake)

# Filling: the find dialog's search over the pages, the Tab step.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PageFind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageFind.h
  ${CMAKE_CURRENT_LIST_DIR}/PageTabOrder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorPageDlgInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageTabOrder.h
)

# The page commands: look-up buttons and their pickers, signer certificates, the section menu,
# sub-head numbering and deletion, find; the small dialogs they open.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorPageDlgCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/PageDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageDialogs.h
)

# The designer on the page window: selection, property grid, layout commands, clipboard.
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorPageDlgDesigner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorPageDlgDesigner2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesignerCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesignerCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorPageDlgStructure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorTreeCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorTreeCtrl.h
  ${CMAKE_CURRENT_LIST_DIR}/DesignerClipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesignerClipboard.h
  ${CMAKE_CURRENT_LIST_DIR}/DesignerLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesignerLayout.h
  ${CMAKE_CURRENT_LIST_DIR}/ErrorListPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorListPane.h
  ${CMAKE_CURRENT_LIST_DIR}/TeaorPaneDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeaorPaneDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/FramePanes.h
)
