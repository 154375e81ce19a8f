#!/bin/bash
# One of the cross-built unit tests run under Wine, in the prepared prefix.
#   bash unit.sh NAME        exit 0 passed, 1 failed, 77 skipped
name=${1:?usage: unit.sh NAME}
src=${CLX_SOURCE_DIR:?}
bin=${CLX_BINARY_DIR:?}
program="$src/build/windows/tests/$name.exe"
[ -f "$program" ] || { echo "skipped: $program was not built"; exit 77; }
[ -d "$bin/wine/template/drive_c" ] || { echo "skipped: no Wine prefix was prepared"; exit 77; }
unset DISPLAY WAYLAND_DISPLAY
WINEPREFIX="$bin/wine/template" WINEDEBUG=-all exec wine "$program" --gtest_brief=1
