# The settings dialog's GUI suites drive the dialog itself on Qt's offscreen
# platform, so they need no display. Without the Qt program there are none.
if(NOT TARGET zelvarin_app_settings)
  return()
endif()
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
file(GLOB settings_gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_gui.cpp)
foreach(source ${settings_gui_sources})
  get_filename_component(test_name ${source} NAME_WE)
  set(target settings_${test_name})
  target_link_libraries(${target} PRIVATE zelvarin_app_settings Qt6::Test)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake
    "if(DEFINED ${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT\n"
    "    \"QT_QPA_PLATFORM=offscreen;DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/zelvarin-test-bus\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
endforeach()

# Pictures of the three pages, for a look at the dialog as a user sees it
# (run under Xvfb with QT_QPA_PLATFORM=xcb); not a test.
add_executable(settings_bilder ${CMAKE_CURRENT_LIST_DIR}/bilder/EinstellungenBilder.cpp)
target_link_libraries(settings_bilder PRIVATE zelvarin_app_settings zelvarin_testsupport Qt6::Test)
zelvarin_warnings(settings_bilder)
