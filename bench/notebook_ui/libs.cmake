find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(bench_notebook_ui PRIVATE kx57_studio kx57_studio_notebook kx57_widgets Qt6::Test)
