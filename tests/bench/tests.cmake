# The driver's tests run the program itself; without the benchmarks it is not
# built and they skip.
if(TARGET bench_ZelvarinDownload_itest AND ZELVARIN_BENCH)
  target_compile_definitions(bench_ZelvarinDownload_itest
    PRIVATE ZELVARIN_DOWNLOAD_PROGRAMM="$<TARGET_FILE:zelvarin-download>")
  add_dependencies(bench_ZelvarinDownload_itest zelvarin-download)
endif()
