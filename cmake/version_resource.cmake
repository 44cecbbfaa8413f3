# The Windows programs carry a version resource made from the project version
# by windres (the toolchain file names it).
enable_language(RC)

function(quillfader_version_resource name description)
  set(rc ${CMAKE_BINARY_DIR}/${name}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/version.rc.in ${rc} @ONLY)
  target_sources(${name} PRIVATE ${rc})
endfunction()

quillfader_version_resource(quillfader "Strips the tagged scripts out of a ToolBook book")
quillfader_version_resource(quillfader-mkbook "Makes tagged books for quillfader")
quillfader_version_resource(quillfader-check "Tells what a quillfader run would do, without writing")
