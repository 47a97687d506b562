#!/bin/bash
# A panel on dravon38-machine over a broker of its own, for SECONDS (default
# 180): then dravon38-trend's time to empty of machine 1, read from the
# panel's Trend.db while the panel still writes it, against the time the area
# model gives from the machine's diameters sampled with dravon38-link read
# (the square of the diameter falls linearly; fitted over the samples since
# the last splice or standstill). Every bobbin must agree within 10 %.
#
#   scripts/trend-on-broker.sh [BUILD] [SECONDS]
#
# Everything runs on loopback; the broker, the machine and the panel are
# started here and stopped by their process ids. Exit status 0 when all agree.
set -u
build=$(cd "${1:-build}" && pwd)
seconds=${2:-180}
work=$(mktemp -d /tmp/dravon38-trend-broker-XXXXXX)
cp -r "$build/data/filebase" "$work/base"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url="mqtt://127.0.0.1:$port"
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" > "$work/mosquitto.conf"

pids=()
stop() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${pids[i]}" 2> /dev/null
        wait "${pids[i]}" 2> /dev/null
    done
}
trap stop EXIT

/usr/sbin/mosquitto -c "$work/mosquitto.conf" > "$work/broker.log" 2>&1 &
pids+=($!)
deadline=$((SECONDS + 10))
until (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; do
    ((SECONDS < deadline)) || { echo "the broker did not start" >&2; exit 1; }
    sleep 0.1
done
"$build/src/app/machine/dravon38-machine" --link "$url" --machine 1 > "$work/machine.log" 2>&1 &
pids+=($!)
QT_QPA_PLATFORM=offscreen "$build/src/app/panel/dravon38-panel" --base "$work/base" --link "$url" --machine 1 \
    > "$work/panel.log" 2>&1 &
pids+=($!)

# The machine's diameters and minimum setpoints, every five seconds.
end=$((SECONDS + seconds))
: > "$work/samples.txt"
while ((SECONDS < end)); do
    now=$(date +%s%3N)
    "$build/src/app/link/dravon38-link" --link "$url" --base "$work/base" --wait 2 read --machine 1 2> /dev/null |
        awk -v t="$now" -F '\t' '/_durchist>|_durchmin>/ && $3 == "good" { print t "\t" $1 "\t" $2 }' >> "$work/samples.txt"
    sleep 5
done
asked=$(date +%s%3N)
"$build/src/app/trend/dravon38-trend" --base "$work/base" time-to-empty --machine 1 > "$work/trend.txt" 2> "$work/trend.err"
status=$?
echo "dravon38-trend --base DIR time-to-empty --machine 1 (exit $status):"
cat "$work/trend.txt" "$work/trend.err"

python3 - "$work/samples.txt" "$work/trend.txt" "$asked" << 'PY'
import re, sys
samples, trend, asked = sys.argv[1], sys.argv[2], int(sys.argv[3])
series, minimum = {}, {}
for line in open(samples):
    t, name, value = line.rstrip("\n").split("\t")
    m = re.search(r"_bobine(\d)_(durchist|durchmin)>", name)
    if not m:
        continue
    n = int(m.group(1))
    if m.group(2) == "durchmin":
        minimum[n] = float(value)
    else:
        series.setdefault(n, []).append((int(t), float(value) / 10))
told = {}
for line in open(trend):
    parts = line.split()
    if len(parts) >= 3 and parts[2] != "-":
        told[int(parts[0])] = float(parts[2])
ok = True
print("bobbin  model min  tool min  difference")
for n, points in sorted(series.items()):
    # Since the last splice (a rise) or standstill (no change): the stretch the area model holds for.
    start = 0
    for i in range(1, len(points)):
        if points[i][1] >= points[i - 1][1]:
            start = i
    run = points[start:]
    if len(run) < 4 or n not in minimum:
        print(f"{n}       -          {told.get(n, '-')}   (no steady stretch to compare)")
        continue
    xs = [(t - run[0][0]) / 1000 for t, _ in run]
    ys = [d * d for _, d in run]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
    now = (asked - run[0][0]) / 1000
    left = my + slope * (now - mx) - minimum[n] ** 2
    model = left / -slope / 60
    tool = told.get(n)
    if tool is None:
        ok = False
        print(f"{n}       {model:8.2f}   -         the tool gave no estimate")
        continue
    diff = abs(tool - model) / model
    ok = ok and diff <= 0.10
    print(f"{n}       {model:8.2f}   {tool:7.2f}   {diff * 100:5.1f} %")
sys.exit(0 if ok else 1)
PY
result=$?
echo "samples: $(wc -l < "$work/samples.txt") lines in $work/samples.txt"
exit $result
