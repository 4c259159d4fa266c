# The form library: controls are nodes of the node tree and are owned by pages, and pages are
# filled by the controls' factories, so controls/, pages/ and document/ build one library.
# Each folder lists its sources in its own sources.cmake (appending to QUILLON_FORMS_SOURCES).
set(QUILLON_FORMS_SOURCES)
foreach(dir controls pages document)
  if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/${dir}/sources.cmake")
    include("${CMAKE_CURRENT_LIST_DIR}/${dir}/sources.cmake")
  endif()
endforeach()
if(QUILLON_FORMS_SOURCES)
  find_package(Qt6 6.4 REQUIRED COMPONENTS PrintSupport Svg)
  quillon_add_library(forms
    SOURCES ${QUILLON_FORMS_SOURCES}
    DEPS quillon_widgets quillon_validation quillon_config quillon_configpickers quillon_companydata quillon_patterns quillon_core quillon_platform
         Qt6::Widgets Qt6::PrintSupport Qt6::Svg)
  # Page backgrounds: enhanced metafiles are drawn through their SVG form.
  find_library(QUILLON_EMF2SVG_LIBRARY emf2svg REQUIRED)
  target_link_libraries(quillon_forms PRIVATE ${QUILLON_EMF2SVG_LIBRARY})
endif()
