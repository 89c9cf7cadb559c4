# The interop tests read a real INN that a CTest fixture starts before them and
# stops after them (tests/lines/inn_interop.sh, as root; without inn2 installed
# the tests skip).
set(ZELVARIN_INN_ORDNER ${CMAKE_BINARY_DIR}/inn-interop)
add_test(NAME lines.inn_start COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/inn_interop.sh start ${ZELVARIN_INN_ORDNER})
add_test(NAME lines.inn_stop COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/inn_interop.sh stop ${ZELVARIN_INN_ORDNER})
set_tests_properties(lines.inn_start PROPERTIES FIXTURES_SETUP inn LABELS "interop;lines" TIMEOUT 120)
set_tests_properties(lines.inn_stop PROPERTIES FIXTURES_CLEANUP inn LABELS "interop;lines" TIMEOUT 60)

if(TARGET lines_NntpClient_interop)
  target_compile_definitions(lines_NntpClient_interop PRIVATE
    ZELVARIN_INN_ZUSTAND="${ZELVARIN_INN_ORDNER}/state.env")
  # The discovered tests exist only at test time: tie them to the fixture there.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/lines_interop_fixture.cmake
    "if(DEFINED lines_NntpClient_interop_TESTS)\n"
    "  set_tests_properties(\${lines_NntpClient_interop_TESTS} PROPERTIES FIXTURES_REQUIRED inn SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/lines_interop_fixture.cmake)
endif()
