#!/usr/bin/env bash
# Every paired benchmark in bench/, each a task timed side by side with the
# physical limit of the same work, in alternating pairs: builds the
# benchmark programs, runs each paired benchmark family (the benchmarks
# that time their own pairs, UseManualTime) in a program run of its own,
# and prints for each row the median ratio of its pairs with the least and
# greatest beside it, the number of pairs and the load average when the
# row began.  Benchmark programs added to bench/ later are run the same
# way, whatever their names.
#   bash bench/ratios.sh [BUILD_DIR] [PAIRS] [FILTER]
# PAIRS (default 5) goes to the benchmarks that read KORVA_BENCH_PAIRS;
# FILTER (an extended regular expression) keeps the families whose
# program or name matches it.  Needs jq.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pairs=${2:-5}
filter=${3:-.}
command -v jq >/dev/null || {
  echo "ratios.sh: jq is needed (apt-get install jq)" >&2
  exit 1
}

programs=()
for source in bench/*_bench.cc; do programs+=("$(basename "$source" .cc)"); done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j3 --target "${programs[@]}" >/dev/null

# The counter of each family that its goal is set on, and the goal, where
# a family has one ratio that matters most; other families print all.
goal_of() {
  case $1 in
    BM_CheckPaired) echo "vs_cat_program <=3" ;;
    BM_RearcPaired) echo "vs_unzip_arj <=1.3" ;;
    BM_ScanAPaired) echo "vs_ls <=3" ;;
    BM_Pack | BM_KillHead) echo "vs_cp_sync <=1.2" ;;
    BM_Abc | BM_AbcCrew) echo "vs_cp_sync <=1.3" ;;
    BM_Bak | BM_Restore) echo "vs_cp_sync <=1.1" ;;
    BM_AbcOnSortedArea | BM_PackOnPackedArea) echo "vs_cat <=3" ;;
    BM_MsgAct1M | BM_Upload1M | BM_Carrier1M | BM_NewUser1M) echo "vs_cat <=3" ;;
    BM_MsgActPaired) echo "vs_read <=3" ;;
    *) echo "" ;;
  esac
}

export KORVA_BENCH_PAIRS=$pairs
started=$(date +%s)
printf '%-44s %-28s %8s %17s %5s %6s %s\n' benchmark ratio median range pairs load goal
for program in "${programs[@]}"; do
  binary=$build/bench/$program
  [ -x "$binary" ] || continue
  families=$("$binary" --benchmark_list_tests 2>/dev/null | grep '/manual_time' | cut -d/ -f1 | uniq || true)
  for family in $families; do
    if ! [[ "$program $family" =~ $filter ]]; then continue; fi
    load=$(cut -d' ' -f1 /proc/loadavg)
    json=$("$binary" --benchmark_filter="^$family/" --benchmark_format=json 2>/dev/null) || {
      echo "$program $family: the benchmark failed" >&2
      continue
    }
    read -r counter goal <<<"$(goal_of "$family")"
    jq -r --arg counter "${counter:-}" --arg goal "${goal:-}" --arg load "$load" '
      .benchmarks[] as $b
      | ($b | keys[] | select(test("^(vs_|ms_per)") and (endswith("_min") or endswith("_max") | not))
                     | select($counter == "" or . == $counter)) as $k
      | [($b.name | sub("/iterations:[0-9]+"; "") | sub("/manual_time"; "")), $k,
         ($b[$k] * 100 | round / 100 | tostring),
         (($b[$k + "_min"] * 100 | round / 100 | tostring) + "-" + ($b[$k + "_max"] * 100 | round / 100 | tostring)),
         ($b.iterations | tostring), $load, (if $k == $counter then $goal else "" end)]
      | @tsv' <<<"$json" |
      while IFS=$'\t' read -r name key median range count at want; do
        printf '%-44s %-28s %8s %17s %5s %6s %s\n' "$name" "$key" "$median" "$range" "$count" "$at" "$want"
      done
  done
done
echo "($(($(date +%s) - started)) s; $(uptime))"
