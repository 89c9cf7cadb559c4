# The stand-in's tests run the program itself.
if(TARGET tools_Parnrar_itest)
  target_compile_definitions(tools_Parnrar_itest PRIVATE ZELVARIN_PARNRAR="$<TARGET_FILE:parnrar>")
  add_dependencies(tools_Parnrar_itest parnrar)
endif()

# The driver's tests run the program itself.
if(TARGET tools_ZelvarinDownload_itest AND TARGET zelvarin-download)
  target_compile_definitions(tools_ZelvarinDownload_itest
    PRIVATE ZELVARIN_DOWNLOAD_PROGRAMM="$<TARGET_FILE:zelvarin-download>")
  add_dependencies(tools_ZelvarinDownload_itest zelvarin-download)
endif()
