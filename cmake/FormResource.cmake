# Compiles a form resource into `target` as the text of the constant
# `symbol` (a std::string_view), the same on every system.
function(morvek_add_form_resource target resource symbol)
  # A change of the resource configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${resource})
  file(READ ${resource} MORVEK_FORM_TEXT)
  set(MORVEK_FORM_SYMBOL ${symbol})
  get_filename_component(name ${resource} NAME)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/FormResource.cpp.in ${source} @ONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()
