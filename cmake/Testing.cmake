# calder_test(<name> SOURCES <files...> LIBS <targets...> [SYNTAX_ONLY]
#             [LABELS <labels...>] [SHARDS <n>] [CASE_TIMEOUT <seconds>])
# Builds one GoogleTest executable from *_test.cpp files that sit beside the
# code they test and registers every test case with CTest, or, with
# CALDER_TEST_PER_CASE off (CI), the executable as one test that runs all its
# cases in one process: the same cases without a process start for each.
# LABELS go on every test it registers. With SHARDS, the executable as one
# test is <n> tests <name>.shard<i> instead, each running every n-th case
# (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX): a long program
# runs in parts side by side, each within the limit; the long unit test
# programs take theirs from CALDER_TEST_PROGRAM_SHARDS. CASE_TIMEOUT is the
# limit of one case registered on its own (300 s unless given); one run of
# the whole executable, or of a shard, may take 1200 s.
# CALDER_SOURCE_DIR names the root of the tree, for tests that read files of
# it. SYNTAX_ONLY compiles the sources for their warnings alone
# (-fsyntax-only, no object written): nothing is linked or registered.
option(CALDER_TEST_PER_CASE "Register every test case with CTest (off: one test per executable)" ON)
# The test programs' own sources take these options after the build's: the
# sanitizer build compiles them without optimisation and with line tables
# only, and GCC's optimised check build without optimisation, since their
# bodies cost most of a build's compile time in the optimiser and nothing of
# what they check (the libraries under test keep the build's options).
set(CALDER_TEST_COMPILE_OPTIONS "" CACHE STRING
    "Compile options of the test programs' own sources, after the build's")
# ALL (every preset, CI's builds) builds and registers every test program.
# OPTIMISATION, for a quick optimised build by hand, builds and registers
# only the test programs of the libraries marked OPTIMISATION_SENSITIVE,
# whose results the optimiser can change (arithmetic, byte layouts, bounds,
# aliasing); the others' sources are compiled for the compiler's warnings
# only.
# THREADS, for the thread sanitizer's build, builds and registers only the
# test programs that start threads, each from its files that do
# (CALDER_THREADED_TEST_FILES below).
set(CALDER_TEST_SET "ALL" CACHE STRING
    "ALL, OPTIMISATION or THREADS: which test programs are built and run")
set_property(CACHE CALDER_TEST_SET PROPERTY STRINGS ALL OPTIMISATION THREADS)
if(NOT CALDER_TEST_SET MATCHES "^(ALL|OPTIMISATION|THREADS)$")
  message(FATAL_ERROR "CALDER_TEST_SET is ALL, OPTIMISATION or THREADS, not '${CALDER_TEST_SET}'")
endif()
# The suites that run the programs or Python alone (the command-line tests,
# the test server's own suites, the Python references, the layer check's
# test) check nothing the optimiser changes beyond what the OPTIMISATION
# set's unit tests show: only the ALL set registers them.
if(CALDER_TESTS AND CALDER_TEST_SET STREQUAL "ALL")
  set(CALDER_PROGRAM_TESTS ON)
else()
  set(CALDER_PROGRAM_TESTS OFF)
endif()
# The unit test programs that take longest in the sanitizer build when run
# whole, <program>=<shards>: run as one test, each is that many shards side
# by side, so that none holds the unit tests up for more than a few seconds
# (whole, orvex_transport_tests took 21 s, crypto_tls_tests 16 s, zqt_tests
# and orvex_protocol_tests 13 s, the others 5 to 9 s on a loaded machine).
set(CALDER_TEST_PROGRAM_SHARDS
    orvex_transport_tests=4 crypto_tls_tests=4 zqt_tests=3 orvex_protocol_tests=3
    orvex_keystore_tests=2 basisclient_tests=2 orvex_tls_tests=2 keystore_tool_tests=2
    orvex_encryption_tests=2 testing_support_tests=2 crypto_provider_tests=2
    securestore_files_tests=2)
