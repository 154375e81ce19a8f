# The Windows build (cross-built with mingw-w64, cmake/mingw-w64-x86_64.cmake): the core, the
# native window (platform/win32), the program and its screensaver, the installer and the zip, and
# the core's unit tests, which the Linux test build runs under Wine.
enable_language(C RC)
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)
# GCC 12 at -O2 takes some std::string appends for overlapping copies (a known false alarm of
# -Wrestrict in its own headers).
target_compile_options(clx_warnings INTERFACE -Wno-restrict)

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

file(GLOB CLX_CORE_SOURCES CONFIGURE_DEPENDS
  frame/*.cpp glyphs/*.cpp clock/*.cpp screens/*.cpp program/*.cpp)
add_library(clx_core STATIC ${CLX_CORE_SOURCES})
target_include_directories(clx_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(clx_core PUBLIC clx_warnings)

# What the backends share, and the Windows backends. The POSIX parts (signals, the terminal, the
# POSIX clock and waits) have no place here; the decoder of terminal key bytes is plain code,
# and the headless backend reads its keys through it.
file(GLOB CLX_WIN32_SOURCES CONFIGURE_DEPENDS platform/win32/win_*.cpp platform/window/*.cpp)
add_library(clx_platform STATIC platform/fit.cpp platform/values.cpp platform/end_reasons.cpp
  platform/simulated/simulated.cpp platform/posix/key_decoder.cpp ${CLX_WIN32_SOURCES})
target_link_libraries(clx_platform PUBLIC clx_core Threads::Threads gdi32 user32 winmm)

add_library(clx_app STATIC app/cli.cpp app/snapshot.cpp app/recorder.cpp app/image_file.cpp
  app/png_encoder.cpp app/icon.cpp app/debug_line.cpp)
target_link_libraries(clx_app PUBLIC clx_platform ZLIB::ZLIB)
target_compile_definitions(clx_app PRIVATE CLX_VERSION="${PROJECT_VERSION}" PUBLIC CLX_PNG_WITHOUT_LIBPNG=1)

# The icon, drawn from the numerals by a tool built for this machine and run here.
find_program(CLX_HOST_CXX NAMES g++ c++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(CLX_ICON_TOOL_SOURCES platform/win32/make_ico.cpp platform/win32/ico_file.cpp app/icon.cpp
  ${CLX_CORE_SOURCES})
list(TRANSFORM CLX_ICON_TOOL_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
set(CLX_ICO_FILE ${CMAKE_CURRENT_BINARY_DIR}/chronoluminax.ico)
add_custom_command(OUTPUT ${CLX_ICO_FILE}
  COMMAND ${CLX_HOST_CXX} -std=c++20 -O1 -I${CMAKE_CURRENT_SOURCE_DIR} ${CLX_ICON_TOOL_SOURCES}
          -o ${CMAKE_CURRENT_BINARY_DIR}/make_ico_host
  COMMAND ${CMAKE_CURRENT_BINARY_DIR}/make_ico_host ${CLX_ICO_FILE}
  DEPENDS ${CLX_ICON_TOOL_SOURCES}
  COMMENT "Drawing the icon (make_ico, built for this machine)")
configure_file(platform/win32/chronoluminax.rc.in ${CMAKE_CURRENT_BINARY_DIR}/chronoluminax.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/chronoluminax.rc PROPERTIES OBJECT_DEPENDS ${CLX_ICO_FILE})

# The program: a desktop program (no console window of its own), statically linked.
add_executable(chronoluminax WIN32 app/main_windows.cpp ${CMAKE_CURRENT_BINARY_DIR}/chronoluminax.rc)
target_link_libraries(chronoluminax PRIVATE clx_app)
# No symbols in the program that is shipped.
target_link_options(chronoluminax PRIVATE $<$<CONFIG:Release>:-s>)
target_compile_definitions(chronoluminax PRIVATE CLX_VERSION="${PROJECT_VERSION}")
set_target_properties(chronoluminax PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
# The screensaver is the same program under the name the system looks for.
add_custom_command(TARGET chronoluminax POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:chronoluminax> ${CMAKE_CURRENT_BINARY_DIR}/chronoluminax.scr)

# make windows-package: the zip and the installer.
find_program(CLX_MAKENSIS makensis)
find_program(CLX_ZIP zip)
set(CLX_PACKAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/package)
set(CLX_ZIP_FILE ${CMAKE_CURRENT_BINARY_DIR}/chronoluminax-${PROJECT_VERSION}-windows-x64.zip)
set(CLX_SETUP_FILE ${CMAKE_CURRENT_BINARY_DIR}/chronoluminax-${PROJECT_VERSION}-setup.exe)
configure_file(platform/win32/installer.nsi.in ${CMAKE_CURRENT_BINARY_DIR}/installer.nsi @ONLY)
if(CLX_MAKENSIS AND CLX_ZIP)
  add_custom_command(OUTPUT ${CLX_ZIP_FILE} ${CLX_SETUP_FILE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CLX_PACKAGE_DIR} ${CLX_ZIP_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CLX_PACKAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:chronoluminax> ${CMAKE_CURRENT_BINARY_DIR}/chronoluminax.scr
            ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/README.txt ${CLX_PACKAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CLX_PACKAGE_DIR} ${CLX_ZIP} -q -X -9 ${CLX_ZIP_FILE}
            chronoluminax.exe chronoluminax.scr README.txt
    COMMAND ${CLX_MAKENSIS} -V2 -NOCD ${CMAKE_CURRENT_BINARY_DIR}/installer.nsi
    DEPENDS chronoluminax ${CMAKE_CURRENT_BINARY_DIR}/installer.nsi
            ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/README.txt
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Making the zip and the installer")
  add_custom_target(windows_package DEPENDS ${CLX_ZIP_FILE} ${CLX_SETUP_FILE})
endif()

# The unit tests, built here and run under Wine by the Linux test build (tests/windows/).
if(CLX_TESTS)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_library(clx_test_support STATIC tests/support/null_platform.cpp tests/support/clock_checks.cpp
    tests/support/composed_face.cpp tests/support/empty.cpp)
  target_link_libraries(clx_test_support PUBLIC clx_app GTest::gtest)
  target_include_directories(clx_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  include(${CMAKE_CURRENT_LIST_DIR}/unit_tests.cmake)
  foreach(name IN LISTS CLX_WINDOWS_UNIT_TESTS)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}_test.cpp)
      set(src tests/${name}_test.cpp)
    else()
      set(src tests/windows/${name}_test.cpp)
    endif()
    add_executable(${name}_test ${src})
    target_link_libraries(${name}_test PRIVATE clx_test_support GTest::gtest_main)
    set_target_properties(${name}_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tests)
  endforeach()
  # The preview drawn into a window of this process; it needs a display, so the screensaver's
  # end-to-end test runs it.
  add_executable(win_preview_test tests/windows/win_preview_test.cpp)
  target_link_libraries(win_preview_test PRIVATE clx_test_support GTest::gtest_main)
  set_target_properties(win_preview_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tests)
  # A window that the screensaver's preview draws into, for the end-to-end tests.
  add_executable(preview_host WIN32 tests/windows/preview_host.cpp)
  target_link_libraries(preview_host PRIVATE clx_warnings gdi32 user32)
  set_target_properties(preview_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tests)
endif()
