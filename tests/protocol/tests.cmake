# The protocol tab's GUI suites run on Qt's offscreen platform, so they need no
# display. Without the Qt program there are none.
file(GLOB protocol_gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_gui.cpp)
foreach(source ${protocol_gui_sources})
  get_filename_component(test_name ${source} NAME_WE)
  set(target protocol_${test_name})
  if(NOT TARGET ${target})
    continue()
  endif()
  target_link_libraries(${target} PRIVATE zelvarin_app_protocol)
  zelvarin_qt_offscreen(${target})
endforeach()