# The test files whose cases start threads or use one object from several
# threads (the test's own threads, a test peer's, the library's idle-ping
# and WebSocket threads; a connection, statement list or environment shared
# between threads), by their path from the root. A test program with one of
# them carries the label "threads" on each of its tests, and the target
# threads_tests builds every such program. The set THREADS (the thread
# sanitizer's preset, clang-tsan) builds and registers these programs alone,
# each from its files of this list: `scripts/test --preset clang-tsan
# --label threads`. A test file that comes to start a thread is added here.
# Their unity batches there put other files side by side than the whole
# set's: two of these files that define one name at namespace scope fail to
# compile there alone.
# The list was found by running every test program under strace and
# naming the case that was running when its own process started a thread
# (not a child it forked: the thread sanitizer starts one of its own in
# each).
set(CALDER_THREADED_TEST_FILES
    basisclient/diagnose/impl/assert_error_test.cpp
    basisclient/diagnose/impl/trace_stream_test.cpp
    basisclient/execution/impl/context_test.cpp
    basisclient/execution/impl/thread_test.cpp
    basisclient/synchronization/impl/barrier_test.cpp
    basisclient/synchronization/impl/call_once_test.cpp
    basisclient/synchronization/impl/mutex_test.cpp
    basisclient/synchronization/impl/read_write_lock_test.cpp
    basisclient/synchronization/impl/safe_pointer_test.cpp
    basisclient/synchronization/impl/semaphore_mutex_test.cpp
    basisclient/synchronization/impl/spin_lock_test.cpp
    basisclient/synchronization/impl/system_event_test.cpp
    basisclient/synchronization/impl/system_mutex_test.cpp
    basisclient/synchronization/impl/system_read_write_lock_test.cpp
    basisclient/synchronization/impl/system_semaphore_test.cpp
    basisclient/synchronization/impl/word_lock_test.cpp
    basisclient/system/impl/clock_test.cpp
    basisclient/system/impl/unique_id_test.cpp
    capi/commit_after_lost_session_against_test_server_test.cpp
    capi/connection_against_test_server_test.cpp
    capi/one_connection_from_threads_against_test_server_test.cpp
    crypto/shared/configuration/impl/client_configuration_test.cpp
    crypto/shared/configuration/impl/default_configuration_test.cpp
    crypto/shared/provider/impl/provider_test.cpp
    crypto/shared/provider/vaultcore/impl/vaultcore_provider_test.cpp
    crypto/shared/tls/impl/vaultcore_pse_store_test.cpp
    interfaces/orvex/impl/client_runtime/client_runtime_test.cpp
    interfaces/orvex/impl/client_runtime/runtime_getters_test.cpp
    interfaces/orvex/impl/client_runtime/runtime_slots_test.cpp
    interfaces/orvex/impl/connection/cancel_against_test_server_test.cpp
    interfaces/orvex/impl/connection/connect_against_test_server_system_test.cpp
    interfaces/orvex/impl/connection/connection_close_test.cpp
    interfaces/orvex/impl/connection/lost_transaction_against_test_server_test.cpp
    interfaces/orvex/impl/connection/reconnect_against_test_server_test.cpp
    interfaces/orvex/impl/connection/request_path_against_test_server_test.cpp
    interfaces/orvex/impl/connection/server_objects_against_test_server_test.cpp
    interfaces/orvex/impl/error/error_test.cpp
    interfaces/orvex/impl/error/error_trace_test.cpp
    interfaces/orvex/impl/interface/connection_handle_test.cpp
    interfaces/orvex/impl/interface/interface_frame_test.cpp
    interfaces/orvex/impl/interface/live_handles_test.cpp
    interfaces/orvex/impl/physicalconnection/close_statistics_trace_test.cpp
    interfaces/orvex/impl/physicalconnection/database_connect_info_test.cpp
    interfaces/orvex/impl/physicalconnection/physical_connection_against_test_server_test.cpp
    interfaces/orvex/impl/physicalconnection/physical_connection_test.cpp
    interfaces/orvex/impl/physicalconnection/send_receive_steps_test.cpp
    interfaces/orvex/impl/protocol/shared_reference_test.cpp
    interfaces/orvex/impl/routing/location_manager_test.cpp
    interfaces/orvex/impl/statement_interface/one_connection_from_threads_against_test_server_test.cpp
    interfaces/orvex/impl/tls/tls_acceptor_test.cpp
    interfaces/orvex/impl/tls/tls_filter_trace_test.cpp
    interfaces/orvex/impl/tls/tls_peers_test.cpp
    interfaces/orvex/impl/tls/tls_transports_against_test_server_test.cpp
    interfaces/orvex/impl/trace/method_trace_threads_test.cpp
    interfaces/orvex/impl/trace/trace_settings_test.cpp
    interfaces/orvex/impl/trace/trace_topic_bridge_test.cpp
    interfaces/orvex/impl/trace/trace_writer_test.cpp
    interfaces/orvex/impl/transport/borrowed_send_test.cpp
    interfaces/orvex/impl/transport/idle_ping_test.cpp
    interfaces/orvex/impl/transport/idle_thread_test.cpp
    interfaces/orvex/impl/transport/loopback_peer_test.cpp
    interfaces/orvex/impl/transport/proxy_test.cpp
    interfaces/orvex/impl/transport/simple_client_socket_test.cpp
    interfaces/orvex/impl/transport/socket_communication_abort_test.cpp
    interfaces/orvex/impl/transport/socket_communication_against_test_server_test.cpp
    interfaces/orvex/impl/transport/socket_communication_test.cpp
    interfaces/orvex/impl/transport/web_socket_against_test_server_test.cpp
    interfaces/orvex/impl/transport/web_socket_test.cpp
    interfaces/securestore/runtime/developer_trace_test.cpp
    interfaces/securestore/runtime/runtime_threads_test.cpp
    platform/os_thread_test.cpp
    platform/stop_signals_test.cpp
    vaultcore/impl/library_state_test.cpp
    zqt/base/impl/handle_debug_test.cpp
    zqt/base/impl/handle_test.cpp
    zqt/impl/error_definition_test.cpp
    zqt/impl/streams/std_streams_test.cpp
    zqt/impl/string_test.cpp)
