# The transfer tab's suites. The move rules are plain C++ and are built into
# their test directly, so they run in every build; the GUI suites link the
# tab's library and run on Qt's offscreen platform, so they need no display.
# Without the Qt program there are no GUI suites.
if(TARGET transfer_Reihenfolge_test)
  target_sources(transfer_Reihenfolge_test PRIVATE ${CMAKE_SOURCE_DIR}/app/transfer/Reihenfolge.cpp)
endif()
file(GLOB transfer_gui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_gui.cpp)
foreach(source ${transfer_gui_sources})
  get_filename_component(test_name ${source} NAME_WE)
  set(target transfer_${test_name})
  if(NOT TARGET ${target})
    continue()
  endif()
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  target_link_libraries(${target} PRIVATE zelvarin_app_transfer Qt6::Test)
  zelvarin_qt_offscreen(${target})
endforeach()
