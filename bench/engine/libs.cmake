# muparser, when installed, runs the same lines for comparison.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(MUPARSER QUIET IMPORTED_TARGET muparser)
  if(MUPARSER_FOUND)
    target_link_libraries(bench_engine PRIVATE PkgConfig::MUPARSER)
    target_compile_definitions(bench_engine PRIVATE KX57_HAVE_MUPARSER=1)
  endif()
endif()
