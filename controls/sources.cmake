# Sources of the form field controls (part of quillon_forms, see forms.cmake).
list(APPEND QUILLON_FORMS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EnumNameTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldChain.h
  ${CMAKE_CURRENT_LIST_DIR}/VyxRect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlDraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditDraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditValue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditSummary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditStd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditStdAddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditStdLines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlCheckValue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlRadio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlRadioDesigner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlGroup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlTreeLabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlDate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlDateXml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlDateEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlDateDraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditMulti.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlPictureDesigner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlStatic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlStaticDesigner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlCombo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlCombo.h
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlComboDraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlXml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlDesigner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditDesigner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlCheckXml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlCheckState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlCheckFiling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlCheckDesigner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvrEditorTracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxEditRichCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxEditRichCtrl.h
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditStdTeaor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VyxCtrlEditStdLists.cpp
)

# The state-icon strip (343) and the required-mark strip (344), built into the library.
set(_vyx_icons_dir ${CMAKE_CURRENT_LIST_DIR}/../resources/icons)
set(_vyx_icons_out ${CMAKE_BINARY_DIR}/generated/controls/FormIconData.cpp)
add_custom_command(
  OUTPUT ${_vyx_icons_out}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_vyx_icons_out}
          -DNAMES=kFormIconStrip343|kFormIconStrip344
          -DINPUTS=${_vyx_icons_dir}/StateIcons343.png|${_vyx_icons_dir}/RequiredMarks344.png
          -P ${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake
  DEPENDS ${_vyx_icons_dir}/StateIcons343.png ${_vyx_icons_dir}/RequiredMarks344.png
          ${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake
  COMMENT "Embedding the form icon strips"
  VERBATIM)
list(APPEND QUILLON_FORMS_SOURCES ${_vyx_icons_out})
