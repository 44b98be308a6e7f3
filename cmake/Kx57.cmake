# Shared compile settings. Exact floating point matters here: no contraction
# into fused multiply-adds, never fast-math. Every target that gets them also
# gets its includes checked against what it links (kx57_check_layers).
function(kx57_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -ffp-contract=off -fno-fast-math)
  # g++ 12 reports -Wrestrict falsely inside std::string concatenation.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  set_property(GLOBAL APPEND PROPERTY KX57_TARGETS ${target})
endfunction()

# A static library from the .cpp and .h files of one folder (relative to the
# repository root), EXCLUDE naming files of it that are not part of it. The
# folder is the library's own: other targets may include its headers only
# when they link the library.
function(kx57_library target dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  foreach(name IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${PROJECT_SOURCE_DIR}/${dir}/${name})
  endforeach()
  add_library(${target} STATIC ${srcs})
  kx57_target_options(${target})
  set_target_properties(${target} PROPERTIES KX57_FOLDER ${dir})
  set_property(GLOBAL APPEND PROPERTY KX57_LIBRARIES ${target})
endfunction()

# One GoogleTest executable from every .cpp of a test folder. With NO_MAIN the
# folder supplies its own main() (for example to create a QCoreApplication).
function(kx57_test_folder name dir)
  cmake_parse_arguments(ARG "NO_MAIN" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  add_executable(${name} ${srcs} ${headers})
  kx57_target_options(${name})
  if(ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  target_compile_definitions(${name} PRIVATE KX57_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# The project's libraries a target may include: those it links, and those
# they link PUBLIC, on down. A PRIVATE dependency of a static library shows in
# its interface only as $<LINK_ONLY:...>: linked, not includable.
function(kx57_includable target out)
  get_property(libraries GLOBAL PROPERTY KX57_LIBRARIES)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(found ${target})
  while(queue)
    list(POP_FRONT queue dep)
    if(NOT dep IN_LIST libraries OR dep IN_LIST found)
      continue()
    endif()
    list(APPEND found ${dep})
    get_target_property(public ${dep} INTERFACE_LINK_LIBRARIES)
    if(public)
      list(APPEND queue ${public})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Call once every target exists. Each target gets a step, run before it
# compiles and again whenever one of its sources changes, that fails naming
# the file and the include when it includes a library's folder that the
# target may not include (kx57_includable).
function(kx57_check_layers)
  get_property(targets GLOBAL PROPERTY KX57_TARGETS)
  get_property(libraries GLOBAL PROPERTY KX57_LIBRARIES)
  set(owners)
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} KX57_FOLDER)
    list(APPEND owners "${folder}=${library}")
  endforeach()
  set(script ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  foreach(target IN LISTS targets)
    kx57_includable(${target} includable)
    set(allowed)
    foreach(library IN LISTS includable)
      get_target_property(folder ${library} KX57_FOLDER)
      if(folder)
        list(APPEND allowed ${folder})
      endif()
    endforeach()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(listed ${target} SOURCES)
    set(sources)
    foreach(source IN LISTS listed)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
      list(APPEND sources ${source})
    endforeach()
    set(manifest ${PROJECT_BINARY_DIR}/layers/${target}.cmake)
    set(stamp ${PROJECT_BINARY_DIR}/layers/${target}.stamp)
    file(CONFIGURE OUTPUT ${manifest} CONTENT [[
set(target "@target@")
set(root "@PROJECT_SOURCE_DIR@")
set(sources "@sources@")
set(allowed "@allowed@")
set(owners "@owners@")
set(stamp "@stamp@")
]] @ONLY)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -P ${script}
      DEPENDS ${sources} ${manifest} ${script}
      COMMENT "Checking the includes of ${target}"
      VERBATIM)
    add_custom_target(${target}_layers DEPENDS ${stamp})
    add_dependencies(${target} ${target}_layers)
  endforeach()
endfunction()
