# lumetta_add_library(<target> SOURCES ... [LIBS ...])
# One static library per subsystem folder.
function(lumetta_add_library target)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${L_SOURCES})
  target_link_libraries(${target} PUBLIC ${L_LIBS})
  set_property(GLOBAL APPEND PROPERTY LUMETTA_LIBS ${target})
endfunction()

# lumetta_add_plugin(<target> BASENAME <stem> SOURCES ... [LIBS ...])
# Our stand-ins for the outside libraries: shared, C exports only, built into
# the plug-in folder under the stem the application loads them by.
function(lumetta_add_plugin target)
  cmake_parse_arguments(P "" "BASENAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${P_SOURCES})
  target_link_libraries(${target} PRIVATE ${P_LIBS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${P_BASENAME}
    LIBRARY_OUTPUT_DIRECTORY ${LUMETTA_PLUGIN_DIR}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  set_property(GLOBAL APPEND PROPERTY LUMETTA_PLUGINS ${target})
endfunction()

# lumetta_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [TIMEOUT s])
# A Qt Test executable registered with ctest. Widgets render offscreen; every test
# gets the test-data folder and the plug-in folder through its environment.
function(lumetta_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_compile_definitions(${name} PRIVATE
    LUMETTA_TEST_DATA_DIR="${LUMETTA_TEST_DATA_DIR}"
    LUMETTA_PLUGIN_DIR="${LUMETTA_PLUGIN_DIR}"
    LUMETTA_BIN_DIR="${LUMETTA_BIN_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Instrumented builds run several times slower, and ctest runs them side by side: the
  # timeout is there to catch a hang, not a slow machine.
  set(slow_env "")
  if(LUMETTA_TSAN OR LUMETTA_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 4")
    # Qt Test stops a single test function after five minutes; give it the same room.
    math(EXPR function_ms "${T_TIMEOUT} * 1000")
    set(slow_env "QTEST_FUNCTION_TIMEOUT=${function_ms};")
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMETTA_PLUGIN_DIR=${LUMETTA_PLUGIN_DIR};${slow_env}${T_ENV}"
    TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# lumetta_add_screen_test(<name> SOURCES ... [LIBS ...])
# A Qt Test executable run under a real X server (xvfb-run), so windows are
# drawn by the real platform plug-in with the real style; its grabs go to
# <build>/screenshots for a person to look at.
function(lumetta_add_screen_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  find_program(LUMETTA_XVFB_RUN xvfb-run)
  if(NOT LUMETTA_XVFB_RUN)
    message(STATUS "xvfb-run not found: ${name} is not built")
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_compile_definitions(${name} PRIVATE
    LUMETTA_TEST_DATA_DIR="${LUMETTA_TEST_DATA_DIR}"
    LUMETTA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_test(NAME ${name} COMMAND ${LUMETTA_XVFB_RUN} -a -s "-screen 0 1600x1200x24" $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" LABELS screen TIMEOUT 120)
endfunction()
