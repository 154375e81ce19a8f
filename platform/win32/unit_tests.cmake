# The unit tests that the Windows build cross-builds and the Linux test build runs under Wine:
# the core's (tests/NAME_test.cpp) and the Windows backend's own (tests/windows/NAME_test.cpp).
set(CLX_WINDOWS_UNIT_TESTS clock_colon clock_face clock_time day draw_hostile draw fatal fit glyphs icon
  screen screens soak strange_time waking win_keys win_time)
