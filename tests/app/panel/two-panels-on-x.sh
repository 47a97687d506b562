#!/usr/bin/env bash
# Two panels of one machine on one plant store, each on an X server of its own:
#   panel-two-panels-on-x PANEL PRESETS AUDIT DEMO_BASE
# Starts a PostgreSQL cluster of its own (initdb in a temporary folder, a free
# loopback port, run by the postgres user when the test runs as root), makes
# the store with dravon38-presets init and import-base, and two panels (A and
# B, each on its own Xvfb and its own copy of the demo base) on it:
#   1. an import that raises field 1's level above the operator's: a press on
#      field 1 is refused on both panels a second later;
#   2. a limit of field 11 saved on A: B's keypad refuses a value below it;
#   3. both open the limit editor on field 11, A saves first: B's save is
#      refused and the store keeps A's;
#   4. both end; the store's trail verifies.
# Screenshots of each step go to $DRAVON38_SCREENSHOTS when it names a folder.
# Every process is stopped by its pid.
set -euo pipefail

panel="$1"
presets="$2"
audit="$3"
demo="$4"
pgbin=/usr/lib/postgresql/15/bin

source "$(dirname "$0")/x-session.sh" Xvfb xdotool "$pgbin/postgres"

chmod 755 "$work"
shots="${DRAVON38_SCREENSHOTS:-}"
failure_details() {
  for f in "$work"/panel-*.err "$work/pg.err"; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 30 "$f"; }
  done
}

# The server runs as an unprivileged user; as root that is postgres.
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  uid="$(id -u postgres)"
  gid="$(id -g postgres)"
  as_server=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --)
  chown postgres: "$work"
fi
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"${as_server[@]}" "$pgbin/initdb" -D "$work/pg" -U postgres --auth=trust -E UTF8 --no-sync >"$work/initdb.out" 2>&1 ||
  fail "initdb: $(cat "$work/initdb.out")"
"${as_server[@]}" "$pgbin/postgres" -D "$work/pg" -p "$port" -k "$work" -c listen_addresses=127.0.0.1 \
  -c fsync=off >"$work/pg.out" 2>"$work/pg.err" &
last_pids+=($!)
within 30 pg_isready -q -h "$work" -p "$port" -U postgres || fail "PostgreSQL did not start"
psql -X -q -h "$work" -p "$port" -U postgres -d postgres -c "CREATE DATABASE plant" || fail "no database"
store="postgresql://postgres@127.0.0.1:$port/plant"
sql() { psql -X -q -A -t -h "$work" -p "$port" -U postgres -d plant -c "$1"; }

"$presets" --store "$store" init >/dev/null || fail "init"
cp -r "$demo" "$work/base-A"
cp -r "$demo" "$work/base-B"
"$presets" --store "$store" import-base "$work/base-A" >/dev/null || fail "import-base"

declare -A display windows
for p in A B; do
  start_x "$p"
  display[$p]="$x_display"
  DISPLAY="${display[$p]}" QT_QPA_PLATFORM=xcb "$panel" --base "$work/base-$p" --resolution 1024 --machine 1 \
    --access-level 5 --panel-id "$p" --store "$store" --dump-variables "$work/variables-$p.txt" \
    >"$work/panel-$p.out" 2>"$work/panel-$p.err" &
  pids+=($!)
done
window_of() {
  windows[$1]="$(DISPLAY="${display[$1]}" xdotool search --onlyvisible --name '^Dravon38$' 2>/dev/null | head -n 1)"
  [ -n "${windows[$1]}" ]
}
for p in A B; do
  within 30 window_of "$p" || fail "no window of panel $p"
done
# Both panels listen on the store before anything changes.
listening() { [ "$(sql "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'dravon38-listener'")" = 2 ]; }
within 20 listening || fail "the panels do not listen on the store"

# Clicks and keys go to panel $1 from here on.
on() {
  export DISPLAY="${display[$1]}"
  window="${windows[$1]}"
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}
shot() {
  [ -n "$shots" ] || return 0
  command -v xwd >/dev/null && command -v convert >/dev/null || return 0
  mkdir -p "$shots"
  xwd -root -silent -display "${display[$1]}" | convert xwd:- "$shots/$2.png"
}
# The panel's own trail: entries of an action and outcome for field k.
entries() { "$audit" --base "$work/base-$1" list | awk -F '\t' -v a="$2" -v o="$3" -v k="$4" '$7 == a && $14 == o && $8 == k'; }
sleep 1 # the first refresh ticks fill the fields

