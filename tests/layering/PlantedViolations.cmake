# Plants one include against the layering in a small tree per case and runs the check on it:
# each planted violation must fail the check with its reason, the sound tree must pass.
# Run as a script: cmake -DCHECK=<CheckLayering.cmake> -DWORK_DIR=<scratch folder> -P this file
cmake_minimum_required(VERSION 3.25)
if(NOT CHECK OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECK and WORK_DIR must be given")
endif()

# The tree every case starts from: a few headers in the layers and in other folders.
set(base_files
  library/ContentView.h app/Base.h widgets/Panel.h import/Local.h editor/Thing.h
  tests/support/Helper.h resources/Thing.inc)

# One case: its name, PASS or FAIL, the text the report must hold (FAIL only), then
# file=content pairs written into the tree ("|" stands for a line break).
set(cases
  "parent_relative|FAIL|uses library/|app/Planted.cpp=#include \"../library/ContentView.h\""
  "root_relative|FAIL|uses library/|app/Planted.cpp=#include \"library/ContentView.h\""
  "angled|FAIL|uses library/|app/Planted.cpp=#  include <library/ContentView.h>"
  "from_subfolder|FAIL|uses library/|app/inner/Planted.cpp=#include \"../../library/ContentView.h\""
  "missing_header|FAIL|uses library/|app/Planted.cpp=#include \"library/NotYetWritten.h\""
  "test_helper|FAIL|tests/, a folder outside the layer list|app/Planted.cpp=#include \"tests/support/Helper.h\""
  "relative_unknown_folder|FAIL|resources/, a folder outside the layer list|app/Planted.cpp=#include \"../resources/Thing.inc\""
  "root_file|FAIL|repository's root|app/Planted.cpp=#include \"config.h\"|config.h=#pragma once"
  "outside_repository|FAIL|outside the repository|app/Planted.cpp=#include \"../../Outside.h\""
  "worker_above_import|FAIL|extract_worker may use only: import, app, platform|extract_worker/main.cpp=#include \"editor/Thing.h\""
  "app_uses_widgets|FAIL|app may use only: platform|app/Planted.cpp=#include \"widgets/Panel.h\""
  "import_uses_widgets|FAIL|import may use only: app, platform|import/Planted.cpp=#include \"widgets/Panel.h\""
  "widgets_uses_editor|FAIL|widgets may use only: app, platform|widgets/Planted.cpp=#include \"editor/Thing.h\""
  "app_uses_worker|FAIL|uses extract_worker/|app/Planted.cpp=#include \"extract_worker/Worker.h\"|extract_worker/Worker.h=#pragma once"
  "unlisted_source_folder|FAIL|tools/: holds sources but is not in the layer list|tools/Tool.cpp=int main() { return 0; }"
  "sound|PASS||import/Planted.cpp=#include \"app/Base.h\"|#include \"../app/Base.h\"|#include \"Local.h\"|#include <QString>|#include <sys/types.h>|#include \"Planted.moc\"|extract_worker/main.cpp=#include \"import/Local.h\"|#include \"app/Base.h\"|backup_export/Planted.cpp=#include \"widgets/Panel.h\"|#include \"app/Base.h\"|editor/Planted.cpp=#include \"widgets/Panel.h\"|#include \"import/Local.h\"|main/main.cpp=#include \"library/ContentView.h\"|tests/tst_Any.cpp=#include \"library/ContentView.h\""
)

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(POP_FRONT parts name expected reason)
  set(root "${WORK_DIR}/${name}/repository")
  file(REMOVE_RECURSE "${WORK_DIR}/${name}")
  foreach(header IN LISTS base_files)
    file(WRITE "${root}/${header}" "#pragma once\n")
  endforeach()
  file(WRITE "${WORK_DIR}/${name}/Outside.h" "#pragma once\n")
  set(current "")
  foreach(part IN LISTS parts)
    if(part MATCHES "^([A-Za-z_/.]+)=(.*)$")
      set(current "${root}/${CMAKE_MATCH_1}")
      file(WRITE "${current}" "${CMAKE_MATCH_2}\n")
    else()
      file(APPEND "${current}" "${part}\n")
    endif()
  endforeach()

  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${root} -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "PASS" AND NOT result EQUAL 0)
    list(APPEND failures "${name}: the check failed on a sound tree:\n${output}")
  elseif(expected STREQUAL "FAIL" AND result EQUAL 0)
    list(APPEND failures "${name}: the check passed a planted violation")
  elseif(expected STREQUAL "FAIL")
    string(FIND "${output}" "${reason}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: the report lacks \"${reason}\":\n${output}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "All planted violations failed the check; the sound tree passed")
