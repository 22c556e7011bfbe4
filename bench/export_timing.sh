#!/bin/bash
# Times the whole-process CSV export of strovel-report (load, calculation,
# export text, writing, exit) on generated budgets, with hyperfine, and its
# peak memory with /usr/bin/time. Prints a Markdown table.
#
#   bench/export_timing.sh [--build DIR] [--report BINARY] [--sizes "100 500 1000 5000"]
#                          [--items N] [--runs N] [--shared-expressions] [--log] [--work DIR]
#
# --log writes the log of each export too (a large budget logs far more than
# its CSV).
# --build is a build folder configured with -DSTROVEL_BUILD_BENCH=ON (for
# make_bench_budget, and strovel-report unless --report names another one, such
# as the binary of an older build to compare with).
set -eu

build="build-bench"
report=""
sizes="100 500 1000 5000"
items=5
runs=5
shared=""
log=""
work=""

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --report) report="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --items) items="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --shared-expressions) shared="--shared-expressions"; shift ;;
    --log) log="yes"; shift ;;
    --work) work="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

make_budget="$build/bench/make_bench_budget"
[ -n "$report" ] || report="$build/cli/strovel-report"
for tool in "$make_budget" "$report"; do
  [ -x "$tool" ] || { echo "missing: $tool (build with -DSTROVEL_BUILD_BENCH=ON)" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is missing: scripts/install-deps.sh" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: scripts/install-deps.sh" >&2; exit 2; }

if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "| components x items | median (s) | min (s) | max (s) | peak memory (MB) | CSV (MB) |"
echo "|---|---|---|---|---|---|"
for n in $sizes; do
  budget="$work/budget_${n}x${items}.strovel"
  csv="$work/export_${n}x${items}.csv"
  arguments="$work/arguments_${n}x${items}.txt"
  "$make_budget" "$n" "$budget" --items "$items" $shared --arguments "$arguments" --csv "$csv"

  # The arguments (an identifier choice per component) can outgrow one shell
  # word, so a small script hands them over; bash's own start is part of the time.
  # For 100 000 components they are 2.4 MB, more than the 2 MB that the default
  # stack limit lets a command line have.
  runner="$work/run_${n}x${items}.sh"
  {
    printf '#!/bin/bash\nulimit -s 16384 2>/dev/null\nexec %q %q' "$report" "$budget"
    while IFS= read -r argument; do printf ' %q' "$argument"; done < "$arguments"
    [ -z "$log" ] || printf ' --log %q' "$work/export_${n}x${items}.log"
    printf '\n'
  } > "$runner"
  bash "$runner" || { echo "the export of $n components failed" >&2; exit 1; }

  json="$work/hyperfine_${n}x${items}.json"
  hyperfine --shell=none --warmup 1 --runs "$runs" --export-json "$json" "bash $runner" >/dev/null 2>&1
  read -r med min max < <(python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][0]; print(r['median'], r['min'], r['max'])" "$json")

  peak=$(for _ in $(seq "$runs"); do /usr/bin/time -f '%M' bash "$runner" 2>&1 >/dev/null | tail -1; done | median)
  awk -v n="$n" -v items="$items" -v med="$med" -v min="$min" -v max="$max" -v peak="$peak" \
    -v bytes="$(stat -c %s "$csv")" \
    'BEGIN { printf "| %s x %s | %.3f | %.3f | %.3f | %.0f | %.1f |\n", n, items, med, min, max, peak / 1024, bytes / 1048576 }'
done
