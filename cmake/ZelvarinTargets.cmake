# Warnings on our own code only; errors when ZELVARIN_WERROR is on.
set(ZELVARIN_WARNINGS -Wall -Wextra)
if(ZELVARIN_WERROR)
  list(APPEND ZELVARIN_WARNINGS -Werror -Wno-error=deprecated-declarations)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # GCC-only diagnostics named in pragmas must not break the clang builds.
  list(APPEND ZELVARIN_WARNINGS -Wno-unknown-warning-option)
endif()

function(zelvarin_warnings target)
  target_compile_options(${target} PRIVATE ${ZELVARIN_WARNINGS})
endfunction()

# A static library of all sources in one folder. A folder without sources yet
# gives an interface library, so later folders can link it already.
function(zelvarin_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    zelvarin_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# A program of its own folder <name>/ beside the calling CMakeLists.txt,
# built into bin/.
function(zelvarin_tool name library)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(sources)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${library})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    zelvarin_warnings(${name})
  endif()
endfunction()
