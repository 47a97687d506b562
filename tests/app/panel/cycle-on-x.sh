#!/usr/bin/env bash
# An operator's whole cycle on a real X server, by clicks and keys:
#   panel-cycle-on-x PANEL DEMO_BASE
# Starts its own Xvfb on a free display, the panel at 1024 x 768 on a copy of
# the demo file base, and drives it with xdotool:
#   1. a press in the margin of field 1's cell, digits on the keyboard, a click
#      on the keypad's OK, a click on footer key 10 (OK);
#   2. Tab and Right to field 21, Enter, digits, Enter, F10 (OK);
#   3. the exit key, Enter on the question.
# The panel must end by itself with status 0 and its dump of the machine's
# variables must hold both values. Both processes are stopped by their pid.
set -euo pipefail

panel="$1"
demo="$2"

source "$(dirname "$0")/x-session.sh" Xvfb xdotool

start_x
export DISPLAY="$x_display"

cp -r "$demo" "$work/base"
start_panel "$panel" --base "$work/base" --resolution 1024 --machine 1 --access-level 5 \
  --dump-variables "$work/variables.txt"

# Pixels in the window at 1024 x 768, from the layout: field 1 is (433, 214)
# 80 x 26, its cell reaches 17 pixels to the left; the input dialog of bobbins
# 1 and 2 stands at (752, 112) 224 x 510 with OK the bottom-right key of its
# keypad; footer keys are 93 pixels wide from y 687.
sleep 1 # the first refresh ticks fill the fields

# 1. Touch: a press beside the field, inside its cell; digits; OK; footer OK.
click 420 227
keys 5 8 0
click 931 588
click 884 727

# 2. Keys beside the display: focus frame to field 21, Enter opens it.
keys Tab Right Return
keys 4 9 0 Return
keys F10

# 3. Exit: the question; Enter is Back, End ends.
click 977 727
keys Return
sleep 1
ended "$panel_pid" && fail "Enter on the exit question ended the panel"
exit_panel

variables="$work/variables.txt"
[ -s "$variables" ] || fail "the panel wrote no variables"
grep -qx 'Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>=580' "$variables" ||
  fail "field 1 did not reach the machine: $(grep 'bobine1_durchmax>' "$variables")"
grep -qx 'Ch1.WR1_T_dravon38<.mWR1_bobine2_durchmax>=490' "$variables" ||
  fail "field 21 did not reach the machine: $(grep 'bobine2_durchmax>' "$variables")"
echo "the whole cycle by clicks and keys reached the machine"
