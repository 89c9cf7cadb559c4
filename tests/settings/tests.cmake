# The settings dialog's GUI tests drive the dialog itself, on Qt's offscreen
# platform (no display needed).
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
foreach(target settings_TfrmEinstellungen_gui)
  target_link_libraries(${target} PRIVATE zelvarin_app_settings Qt6::Test)
  file(APPEND ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake
    "set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT "
    "\"QT_QPA_PLATFORM=offscreen;DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/zelvarin-test-bus\")\n")
endforeach()

# Pictures of the three pages, for a look at the dialog as a user sees it
# (run under Xvfb with QT_QPA_PLATFORM=xcb); not a test.
add_executable(settings_bilder ${CMAKE_CURRENT_LIST_DIR}/bilder/EinstellungenBilder.cpp)
target_link_libraries(settings_bilder PRIVATE zelvarin_app_settings zelvarin_testsupport Qt6::Test)
zelvarin_warnings(settings_bilder)
