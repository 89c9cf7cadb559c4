# The newsreader's interop suite reads the INN that tests/lines/tests.cmake's
# fixture starts (ZELVARIN_INN_ORDNER is set there; lines comes first).
set(suite services_NewsreaderSitzung_interop)
if(TARGET ${suite})
  target_compile_definitions(${suite} PRIVATE ZELVARIN_INN_ZUSTAND="${ZELVARIN_INN_ORDNER}/state.env")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${suite}_fixture.cmake
    "if(DEFINED ${suite}_TESTS)\n"
    "  set_tests_properties(\${${suite}_TESTS} PROPERTIES FIXTURES_REQUIRED inn SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${suite}_fixture.cmake)
endif()
