target_link_libraries(bench_model PRIVATE kx57_model)

# The model's tests link Qt's test library, whose imported target is only known
# in the folder that looked Qt up; make it visible to every folder.
if(NOT TARGET Qt6::Test)
  find_package(Qt6 REQUIRED COMPONENTS Test)
endif()
get_target_property(kx57_qt_test_global Qt6::Test IMPORTED_GLOBAL)
if(NOT kx57_qt_test_global)
  set_property(TARGET Qt6::Test PROPERTY IMPORTED_GLOBAL TRUE)
endif()
