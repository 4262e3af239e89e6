include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# Headers are included as "folder/Name.h" from the source root. Each library gets a view of the
# root holding only the folders it may include (its own and those below it in cmake/Layers.cmake,
# as symbolic links in the build tree), exported to its dependants, which may use all of them too.
# A header of a folder above is then not found by the compiler either.
function(quill_include_view layer out)
  set(view ${CMAKE_BINARY_DIR}/include_views/${layer})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  set(folders ${layer} ${below_${layer}})
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# The libraries of the folders below a layer in cmake/Layers.cmake: what it links.
function(quill_layer_libraries layer out)
  set(libraries "")
  foreach(folder IN LISTS below_${layer})
    list(APPEND libraries quill_${folder})
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# One static library per subsystem folder, linked to the libraries of the folders below it
# (cmake/Layers.cmake) and to the outside libraries LIBS. Sources are picked up from the folder
# (subfolders included), so adding a type never means editing a build file.
function(quill_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  quill_layer_libraries(${name} below)
  list(PREPEND ARG_LIBS ${below})
  set(dir ${CMAKE_SOURCE_DIR}/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/fuzz/")
  set(target quill_${name})
  quill_include_view(${name} view)
  if(sources)
    add_library(${target} STATIC ${sources})
    add_dependencies(${target} check_layering)
    target_include_directories(${target} PUBLIC ${view})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${view})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# Every tests/<subsystem>/tst_*.cpp becomes one QtTest executable registered with CTest,
# linked against that subsystem's library. The tests run offscreen with their own HOME-like
# folders so that they never touch a user's settings or archive and can run in parallel.
# The shared helpers (tests/support) come from the quill_test_support object library.
# LIBRARY names another library to link instead (the whole program's, for tests of all of it).
function(quill_add_tests subsystem)
  cmake_parse_arguments(ARG "" "LIBRARY" "" ${ARGN})
  if(NOT ARG_LIBRARY)
    set(ARG_LIBRARY quill_${subsystem})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(test_name ${src} NAME_WE)
    add_executable(${test_name} ${src})
    target_link_libraries(${test_name} PRIVATE quill_test_support ${ARG_LIBRARY} Qt6::Test)
    target_include_directories(${test_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${test_name} PRIVATE
      QUILL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
      QUILL_BUILD_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${test_name} COMMAND ${test_name})
    set_tests_properties(${test_name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software"
      TIMEOUT 600)
  endforeach()
endfunction()
