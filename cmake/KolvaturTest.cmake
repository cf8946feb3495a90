# kolvatur_add_test(<name> [BOTH_BACKENDS|SERVER_ONLY] SOURCES <files...> LIBS <targets...>)
# One QtTest executable registered with CTest, run headless. BOTH_BACKENDS
# registers it a second time as <name>.postgres, run on the PostgreSQL server
# that the test command starts (label "postgres"); SERVER_ONLY registers only
# that one.
function(kolvatur_add_test name)
  cmake_parse_arguments(T "BOTH_BACKENDS;SERVER_ONLY" "" "SOURCES;LIBS" ${ARGN})
  qt_add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  kolvatur_warnings(${name})
  # Windows tests find the program's modules (the web view) where it does.
  target_compile_definitions(${name} PRIVATE KOLVATUR_STAGE_DIR="${KOLVATUR_STAGE_DIR}")
  if(TARGET kolvatur-webview)
    add_dependencies(${name} kolvatur-webview)
  endif()
  if(NOT T_SERVER_ONLY)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      TIMEOUT 300)
  endif()
  if(T_BOTH_BACKENDS OR T_SERVER_ONLY)
    target_link_libraries(${name} PRIVATE test_backend)
    add_test(NAME ${name}.postgres COMMAND ${name})
    set_tests_properties(${name}.postgres PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;KOLVATUR_TEST_BACKEND=QPSQL"
      LABELS postgres
      TIMEOUT 300)
  endif()
endfunction()
