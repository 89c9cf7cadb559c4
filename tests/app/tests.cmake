# The suites of the program link its units; the GUI suites drive its own
# window on Qt's offscreen platform, so they need no display.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
file(GLOB app_gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_gui.cpp ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
foreach(source ${app_gui_sources})
  get_filename_component(test_name ${source} NAME_WE)
  set(target app_${test_name})
  if(NOT TARGET ${target})
    continue()
  endif()
  target_link_libraries(${target} PRIVATE zelvarin_app Qt6::Test)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  zelvarin_qt_offscreen(${target})
endforeach()
