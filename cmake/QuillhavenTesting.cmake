# qh_add_test(<name> SOURCES <files...> [LIBS <targets...>]
#             [ENV offscreen|x11|dbus|x11-dbus|offscreen-dbus]
#             [COMPOSITOR] [WINDOW_MANAGER] [NO_SHARED_MEMORY] [SCREEN <width>x<height>]
#             [LABELS <labels...>]
#             [TIMEOUT <seconds>])
#
# offscreen: Qt's offscreen platform, no display.
# x11:       a private Xvfb server for this test alone (COMPOSITOR adds xcompmgr,
#            WINDOW_MANAGER openbox).
# dbus:      a private session bus for this test alone.
# x11-dbus:  both.
# offscreen-dbus: the offscreen platform and a private session bus.
# NO_SHARED_MEMORY: that server without MIT-SHM, as a display across the network is.
# SCREEN:    the private Xvfb server's screen in device pixels (1280x800 unless given).
function(qh_add_test name)
  cmake_parse_arguments(ARG "COMPOSITOR;WINDOW_MANAGER;NO_SHARED_MEMORY" "ENV;TIMEOUT;SCREEN"
    "SOURCES;LIBS;LABELS"
    ${ARGN})
  if(NOT ARG_ENV)
    set(ARG_ENV offscreen)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()

  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quillhaven_options Qt6::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)

  set(runner ${PROJECT_SOURCE_DIR}/tests/support/run-in-env.sh)
  set(flags)
  if(ARG_ENV MATCHES "x11")
    list(APPEND flags --x11)
  endif()
  if(ARG_ENV MATCHES "dbus")
    list(APPEND flags --dbus)
  endif()
  if(ARG_COMPOSITOR)
    list(APPEND flags --compositor)
  endif()
  if(ARG_WINDOW_MANAGER)
    list(APPEND flags --window-manager)
  endif()
  if(ARG_NO_SHARED_MEMORY)
    list(APPEND flags --no-shared-memory)
  endif()
  if(ARG_SCREEN)
    list(APPEND flags --screen ${ARG_SCREEN})
  endif()
  if(ARG_ENV MATCHES "offscreen")
    list(APPEND flags --offscreen)
  endif()

  add_test(NAME ${name} COMMAND ${runner} ${flags} -- $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_ENV};${ARG_LABELS}"
    ENVIRONMENT "QUILLHAVEN_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp")
endfunction()
