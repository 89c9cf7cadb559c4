# The suites of the program link its units; the GUI suites drive its own
# window on Qt's offscreen platform, so they need no display.
file(GLOB app_gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_gui.cpp ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
foreach(source ${app_gui_sources})
  get_filename_component(test_name ${source} NAME_WE)
  set(target app_${test_name})
  if(NOT TARGET ${target})
    continue()
  endif()
  target_link_libraries(${target} PRIVATE zelvarin_app)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  zelvarin_qt_offscreen(${target})
endforeach()

# A start reduced to its single-instance test; the tests start several at once.
add_executable(einzelinstanz_probe ${CMAKE_CURRENT_LIST_DIR}/../support/probe/einzelinstanz_probe.cpp)
target_link_libraries(einzelinstanz_probe PRIVATE zelvarin_app)
zelvarin_warnings(einzelinstanz_probe)
if(TARGET app_Einzelinstanz_gui)
  add_dependencies(app_Einzelinstanz_gui einzelinstanz_probe)
  target_compile_definitions(app_Einzelinstanz_gui PRIVATE ZELVARIN_EINZELINSTANZ_PROBE="$<TARGET_FILE:einzelinstanz_probe>")
endif()
