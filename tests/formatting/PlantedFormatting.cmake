# The formatting check (cmake/CheckFormatting.cmake) against a scratch tree: it passes a
# formatted file, fails one laid out otherwise, and fails when clang-format cannot be found.
#   cmake -DCHECK=<CheckFormatting.cmake> -DSTYLE=<.clang-format> -DWORK_DIR=<scratch> -P PlantedFormatting.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/platform" "${WORK_DIR}/tests")
configure_file("${STYLE}" "${WORK_DIR}/.clang-format" COPYONLY)

function(run_check expect_success what)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} ${ARGN} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(expect_success AND NOT result EQUAL 0)
    message(FATAL_ERROR "formatting check failed ${what}")
  elseif(NOT expect_success AND result EQUAL 0)
    message(FATAL_ERROR "formatting check passed ${what}")
  endif()
endfunction()

file(WRITE "${WORK_DIR}/platform/Formatted.cpp" "int answer()\n{\n    return 42;\n}\n")
file(WRITE "${WORK_DIR}/tests/tst_Formatted.cpp" "#include <QString>\n#include <QtTest>\n")
run_check(TRUE "on formatted files")
run_check(FALSE "without clang-format" -DCLANG_FORMAT=${WORK_DIR}/no-clang-format)

file(WRITE "${WORK_DIR}/tests/tst_Formatted.cpp" "#include <QtTest>\n#include <QString>\n")
run_check(FALSE "on includes out of order")
file(WRITE "${WORK_DIR}/tests/tst_Formatted.cpp" "#include <QString>\n#include <QtTest>\n")
file(WRITE "${WORK_DIR}/platform/Formatted.cpp" "int answer() {\n  return 42;\n}\n")
run_check(FALSE "on a badly indented function")
