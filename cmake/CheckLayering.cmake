# The link order of the subsystem libraries, checked on the sources: a file may include
# headers of its own folder and of the folders below it in the order (cmake/Layers.cmake).
# Every include is resolved the way the compiler finds it: a quoted one against the including
# file's folder first, then against the source root (the base of every include path); an
# angled one against the source root only. So "library/X.h", "../library/X.h" and
# <library/X.h> all count as a use of library/. An include that resolves to a folder of the
# repository outside the layer list (tests/, resources/, ...), to a file at the root or to a
# file outside the repository fails; so does a folder with sources that is in neither list.
# Run as a script: cmake -DSOURCE_DIR=<repository> -P cmake/CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

include("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

set(source_globs *.h *.hpp *.inl *.cpp *.cc *.c)

# The repository's top-level folders; hidden ones and build trees inside the source tree are
# not part of it.
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(repository_folders "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT entry MATCHES "^\\."
     AND NOT EXISTS "${SOURCE_DIR}/${entry}/CMakeCache.txt")
    list(APPEND repository_folders "${entry}")
  endif()
endforeach()

set(violations "")

# A folder holding sources must be in one of the lists, or nothing of it would be checked.
foreach(folder IN LISTS repository_folders)
  if(NOT folder IN_LIST layers AND NOT folder IN_LIST unlayered)
    list(TRANSFORM source_globs PREPEND "${SOURCE_DIR}/${folder}/" OUTPUT_VARIABLE globs)
    file(GLOB_RECURSE sources ${globs})
    if(sources)
      list(APPEND violations "  ${folder}/: holds sources but is not in the layer list")
    endif()
  endif()
endforeach()

# Sets <out> to the repository path (relative to the root) that `path` names: the existing
# file it resolves to, or else the path itself. Sets it to "" for a path outside the
# repository.
function(repository_path out path)
  cmake_path(NORMAL_PATH path)
  cmake_path(IS_PREFIX SOURCE_DIR "${path}" NORMALIZE inside)
  if(inside)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${path}")
    set(${out} "${relative}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

foreach(layer IN LISTS layers)
  list(TRANSFORM source_globs PREPEND "${SOURCE_DIR}/${layer}/" OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE files ${globs})
  foreach(file IN LISTS files)
    get_filename_component(file_dir "${file}" DIRECTORY)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
    string(REPLACE ";" ", " allowed "${below_${layer}}")
    if(NOT allowed)
      set(allowed "its own folder")
    endif()
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "include[ \t]*([\"<])([^\">]+)[\">]")
        continue()
      endif()
      set(quoted "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      string(STRIP "${line}" line)

      # The places the compiler looks, in its order.
      set(candidates "")
      if(quoted STREQUAL "\"")
        list(APPEND candidates "${file_dir}/${name}")
      endif()
      list(APPEND candidates "${SOURCE_DIR}/${name}")

      set(found FALSE)
      set(target "")
      foreach(candidate IN LISTS candidates)
        if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
          set(found TRUE)
          repository_path(target "${candidate}")
          break()
        endif()
      endforeach()
      if(found AND target STREQUAL "")
        list(APPEND violations "  ${shown}: ${line} (a file outside the repository)")
        continue()
      endif()
      if(NOT found)
        # A header that does not exist (yet) still counts by the folder it names, read from
        # the source root first (as every include of the tree is written), then from the file.
        list(REVERSE candidates)
        foreach(candidate IN LISTS candidates)
          repository_path(target "${candidate}")
          if(target MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST repository_folders)
            break()
          endif()
          set(target "")
        endforeach()
        if(target STREQUAL "")
          continue() # a system or library header
        endif()
      endif()

      if(NOT target MATCHES "^([^/]+)/")
        list(APPEND violations "  ${shown}: ${line} (a file at the repository's root, in no layer)")
        continue()
      endif()
      set(used "${CMAKE_MATCH_1}")
      if(used STREQUAL layer OR used IN_LIST below_${layer})
        continue()
      endif()
      if(used IN_LIST layers)
        list(APPEND violations "  ${shown}: ${line} (uses ${used}/; ${layer} may use only: ${allowed})")
      else()
        list(APPEND violations "  ${shown}: ${line} (uses ${used}/, a folder outside the layer list)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "Includes against the link order of the libraries:\n${text}")
endif()
