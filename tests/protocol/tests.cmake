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
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake
    "if(DEFINED ${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT\n"
    "    \"QT_QPA_PLATFORM=offscreen;DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/zelvarin-test-bus\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
endforeach()
