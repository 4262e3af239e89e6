# Checks that the C++ sources of every layer (cmake/Layers.cmake), of the tests and of the
# benchmarks and fuzz targets (bench/) are laid out as the repository's .clang-format says:
# `clang-format --dry-run -Werror` over each file. A missing clang-format fails the check; it
# never passes unseen.
#   cmake -DSOURCE_DIR=<repository> [-DCLANG_FORMAT=<program>] -P cmake/CheckFormatting.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckFormatting: SOURCE_DIR is not set")
endif()
if(NOT CLANG_FORMAT)
  find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
endif()
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "CheckFormatting: clang-format not found (Debian package clang-format)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
set(files "")
foreach(folder IN LISTS layers ITEMS tests bench)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  list(APPEND files ${found})
endforeach()
if(NOT files)
  message(FATAL_ERROR "CheckFormatting: no C++ sources under ${SOURCE_DIR}")
endif()
list(SORT files)
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${files} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "CheckFormatting: files above are not formatted; run clang-format -i on them")
endif()
list(LENGTH files count)
message(STATUS "CheckFormatting: ${count} files formatted")