# 1. Field 1's level above the operator's, imported on the store.
var1='Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>'
row1="$(sql "SELECT abs_min, abs_max, min, max FROM preset_defs WHERE machine_type = 'WR1' AND var_name = '$var1'")"
IFS='|' read -r amin amax min max <<<"$row1"
printf 'machine_type,var_name,offset_or_bitno,abs_min,abs_max,Min,Max,Pass\nWR1,%s,0,%s,%s,%s,%s,7\n' \
  "$var1" "$amin" "$amax" "$min" "$max" >"$work/raise.csv"
reloads() { "$audit" --base "$work/base-$1" list | awk -F '\t' '$7 == "presets-reload" && $14 == "read"' | wc -l; }
before_A="$(reloads A)"
before_B="$(reloads B)"
"$presets" --store "$store" import "$work/raise.csv" >/dev/null || fail "the import of field 1's level"
sleep 1
# A second later both have read their presets again, and draw field 1 locked
# (its face grey, where a field that can be edited is white).
[ "$(reloads A)" -gt "$before_A" ] || fail "panel A did not read its presets again within a second"
[ "$(reloads B)" -gt "$before_B" ] || fail "panel B did not read its presets again within a second"
for p in A B; do
  shot "$p" "two-panels-level-raised-$p"
  if [ -n "$shots" ] && command -v convert >/dev/null && [ -f "$shots/two-panels-level-raised-$p.png" ]; then
    face="$(convert "$shots/two-panels-level-raised-$p.png" -format '%[pixel:p{450,220}]' info:)"
    other="$(convert "$shots/two-panels-level-raised-$p.png" -format '%[pixel:p{600,220}]' info:)"
    [ "$face" != "$other" ] || fail "panel $p draws field 1 as it draws field 21 ($face): not locked"
  fi
done

# 2. A limit of field 11 saved on A; B's keypad refuses a value below it.
on A
keys F4
click 473 403
keys 9 0 Return
keys F4
[ "$(sql "SELECT min, changed_panel FROM preset_defs WHERE machine_type = 'WR1' AND var_name LIKE '%bobine1_pendmax>'")" = "90|A" ] ||
  fail "panel A's limit of field 11 is not on the store: $(sql "SELECT min FROM preset_defs WHERE machine_type = 'WR1' AND var_name LIKE '%bobine1_pendmax>'")"
sleep 1
on B
click 473 403
keys 5 0 Return
shot B "two-panels-keypad-B"
keys Escape Escape
sleep 0.5

# 3. Both open the limit editor on field 11; A saves first, B's save is refused.
on A
keys F4
click 473 403
on B
keys F4
click 473 403
on A
keys BackSpace BackSpace 8 0 Return
on B
keys BackSpace BackSpace 7 0 Return
sleep 0.5
shot B "two-panels-refused-B"
[ "$(sql "SELECT min, changed_panel FROM preset_defs WHERE machine_type = 'WR1' AND var_name LIKE '%bobine1_pendmax>'")" = "80|A" ] ||
  fail "B's save overwrote A's: $(sql "SELECT min, changed_panel FROM preset_defs WHERE machine_type = 'WR1' AND var_name LIKE '%bobine1_pendmax>'")"
within 5 test -n "$(entries B limit-edit failed 11)" || fail "B's refused save is not in its trail as failed"
for p in A B; do
  on "$p"
  keys F4
done

# 4. Both end; every entry of both is on the store, and the store's trail verifies.
for p in A B; do
  on "$p"
  click 977 727
  keys End
done
for i in 1 3; do
  pid="${pids[$i]}"
  status=0
  within 20 bash -c "! kill -0 $pid 2>/dev/null || grep -q '^[^ ]* ([^)]*) Z' /proc/$pid/stat" || fail "a panel did not end"
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "a panel ended with status $status"
done
pids=("${pids[0]}" "${pids[2]}")
grep -qx 'Ch1.WR1_T_dravon38<.mWR1_bobine1_pendmax>=50' "$work/variables-B.txt" &&
  fail "B's keypad took 50 below the limit saved on A"
for p in A B; do
  local_count="$("$audit" --base "$work/base-$p" list | tail -n 1 | cut -d' ' -f1)"
  within 10 test "$(sql "SELECT count(*) FROM audit_entries WHERE chain = '$p'")" = "$local_count" ||
    fail "the store holds $(sql "SELECT count(*) FROM audit_entries WHERE chain = '$p'") of panel $p's $local_count entries"
done
"$audit" --store "$store" verify >/dev/null || fail "the store's trail does not verify"
echo "two panels on one store: a raised level locked field 1 on both, A's limit held on B, B's late save refused"
