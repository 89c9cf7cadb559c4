# The interop tests read a real INN that a CTest fixture starts before them and
# stops after them (tests/lines/inn_interop.sh, as root; without inn2 installed
# the tests skip). One server serves every interop suite.
set(ZELVARIN_INN_ORDNER ${CMAKE_BINARY_DIR}/inn-interop)
add_test(NAME lines.inn_start COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/inn_interop.sh start ${ZELVARIN_INN_ORDNER})
add_test(NAME lines.inn_stop COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/inn_interop.sh stop ${ZELVARIN_INN_ORDNER})
set_tests_properties(lines.inn_start PROPERTIES FIXTURES_SETUP inn LABELS "interop;lines" TIMEOUT 120)
set_tests_properties(lines.inn_stop PROPERTIES FIXTURES_CLEANUP inn LABELS "interop;lines" TIMEOUT 60)

# The engine's interop test runs the headless driver as its own program too.
if(TARGET core_Engine_interop AND TARGET zelvarin-download)
  target_compile_definitions(core_Engine_interop PRIVATE ZELVARIN_DOWNLOAD_PROGRAMM="$<TARGET_FILE:zelvarin-download>")
  add_dependencies(core_Engine_interop zelvarin-download)
endif()

foreach(suite lines_NntpClient_interop core_Engine_interop)
  if(NOT TARGET ${suite})
    continue()
  endif()
  target_compile_definitions(${suite} PRIVATE ZELVARIN_INN_ZUSTAND="${ZELVARIN_INN_ORDNER}/state.env")
  # The discovered tests exist only at test time: tie them to the fixture there.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${suite}_fixture.cmake
    "if(DEFINED ${suite}_TESTS)\n"
    "  set_tests_properties(\${${suite}_TESTS} PROPERTIES FIXTURES_REQUIRED inn SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${suite}_fixture.cmake)
endforeach()
