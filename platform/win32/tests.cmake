# The Windows build's tests, run from the Linux test build: the tree of `make windows` built once
# (tests/windows/build.sh), a Wine prefix made once (tests/windows/prefix.sh), both at the same
# time as the other tests; then each cross-built unit test under Wine, and the end-to-end
# scripts tests/windows/e2e_*.sh, each on a prefix and an X server of its own. One Wine at a
# time (the lock "wine"): the unit tests run in the prepared prefix itself, the scripts' prefixes
# share its files, and Wine programs started side by side now and then failed to start at all
# ("could not load kernel32.dll") or lost their windows. The rest of the tests run beside them.
include(${CMAKE_CURRENT_LIST_DIR}/unit_tests.cmake)
set(CLX_WINDOWS_ENV "CLX_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};CLX_BINARY_DIR=${CMAKE_CURRENT_BINARY_DIR};WINEDEBUG=-all")
add_test(NAME windows_build COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/build.sh
  ${CMAKE_CURRENT_SOURCE_DIR} 8)
set_tests_properties(windows_build PROPERTIES FIXTURES_SETUP clx_windows_build SKIP_RETURN_CODE 77
  PROCESSORS 8 TIMEOUT 600 COST 2000)
add_test(NAME windows_prefix COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/prefix.sh
  ${CMAKE_CURRENT_BINARY_DIR}/wine)
set_tests_properties(windows_prefix PROPERTIES FIXTURES_SETUP clx_wine_prefix SKIP_RETURN_CODE 77
  TIMEOUT 120 COST 2000)
foreach(name IN LISTS CLX_WINDOWS_UNIT_TESTS)
  add_test(NAME windows_unit_${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/unit.sh ${name}_test)
  set_tests_properties(windows_unit_${name} PROPERTIES FIXTURES_REQUIRED "clx_windows_build;clx_wine_prefix"
    SKIP_RETURN_CODE 77 TIMEOUT 120 ENVIRONMENT "${CLX_WINDOWS_ENV}" RESOURCE_LOCK wine)
endforeach()
file(GLOB CLX_WINDOWS_E2E CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/e2e_*.sh)
foreach(script IN LISTS CLX_WINDOWS_E2E)
  get_filename_component(name ${script} NAME_WE)
  string(REGEX REPLACE "^e2e_" "" name ${name})
  add_test(NAME windows_e2e_${name} COMMAND bash ${script})
  set_tests_properties(windows_e2e_${name} PROPERTIES FIXTURES_REQUIRED "clx_windows_build;clx_wine_prefix"
    SKIP_RETURN_CODE 77 TIMEOUT 300 COST 1500 ENVIRONMENT "${CLX_WINDOWS_ENV}" RESOURCE_LOCK wine)
endforeach()
