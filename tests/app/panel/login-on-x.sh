#!/usr/bin/env bash
# Operators at the panel on a real X server, by touches and keys:
#   login-on-x PANEL USERS AUDIT DEMO_BASE
# Two accounts made by dravon38-users on a copy of the demo file base (bob at
# level 2, anna at level 5 with badge 4711), Parameter\Users.ini with
# InactivitySeconds=3, the panel at 1024 x 768 on an Xvfb of its own, driven
# with xdotool:
#   1. F3, the badge typed with Enter: anna is in at level 5, her name in the
#      header; field 12 (level 4) takes a touch, a value and F10;
#   2. three seconds without a touch log her out: field 12 takes no press;
#   3. bob's row touched, five wrong PINs: bob is locked, his right PIN refused;
#   4. anna again by badge, F4, field 11, its lower limit typed: the PIN asked
#      again, given, the limit stored;
#   5. the exit key, Enter.
# Then the panel's log, its dump of the machine's variables and the audit
# trail (dravon38-audit list, verify, export) must show each step, naming the
# operator in the trail's own columns on every entry while one is logged in,
# and no PIN may be in any file the run wrote. Both processes are
# stopped by their pid.
set -euo pipefail

panel="$1"
users="$2"
audit="$3"
demo="$4"

source "$(dirname "$0")/x-session.sh" Xvfb xdotool

# A failure shows the trail as far as it got, after the panel's error output.
failure_details() {
  if [ -f "$work/base/Dravon38/Audit.db" ]; then
    echo "--- audit trail"
    "$audit" --base "$work/base" list || true
  fi
}

said() { grep -qF -- "$1" "$work/panel.err"; }
times_said() { grep -cF -- "$1" "$work/panel.err" || true; }

start_x
export DISPLAY="$x_display"

cp -r "$demo" "$work/base"
# The PINs have eight digits, so that none turns up by chance in a hash of the trail.
anna_pin=24681357
bob_pin=13572468
wrong_pin=80642097
mkdir -m 700 "$work/secrets"
(umask 077 && printf '%s\n' "$anna_pin" >"$work/secrets/anna" && printf '%s\n' "$bob_pin" >"$work/secrets/bob")
"$users" --base "$work/base" --by admin add bob --level 2 --display "Bob Kaya" --pin-file "$work/secrets/bob" >/dev/null ||
  fail "dravon38-users could not add bob"
"$users" --base "$work/base" --by admin add anna --level 5 --display "Anna Weber" --badge 4711 \
  --pin-file "$work/secrets/anna" >/dev/null || fail "dravon38-users could not add anna"
printf '[Users]\r\nDefaultLevel=0\r\nInactivitySeconds=3\r\nSignLimitChanges=1\r\n' >"$work/base/Parameter/Users.ini"

start_panel "$panel" --base "$work/base" --resolution 1024 --machine 1 \
  --dump-variables "$work/variables.txt"

type_text() {
  xdotool type --delay 60 "$1"
  sleep 0.2
}

# Pixels in the window at 1024 x 768, from the layout: the setpoint fields of
# bobbin 1 are 80 x 26 from x 433, field 11 at y 390, field 12 at y 423;
# the login view lists its operators from y 92, 79 pixels a row, from x 35.
sleep 1 # the first refresh ticks fill the fields

# 1. The badge: anna at level 5; field 12 asks level 4.
keys F3
type_text 4711
keys Return
within 10 said "Anna Weber (anna) logged in at level 5" || fail "the badge did not let anna in at level 5"
click 473 436
keys 3 0 Return
keys F10

# 2. Three seconds without a touch: logged out, field 12 locked again.
within 15 said "Anna Weber (anna) logged out (inactivity); the panel is at level 0" ||
  fail "anna was not logged out after three seconds without a touch"
click 473 436
keys 7 7 Return F10

# 3. Bob's row, five wrong PINs: locked; then his right PIN is refused.
keys F3
click 300 205
for _ in 1 2 3 4 5; do
  type_text "$wrong_pin"
  keys Return
done
type_text "$bob_pin"
keys Return
keys Escape
said "(bob) logged in" && fail "bob got in while locked"

# 4. Anna again; a limit edit of field 11, signed with her PIN.
keys F3
type_text 4711
keys Return
within 10 test "$(times_said "Anna Weber (anna) logged in at level 5")" -ge 2 || fail "the badge did not let anna in again"
keys F4
click 473 403
keys 9 0 Return
type_text "$anna_pin"
keys Return

# 5. Exit: the question, confirmed by its own key (Enter would mean Back).
exit_panel