if(CALDER_TESTS)
  add_custom_target(threads_tests)
endif()
function(calder_test name)
  if(NOT CALDER_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "SYNTAX_ONLY" "SHARDS;CASE_TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  set(_threaded_sources "")
  foreach(_source ${T_SOURCES})
    file(RELATIVE_PATH _relative ${PROJECT_SOURCE_DIR} ${_source})
    if(_relative IN_LIST CALDER_THREADED_TEST_FILES)
      list(APPEND _threaded_sources ${_source})
    else()
      # A file that starts a thread itself and is not listed would escape
      # the thread sanitizer (one that starts them through a helper is
      # found only by running it).
      file(STRINGS ${_source} _starts LIMIT_COUNT 1 REGEX
           "std::j?thread[ ({]|std::async|create_held_thread|pthread_create|public (Execution::)?Thread[ ,{]")
      if(_starts)
        message(FATAL_ERROR "${_relative} starts a thread: add it to "
                            "CALDER_THREADED_TEST_FILES in cmake/Testing.cmake")
      endif()
    endif()
  endforeach()
  if(CALDER_TEST_SET STREQUAL "THREADS")
    if(NOT _threaded_sources)
      return()
    endif()
    set(T_SOURCES ${_threaded_sources})
  endif()
  if(_threaded_sources AND NOT T_SYNTAX_ONLY)
    list(APPEND T_LABELS threads)
  endif()
  foreach(_entry ${CALDER_TEST_PROGRAM_SHARDS})
    if(NOT T_SHARDS AND _entry MATCHES "^${name}=([0-9]+)$")
      set(T_SHARDS ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT T_CASE_TIMEOUT)
    set(T_CASE_TIMEOUT 300)
  endif()
  if(T_SYNTAX_ONLY)
    add_library(${name} OBJECT ${T_SOURCES})
    target_compile_options(${name} PRIVATE -fsyntax-only)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  else()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if("threads" IN_LIST T_LABELS)
      add_dependencies(threads_tests ${name})
    endif()
  endif()
  target_compile_definitions(${name} PRIVATE CALDER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${CALDER_TEST_COMPILE_OPTIONS})
  if(NOT CALDER_UNITY_TESTS)
    set_property(TARGET ${name} PROPERTY UNITY_BUILD OFF)
  endif()
  if(T_SYNTAX_ONLY)
    return()
  endif()
  calder_use_test_pch(${name})
  if(CALDER_TEST_PER_CASE)
    # The cases are found once the program is built; their labels are set
    # by a file of this folder's tests read after the cases' own (the
    # properties given to the discovery would lose all labels but the
    # first).
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_cases
                         PROPERTIES TIMEOUT ${T_CASE_TIMEOUT})
    if(T_LABELS)
      set(_label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
      file(WRITE ${_label_file} "if(${name}_cases)\n  set_tests_properties(\${${name}_cases} "
                                "PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_label_file})
    endif()
  elseif(T_SHARDS)
    math(EXPR _last "${T_SHARDS} - 1")
    foreach(_shard RANGE ${_last})
      add_test(NAME ${name}.shard${_shard} COMMAND ${name})
      set_tests_properties(${name}.shard${_shard} PROPERTIES TIMEOUT 1200 LABELS "${T_LABELS}"
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${_shard}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200 LABELS "${T_LABELS}")
  endif()
endfunction()

# calder_python_test(<name> SCRIPT <file> [ARGS <arguments...>] TIMEOUT <seconds>
#                    [EACH_CLASS | EACH_METHOD <base class>] [LABELS <labels...>]
#                    [ENVIRONMENT <NAME=value...>] [WORKING_DIRECTORY <folder>])
# Registers a Python test script, run as `python3 <file> <arguments...>`
# (PYTHONDONTWRITEBYTECODE=1: nothing is written into the source tree).
# Without EACH_*, the script is one test <name>. EACH_CLASS makes one test
# <name>.<Class> per class of the script that defines test methods, with the
# class name after the arguments; EACH_METHOD one test <name>.<Class>.<method>
# per test method of the classes derived from <base class>, with
# Class.method after the arguments (the scripts run unittest's selection of
# what they are given). A long script split so runs its parts side by side,
# each within a limit of its own. The tests are read from the script when
# the build is configured, and again whenever it changes.
function(calder_python_test name)
  cmake_parse_arguments(P "EACH_CLASS" "SCRIPT;TIMEOUT;EACH_METHOD;WORKING_DIRECTORY"
                        "ARGS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT P_SCRIPT OR NOT P_TIMEOUT)
    message(FATAL_ERROR "calder_python_test(${name}): SCRIPT and TIMEOUT are required")
  endif()
  get_filename_component(_script ${P_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(_selections "")
  set(_names "")
  if(P_EACH_CLASS OR P_EACH_METHOD)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_script})
    if(P_EACH_METHOD)
      set(_class_line "^class [A-Za-z0-9_]+\\(${P_EACH_METHOD}\\)")
    else()
      set(_class_line "^class [A-Za-z0-9_]+\\(")
    endif()
    file(STRINGS ${_script} _lines REGEX "${_class_line}|^    def test_")
    set(_class "")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^class ([A-Za-z0-9_]+)")
        set(_class ${CMAKE_MATCH_1})
      elseif(_class AND _line MATCHES "def (test_[A-Za-z0-9_]+)")
        if(P_EACH_METHOD)
          list(APPEND _selections ${_class}.${CMAKE_MATCH_1})
        elseif(NOT _class IN_LIST _selections)
          list(APPEND _selections ${_class})
        endif()
      endif()
    endforeach()
    if(NOT _selections)
      message(FATAL_ERROR "calder_python_test(${name}): no test found in ${_script}")
    endif()
    foreach(_selection ${_selections})
      add_test(NAME ${name}.${_selection}
               COMMAND /usr/bin/python3 ${_script} ${P_ARGS} ${_selection})
      list(APPEND _names ${name}.${_selection})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND /usr/bin/python3 ${_script} ${P_ARGS})
    set(_names ${name})
  endif()
  set(_environment PYTHONDONTWRITEBYTECODE=1 ${P_ENVIRONMENT})
  set_tests_properties(${_names} PROPERTIES TIMEOUT ${P_TIMEOUT} ENVIRONMENT "${_environment}")
  if(P_LABELS)
    set_tests_properties(${_names} PROPERTIES LABELS "${P_LABELS}")
  endif()
  if(P_WORKING_DIRECTORY)
    set_tests_properties(${_names} PROPERTIES WORKING_DIRECTORY ${P_WORKING_DIRECTORY})
  endif()
endfunction()

# calder_library(<target> [DIRS <folders...> | HEADERS <files...>]
#                [DEPS <targets...>] [TEST_DEPS <targets...>]
#                [PRIVATE_HEADERS <files...>] [OPTIMISATION_SENSITIVE])
# One library per layer: every *.cpp below its folders (the current folder
# when DIRS is not given) that is not a test, not a test helper (testing/)
# and not a fuzz target; a layer of headers alone becomes an INTERFACE
# library, as does one given as HEADERS (the files alone, not their folder).
# Every *_test.cpp below the folders goes into one test executable
# <target>_tests, but for those whose cases start the test server
# (testserver/), named *against_test_server*_test.cpp: they go into
# <target>_testserver_tests, whose tests carry the label "testserver"; run
# as one test, it is four shards, and a case on its own may take 600 s (a
# server started for each case, the slowest took 70 s on a loaded
# machine). Likewise the cases that stop or kill a writer at every step or
# moment of its updates and check what it leaves, which take long by what
# they are, named *_crash_test.cpp: they go into <target>_crash_tests,
# labelled "crash" (run as one test, four shards; a case on its own may
# take 600 s: the killed writer's 25 rounds took 17 s alone and 106 s beside
# the other tests on a loaded machine). With the scripts that run whole
# programs (label "tool"), `ctest -LE 'testserver|tool|crash'` runs the
# unit tests alone, within seconds. Files are found by glob so that adding
# a file needs no edit here.
#
# DEPS are the lower layers the library may use, TEST_DEPS what its tests
# use besides. Both are recorded for the layer check (cmake/check_layers.py),
# which fails the build when a file includes a header of a library that its
# own library does not declare, directly or through the layers it declares.
# PRIVATE_HEADERS are headers of the library that only its own files (its
# tests included) may include, whatever another library declares; the
# layer check refuses them elsewhere. OPTIMISATION_SENSITIVE marks a library
# whose tests check results the optimiser can change: the optimised build
# runs them (CALDER_TEST_SET).
function(calder_library target)
  cmake_parse_arguments(L "OPTIMISATION_SENSITIVE" "" "DIRS;HEADERS;DEPS;TEST_DEPS;PRIVATE_HEADERS"
                        ${ARGN})
  if(L_HEADERS)
    set(L_DIRS "")
  elseif(NOT L_DIRS)
    set(L_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(_src "")
  set(_tests "")
  set(_server_tests "")
  set(_crash_tests "")
  set(_dirs "")
  foreach(dir ${L_DIRS})
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _dirs ${dir})
    file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    foreach(f ${_all})
      if(f MATCHES "against_test_server[a-z_]*_test\\.cpp$")
        list(APPEND _server_tests ${f})
      elseif(f MATCHES "_crash_test\\.cpp$")
        list(APPEND _crash_tests ${f})
      elseif(f MATCHES "_test\\.cpp$")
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
  set(_syntax_only "")
  if(CALDER_TEST_SET STREQUAL "OPTIMISATION" AND NOT L_OPTIMISATION_SENSITIVE)
    set(_syntax_only SYNTAX_ONLY)
  endif()
  if(_tests)
    calder_test(${target}_tests SOURCES ${_tests} LIBS ${target} ${L_TEST_DEPS} ${_syntax_only})
  endif()
  if(_server_tests)
    calder_test(${target}_testserver_tests SOURCES ${_server_tests}
                LIBS ${target} ${L_TEST_DEPS} ${_syntax_only} LABELS testserver SHARDS 4
                CASE_TIMEOUT 600)
  endif()
  if(_crash_tests)
    calder_test(${target}_crash_tests SOURCES ${_crash_tests}
                LIBS ${target} ${L_TEST_DEPS} ${_syntax_only} LABELS crash SHARDS 4
                CASE_TIMEOUT 600)
  endif()
  _calder_record_layer(${target} "${_dirs}" "${L_DEPS}" "${L_TEST_DEPS}" "${L_PRIVATE_HEADERS}")
endfunction()

# _calder_record_layer(<name> <dirs> <deps> <test deps> <private headers>):
# the layer as the layer check reads it (calder_check_layers).
function(_calder_record_layer name dirs deps test_deps private_headers)
  set_property(GLOBAL APPEND PROPERTY CALDER_LAYERS ${name})
  set_property(GLOBAL PROPERTY CALDER_LAYER_${name}_DIRS ${dirs})
  set_property(GLOBAL PROPERTY CALDER_LAYER_${name}_DEPS ${deps})
  set_property(GLOBAL PROPERTY CALDER_LAYER_${name}_TEST_DEPS ${test_deps})
  foreach(f ${private_headers})
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH f ${PROJECT_SOURCE_DIR} ${f})
    set_property(GLOBAL APPEND PROPERTY CALDER_LAYER_${name}_PRIVATE_HEADERS ${f})
  endforeach()
endfunction()

# calder_shared_layer(<name> DIRS <folders...> [DEPS <layers...>]): a shared
# library that its folder builds by itself (vaultcore) is a layer of the
# layer check all the same: its files include only its own headers and
# those of the layers it names, and a file of another library includes its
# headers only when that library declares it. Builds nothing.
function(calder_shared_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS" ${ARGN})
  set(_dirs "")
  foreach(dir ${L_DIRS})
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _dirs ${dir})
  endforeach()
  _calder_record_layer(${name} "${_dirs}" "${L_DEPS}" "" "")
endfunction()

# _calder_json_list(<out> <items...>): the items as a JSON list of strings.
function(_calder_json_list out)
  set(_j "")
  set(_s "")
  foreach(x ${ARGN})
    string(APPEND _j "${_s}\"${x}\"")
    set(_s ", ")
  endforeach()
  set(${out} "[${_j}]" PARENT_SCOPE)
endfunction()

# _calder_targets(<out> <directory>): every target declared in the directory
# and below it.
function(_calder_targets out dir)
  get_property(_all DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${_subdirs})
    _calder_targets(_below ${sub})
    list(APPEND _all ${_below})
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# _calder_programs_json(<json> <files> <layers...>): the members "programs"
# and "aggregates" of layers.json: every executable with its sources in the
# tree (none generated) and what it links, and every interface target that
# is no layer (orvex, crypto) with what it names; <files> gets the files of
# the programs' folders.
function(_calder_programs_json out_json out_files)
  set(_layers ${ARGN})
  _calder_targets(_targets ${PROJECT_SOURCE_DIR})
  set(_programs "")
  set(_aggregates "")
  set(_dirs "")
  set(_files "")
  foreach(t ${_targets})
    get_target_property(_type ${t} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      get_target_property(_sources ${t} SOURCES)
      get_target_property(_base ${t} SOURCE_DIR)
      get_target_property(_links ${t} LINK_LIBRARIES)
      set(_rel "")
      foreach(x ${_sources})
        get_filename_component(x ${x} ABSOLUTE BASE_DIR ${_base})
        file(RELATIVE_PATH _r ${PROJECT_SOURCE_DIR} ${x})
        string(FIND "${x}/" "${PROJECT_BINARY_DIR}/" _generated)
        if(NOT _r MATCHES "^\\.\\./" AND NOT _generated EQUAL 0)
          list(APPEND _rel ${_r})
          get_filename_component(_dir ${x} DIRECTORY)
          list(APPEND _dirs ${_dir})
        endif()
      endforeach()
      if(NOT _links)
        set(_links "")
      endif()
      _calder_json_list(_s ${_rel})
      _calder_json_list(_l ${_links})
      list(APPEND _programs "{\"name\": \"${t}\", \"sources\": ${_s}, \"links\": ${_l}}")
    elseif(_type STREQUAL "INTERFACE_LIBRARY" AND NOT t IN_LIST _layers)
      get_target_property(_links ${t} INTERFACE_LINK_LIBRARIES)
      if(NOT _links)
        set(_links "")
      endif()
      _calder_json_list(_l ${_links})
      list(APPEND _aggregates "\"${t}\": ${_l}")
    endif()
  endforeach()
  # The sources and the helpers beside and below them.
  list(REMOVE_DUPLICATES _dirs)
  foreach(dir ${_dirs})
    file(GLOB_RECURSE _f CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.cpp ${dir}/*.inc)
    list(APPEND _files ${_f})
  endforeach()
  list(JOIN _programs ",\n    " _programs)
  list(JOIN _aggregates ",\n    " _aggregates)
  set(${out_json} "  \"programs\": [\n    ${_programs}\n  ],\n  \"aggregates\": {\n    ${_aggregates}\n  }" PARENT_SCOPE)
  set(${out_files} ${_files} PARENT_SCOPE)
endfunction()

# calder_check_layers([APPLICATIONS <folders...>]): called once, after every
# library and program is declared. Writes to layers.json in the build tree
# what the check (cmake/check_layers.py) reads: the layers with their
# folders and declared dependencies (the shared library of
# calder_shared_layer among them), the page whose library table ranks them
# and sets their tiers, every program with its sources and what it links, the targets that
# stand for several layers (orvex, crypto) with what they name, and the
# APPLICATIONS folders, whose files include no header of another library's
# inside (impl/); each layer with the headers that only its own files may
# include (PRIVATE_HEADERS). Adds the check to the default build; it runs again
# whenever a source or header of a layer or a program changes, or the page.
# With the tests, the check's own tests run as check_layers_test (small
# trees) and check_layers_tree_test (this tree, faults injected).
function(calder_check_layers)
  cmake_parse_arguments(C "" "" "APPLICATIONS" ${ARGN})
  get_property(_layers GLOBAL PROPERTY CALDER_LAYERS)
  set(_architecture docs/ARCHITECTURE.md)
  _calder_json_list(_apps ${C_APPLICATIONS})
  set(_json "{\n  \"root\": \"${PROJECT_SOURCE_DIR}\",\n  \"architecture\": \"${_architecture}\",")
  string(APPEND _json "\n  \"applications\": ${_apps},\n  \"layers\": [")
  set(_sep "")
  set(_files ${PROJECT_SOURCE_DIR}/${_architecture})
  foreach(t ${_layers})
    get_property(_dirs GLOBAL PROPERTY CALDER_LAYER_${t}_DIRS)
    get_property(_deps GLOBAL PROPERTY CALDER_LAYER_${t}_DEPS)
    get_property(_tdeps GLOBAL PROPERTY CALDER_LAYER_${t}_TEST_DEPS)
    set(_rel "")
    foreach(x ${_dirs})
      file(RELATIVE_PATH _r ${PROJECT_SOURCE_DIR} ${x})
      list(APPEND _rel ${_r})
      if(IS_DIRECTORY ${x})
        file(GLOB_RECURSE _f CONFIGURE_DEPENDS ${x}/*.h ${x}/*.cpp ${x}/*.inc)
        list(APPEND _files ${_f})
      else()
        list(APPEND _files ${x})
      endif()
    endforeach()
    _calder_json_list(_d ${_rel})
    _calder_json_list(_p ${_deps})
    _calder_json_list(_q ${_tdeps})
    get_property(_private GLOBAL PROPERTY CALDER_LAYER_${t}_PRIVATE_HEADERS)
    _calder_json_list(_h ${_private})
    string(APPEND _json "${_sep}\n    {\"name\": \"${t}\", \"dirs\": ${_d}, \"deps\": ${_p}, \"test_deps\": ${_q}, \"private_headers\": ${_h}}")
    set(_sep ",")
  endforeach()
  _calder_programs_json(_programs _program_files ${_layers})
  list(APPEND _files ${_program_files})
  string(APPEND _json "\n  ],\n${_programs}\n}\n")
  file(WRITE ${CMAKE_BINARY_DIR}/layers.json.new "${_json}")
  file(COPY_FILE ${CMAKE_BINARY_DIR}/layers.json.new ${CMAKE_BINARY_DIR}/layers.json ONLY_IF_DIFFERENT)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/check_layers.py ${CMAKE_BINARY_DIR}/layers.json
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/check_layers.py ${CMAKE_BINARY_DIR}/layers.json ${_files}
    COMMENT "Checking the ranks of the libraries and that every include stays within what its library declares or its program links"
    VERBATIM)
  add_custom_target(check_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
  if(CALDER_PROGRAM_TESTS)
    # The check against small trees with one injected fault each.
    add_test(NAME check_layers_test
             COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider
                     ${PROJECT_SOURCE_DIR}/cmake/check_layers_test.py
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/cmake)
    set_tests_properties(check_layers_test PROPERTIES ENVIRONMENT PYTHONDONTWRITEBYTECODE=1
                         TIMEOUT 120)
    # The check on this tree with one fault injected at a time.
    add_test(NAME check_layers_tree_test
             COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider
                     ${PROJECT_SOURCE_DIR}/cmake/check_layers_tree_test.py
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/cmake)
    set_tests_properties(check_layers_tree_test PROPERTIES
                         ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;CALDER_LAYERS_JSON=${CMAKE_BINARY_DIR}/layers.json"
                         TIMEOUT 120)
  endif()
endfunction()
