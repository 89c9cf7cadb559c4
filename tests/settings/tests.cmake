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
  zelvarin_qt_offscreen(${target})
endforeach()

# Pictures of the three pages, for a look at the dialog as a user sees it
# (run under Xvfb with QT_QPA_PLATFORM=xcb); not a test.
add_executable(settings_bilder ${CMAKE_CURRENT_LIST_DIR}/bilder/EinstellungenBilder.cpp)
target_link_libraries(settings_bilder PRIVATE zelvarin_app_settings zelvarin_testsupport Qt6::Test)
zelvarin_warnings(settings_bilder)
