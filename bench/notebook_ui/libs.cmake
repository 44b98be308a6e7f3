find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(bench_notebook_ui PRIVATE kx57_ui Qt6::Test)
