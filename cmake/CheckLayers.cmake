# cmake -DMANIFEST=<file> -P CheckLayers.cmake
#
# Fails when a source of the manifest's target includes a header from a folder
# that belongs to a library the target may not include; touches the stamp
# otherwise. The manifest (written by kx57_check_layers) gives the sources, the
# folders the target may include, and "folder=library" for every library.
cmake_minimum_required(VERSION 3.25)
include(${MANIFEST})

set(faults)
foreach(source IN LISTS sources)
  # Quoted or angled: the repository root is on every target's include path.
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" quoted "${line}")
    set(header ${CMAKE_MATCH_1})
    # A quoted include is looked for beside the source first, as the compiler
    # does: "../face/X.h" from app/widgets is app/face/X.h.
    if(quoted MATCHES "^\"")
      cmake_path(GET source PARENT_PATH here)
      if(EXISTS "${here}/${header}")
        cmake_path(APPEND here ${header} OUTPUT_VARIABLE beside)
        cmake_path(NORMAL_PATH beside)
        cmake_path(RELATIVE_PATH beside BASE_DIRECTORY ${root} OUTPUT_VARIABLE header)
      endif()
    endif()
    cmake_path(NORMAL_PATH header)
    cmake_path(GET header PARENT_PATH folder)
    if(NOT folder OR folder IN_LIST allowed)
      continue()
    endif()
    foreach(owner IN LISTS owners)
      if(owner MATCHES "^${folder}=(.*)$")
        cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${root} OUTPUT_VARIABLE shown)
        set(why "${target} does not link ${CMAKE_MATCH_1}, nor gets it PUBLIC from what it links")
        list(APPEND faults "  ${shown}: #include ${quoted}: ${why}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${target} includes what it does not link:\n${text}")
endif()
file(TOUCH ${stamp})
