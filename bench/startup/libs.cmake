# Watches the X display for the first drawing of a new window.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_DAMAGE REQUIRED IMPORTED_TARGET xcb xcb-damage)
target_link_libraries(bench_startup PRIVATE PkgConfig::XCB_DAMAGE)
