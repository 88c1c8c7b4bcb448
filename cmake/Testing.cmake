# calder_test(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest executable from *_test.cpp files that sit beside the
# code they test and registers every test case with CTest, or, with
# CALDER_TEST_PER_CASE off (CI), the executable as one test that runs all its
# cases in one process: the same cases without a process start for each.
# CALDER_SOURCE_DIR names the root of the tree, for tests that read files of
# it.
option(CALDER_TEST_PER_CASE "Register every test case with CTest (off: one test per executable)" ON)
function(calder_test name)
  if(NOT CALDER_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE CALDER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  calder_use_test_pch(${name})
  if(NOT CALDER_UNITY_TESTS)
    set_property(TARGET ${name} PROPERTY UNITY_BUILD OFF)
  endif()
  if(CALDER_TEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200)
  endif()
endfunction()

# calder_library(<target> [DIRS <folders...> | HEADERS <files...>]
#                [DEPS <targets...>] [TEST_DEPS <targets...>]
#                [PRIVATE_HEADERS <files...>])
# One library per layer: every *.cpp below its folders (the current folder
# when DIRS is not given) that is not a test, not a test helper (testing/)
# and not a fuzz target; a layer of headers alone becomes an INTERFACE
# library, as does one given as HEADERS (the files alone, not their folder).
# Every *_test.cpp below the folders goes into one test executable
# <target>_tests. Files are found by glob so that adding a file needs no edit
# here.
#
# DEPS are the lower layers the library may use, TEST_DEPS what its tests
# use besides. Both are recorded for the layer check (cmake/check_layers.py),
# which fails the build when a file includes a header of a library that its
# own library does not declare, directly or through the layers it declares.
# PRIVATE_HEADERS are headers of the library that only its own files (its
# tests included) may include, whatever another library declares; the
# layer check refuses them elsewhere (calder_private_headers_json).
function(calder_library target)
  cmake_parse_arguments(L "" "" "DIRS;HEADERS;DEPS;TEST_DEPS;PRIVATE_HEADERS" ${ARGN})
  if(L_HEADERS)
    set(L_DIRS "")
  elseif(NOT L_DIRS)
    set(L_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(_src "")
  set(_tests "")
  set(_dirs "")
  foreach(dir ${L_DIRS})
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _dirs ${dir})
    file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    foreach(f ${_all})
      if(f MATCHES "_test\\.cpp$")
        list(APPEND _tests ${f})
      elseif(NOT f MATCHES "/(testdata|testing|fuzz)/")
        list(APPEND _src ${f})
      endif()
    endforeach()
  endforeach()
  foreach(f ${L_HEADERS})
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _dirs ${f})
  endforeach()
  if(_src)
    add_library(${target} STATIC ${_src})
    target_link_libraries(${target} PUBLIC ${L_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${L_DEPS})
  endif()
  if(_tests)
    calder_test(${target}_tests SOURCES ${_tests} LIBS ${target} ${L_TEST_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY CALDER_LAYERS ${target})
  set_property(GLOBAL PROPERTY CALDER_LAYER_${target}_DIRS ${_dirs})
  set_property(GLOBAL PROPERTY CALDER_LAYER_${target}_DEPS ${L_DEPS})
  set_property(GLOBAL PROPERTY CALDER_LAYER_${target}_TEST_DEPS ${L_TEST_DEPS})
  foreach(f ${L_PRIVATE_HEADERS})
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY CALDER_LAYER_${target}_PRIVATE_HEADERS ${f})
  endforeach()
endfunction()

# calder_private_headers_json(<var> <layers...>): the "private_headers"
# member of layers.json, each library's private headers relative to the
# root of the tree: "private_headers": {"<library>": ["<file>", ...], ...}.
function(calder_private_headers_json var)
  set(_json "\"private_headers\": {")
  set(_sep "")
  foreach(t ${ARGN})
    get_property(_private GLOBAL PROPERTY CALDER_LAYER_${t}_PRIVATE_HEADERS)
    if(NOT _private)
      continue()
    endif()
    set(_h "")
    set(_s "")
    foreach(x ${_private})
      file(RELATIVE_PATH _r ${PROJECT_SOURCE_DIR} ${x})
      string(APPEND _h "${_s}\"${_r}\"")
      set(_s ", ")
    endforeach()
    string(APPEND _json "${_sep}\"${t}\": [${_h}]")
    set(_sep ", ")
  endforeach()
  set(${var} "${_json}}" PARENT_SCOPE)
endfunction()

# calder_check_layers(): called once, after every library is declared. Writes
# the layers with their folders and declared dependencies to layers.json in
# the build tree and adds the check to the default build; it runs again
# whenever a source or header of a layer changes.
function(calder_check_layers)
  get_property(_layers GLOBAL PROPERTY CALDER_LAYERS)
  set(_json "{\n  \"root\": \"${PROJECT_SOURCE_DIR}\",\n  \"layers\": [")
  set(_sep "")
  set(_files "")
  foreach(t ${_layers})
    get_property(_dirs GLOBAL PROPERTY CALDER_LAYER_${t}_DIRS)
    get_property(_deps GLOBAL PROPERTY CALDER_LAYER_${t}_DEPS)
    get_property(_tdeps GLOBAL PROPERTY CALDER_LAYER_${t}_TEST_DEPS)
    set(_d "")
    set(_s "")
    foreach(x ${_dirs})
      file(RELATIVE_PATH _r ${PROJECT_SOURCE_DIR} ${x})
      string(APPEND _d "${_s}\"${_r}\"")
      set(_s ", ")
      if(IS_DIRECTORY ${x})
        file(GLOB_RECURSE _f CONFIGURE_DEPENDS ${x}/*.h ${x}/*.cpp ${x}/*.inc)
        list(APPEND _files ${_f})
      else()
        list(APPEND _files ${x})
      endif()
    endforeach()
    set(_p "")
    set(_s "")
    foreach(x ${_deps})
      string(APPEND _p "${_s}\"${x}\"")
      set(_s ", ")
    endforeach()
    set(_q "")
    set(_s "")
    foreach(x ${_tdeps})
      string(APPEND _q "${_s}\"${x}\"")
      set(_s ", ")
    endforeach()
    string(APPEND _json "${_sep}\n    {\"name\": \"${t}\", \"dirs\": [${_d}], \"deps\": [${_p}], \"test_deps\": [${_q}]}")
    set(_sep ",")
  endforeach()
  calder_private_headers_json(_private_json ${_layers})
  string(APPEND _json "\n  ],\n  ${_private_json}\n}\n")
  file(WRITE ${CMAKE_BINARY_DIR}/layers.json.new "${_json}")
  file(COPY_FILE ${CMAKE_BINARY_DIR}/layers.json.new ${CMAKE_BINARY_DIR}/layers.json ONLY_IF_DIFFERENT)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/check_layers.py ${CMAKE_BINARY_DIR}/layers.json
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/check_layers.py ${CMAKE_BINARY_DIR}/layers.json ${_files}
    COMMENT "Checking that every include stays within the layers its library declares"
    VERBATIM)
  add_custom_target(check_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
endfunction()

# The layer check's own test: its rules on a small tree of its own.
if(CALDER_TESTS)
  add_test(NAME check_layers_test
           COMMAND /usr/bin/python3 -B ${CMAKE_CURRENT_LIST_DIR}/check_layers_test.py)
endif()
