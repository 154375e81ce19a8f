# The web page: the same core and driver with the web platform, built by Emscripten into one
# self-contained HTML file (the WebAssembly inlined) that runs from file:// or any static
# server. scripts/build-web.sh configures and builds it in build/web.
#
# In an Emscripten configuration this file makes the page and nothing else (the top-level
# list returns after including it). In a native configuration with tests it adds the tests of
# the page: its options natively, and the page itself in headless Chromium against the native
# program's --snapshot and --record output; a test build on a machine with Emscripten also
# builds the page, beside the native targets.

set(CLX_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})

if(EMSCRIPTEN)
  # The core as the native build takes it, and where the driver may live.
  file(GLOB CLX_WEB_CORE_SOURCES CONFIGURE_DEPENDS
    frame/*.cpp glyphs/*.cpp clock/*.cpp screens/*.cpp program/*.cpp)
  add_library(clx_core STATIC ${CLX_WEB_CORE_SOURCES})
  target_include_directories(clx_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(clx_core PUBLIC clx_warnings)
  # The core's failures are exceptions (FatalError, EndRequest): they must be caught as natively.
  target_compile_options(clx_core PUBLIC -fexceptions)

  # The page reads its values as the command line does (platform/values has no file or display).
  add_executable(chronoluminax_web
    ${CLX_WEB_DIR}/web_main.cpp ${CLX_WEB_DIR}/web_platform.cpp ${CLX_WEB_DIR}/page_options.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/values.cpp
    # The icon, drawn from the numerals as the desktop's is.
    ${CMAKE_CURRENT_SOURCE_DIR}/app/icon.cpp
    # The window's fit of the picture and its key table, shared with the page.
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/fit.cpp ${CMAKE_CURRENT_SOURCE_DIR}/platform/window/keys.cpp)
  target_link_libraries(chronoluminax_web PRIVATE clx_core)
  set_target_properties(chronoluminax_web PROPERTIES
    OUTPUT_NAME chronoluminax SUFFIX ".html"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    LINK_DEPENDS "${CLX_WEB_DIR}/page_library.js;${CLX_WEB_DIR}/shell.html")
  target_link_options(chronoluminax_web PRIVATE
    -fexceptions -sDISABLE_EXCEPTION_CATCHING=0
    # The program's waits suspend it and return to the browser until their timer fires.
    -sASYNCIFY "-sASYNCIFY_IMPORTS=['clx_page_wait','clx_page_pause','clx_page_frame']"
    -sASYNCIFY_STACK_SIZE=16384
    -sSINGLE_FILE=1 -sENVIRONMENT=web -sFILESYSTEM=0
    # Debian's Emscripten cannot run its HTML minifier; the page is small without it.
    -sMINIFY_HTML=0
    "SHELL:--js-library ${CLX_WEB_DIR}/page_library.js"
    "SHELL:--shell-file ${CLX_WEB_DIR}/shell.html")
  # Debian's Emscripten finds its JavaScript modules (acorn, for the optimiser) only here.
  set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
  return()
endif()

if(NOT CLX_TESTS OR WIN32)  # the Windows build has no page and no native test of it
  return()
endif()

# Where scripts/build-web.sh puts the page.
set(CLX_WEB_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/build/web/chronoluminax.html)

find_program(CLX_EMCMAKE emcmake)
if(CLX_EMCMAKE)
  # Beside the native targets, not before them: nothing native waits for the page.
  add_custom_target(web_page ALL
    COMMAND ${CMAKE_COMMAND} -E env CLX_WERROR=ON
            bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/build-web.sh
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "Building the web page with Emscripten: build/web/chronoluminax.html")
endif()

# The tests need the targets of the test build, which come later in the top-level list.
function(clx_add_web_tests)
  add_executable(web_page_options_test ${CLX_WEB_DIR}/page_options.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/page_options_test.cpp)
  target_link_libraries(web_page_options_test PRIVATE clx_test_support GTest::gtest_main)
  gtest_discover_tests(web_page_options_test DISCOVERY_TIMEOUT 60)

  find_program(CLX_NODE node)
  if(CLX_NODE)
    add_test(NAME web_browser
      COMMAND ${CLX_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/web/browser_test.mjs
              --page ${CLX_WEB_PAGE} --native $<TARGET_FILE:chronoluminax>)
  else()
    add_test(NAME web_browser COMMAND sh -c "echo 'skipped: no node to drive the browser test'; exit 77")
  endif()
  # Among the longest tests: started first, it does not hold up the end of the run.
  set_tests_properties(web_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 COST 1000
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/lsan.supp")
endfunction()
cmake_language(DEFER CALL clx_add_web_tests)
