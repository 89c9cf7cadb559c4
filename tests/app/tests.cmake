# The Qt units: each test of this folder links the transfer tab's library;
# the GUI tests run on Qt's offscreen platform, so they need no display.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
file(GLOB app_test_sources CONFIGURE_DEPENDS ${folder}/*_test.cpp ${folder}/*_gui.cpp)
foreach(source ${app_test_sources})
  get_filename_component(test_name ${source} NAME_WE)
  target_link_libraries(app_${test_name} PRIVATE zelvarin_app_transfer Qt6::Test)
  if(test_name MATCHES "_gui$")
    set(env_script ${CMAKE_CURRENT_BINARY_DIR}/app_${test_name}_env.cmake)
    file(WRITE ${env_script}
      "set_tests_properties(\${app_${test_name}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION \"QT_QPA_PLATFORM=set:offscreen\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
  endif()
endforeach()
