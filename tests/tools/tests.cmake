# The stand-in's tests run the program itself.
if(TARGET tools_Parnrar_itest)
  target_compile_definitions(tools_Parnrar_itest PRIVATE ZELVARIN_PARNRAR="$<TARGET_FILE:parnrar>")
  add_dependencies(tools_Parnrar_itest parnrar)
endif()