variables="$work/variables.txt"
grep -qx 'Ch1.WR1_T_dravon38<.mWR1_bobine1_pendmin>=30' "$variables" ||
  fail "field 12 did not reach the machine at level 5, or took a value once locked: $(grep 'bobine1_pendmin>' "$variables")"

trail="$("$audit" --base "$work/base" list)" || fail "dravon38-audit list failed"
"$audit" --base "$work/base" verify >/dev/null || fail "the trail's chain does not hold"
entries() { printf '%s\n' "$trail" | awk -F '\t' -v action="$1" -v outcome="$2" '$7 == action && $14 == outcome'; }
[ "$(entries login locked | wc -l)" -ge 2 ] || fail "the lock of bob's account is not in the trail"
[ "$(entries login refused | wc -l)" -ge 4 ] || fail "bob's wrong PINs are not in the trail"
[ "$(entries logout done | wc -l)" -ge 2 ] || fail "the logouts (inactivity, the panel's end) are not in the trail"
entries logout done | grep -q 'inactivity' || fail "the trail does not say the logout came from inactivity"
entries setpoint-write written | grep -qF '	12	' || fail "the write of field 12 is not in the trail"
entries signature accepted | grep -q . || fail "the signature is not in the trail"
entries limit-edit stored | grep -qF 'Min=90;Max=95;Pass=4' || fail "the signed limit edit of field 11 is not stored"

# The operator in columns of their own (17 account, 18 display name, 19 signed
# by): from a login to its logout every entry names the operator logged in,
# the panel's own reloads included; between a logout and the next login only
# the attempts name the account they tried, everything else names nobody.
printf '%s\n' "$trail" | head -n 1 | grep -qP '\toperator\tdisplay name\tsigned by$' ||
  fail "dravon38-audit list has no columns of the operator"
unnamed="$(printf '%s\n' "$trail" | awk -F '\t' '
  NR == 1 || NF < 16 { next }
  $7 == "login" && $14 == "accepted" { who = $17; shown = $18; logins++ }
  logins == 0 { next }
  who != "" && ($17 != who || $18 != shown || shown == "") { print "entry " $1 " does not name " who ": " $0 }
  who == "" && $7 != "login" && $17 != "" { print "entry " $1 " names " $17 " with nobody logged in: " $0 }
  $7 == "logout" && $14 == "done" { who = ""; shown = "" }
  END { if (logins == 0) print "no login in the trail" }')"
[ -z "$unnamed" ] || fail "the trail does not name the operator: $unnamed"
[ "$(entries login accepted | awk -F '\t' '$17 == "anna" && $18 == "Anna Weber"' | wc -l)" -ge 2 ] ||
  fail "anna's logins do not name her"
entries login refused | awk -F '\t' '$17 != "bob" || $18 != "Bob Kaya" { bad = 1 } END { exit bad }' ||
  fail "bob's refused logins do not name him"
entries signature accepted | awk -F '\t' '$19 == "anna"' | grep -q . || fail "the signature does not name its signer"
entries limit-edit stored | awk -F '\t' '$17 == "anna" && $19 == "anna"' | grep -q . ||
  fail "the signed limit edit does not name anna as the one who made and signed it"
# Any letter case selects her entries, and only hers.
annas="$(printf '%s\n' "$trail" | awk -F '\t' 'NR > 1 && NF >= 16 && $17 == "anna"' | wc -l)"
selected="$("$audit" --base "$work/base" list --operator ANNA)" || fail "dravon38-audit list --operator failed"
[ "$(printf '%s\n' "$selected" | tail -n 1)" = "$annas entries" ] ||
  fail "list --operator ANNA does not select anna's $annas entries: $(printf '%s\n' "$selected" | tail -n 1)"

# No PIN in anything the run wrote or said: the file base, the panel's output, a listing and an export.
"$audit" --base "$work/base" export --csv "$work/export.csv" >/dev/null || fail "dravon38-audit export failed"
head -n 1 "$work/export.csv" | grep -q ',hash,operator_name,operator_display,signed_by,form_version' ||
  fail "the export has no columns of the operator"
"$users" --base "$work/base" list >"$work/users.txt" || fail "dravon38-users list failed"
printf '%s\n' "$trail" >"$work/trail.txt"
for pin in "$anna_pin" "$bob_pin" "$wrong_pin"; do
  if grep -rlaF --exclude-dir=secrets -- "$pin" "$work"; then
    fail "the PIN $pin is in the files above"
  fi
done
echo "operators logged in by badge and PIN, out by inactivity, locked by wrong PINs, and signed a limit edit"
