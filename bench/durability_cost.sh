#!/usr/bin/env bash
# What making every kept file durable costs: the nightly demo run and XDAYS
# moving about a thousand files, timed with two builds of korva side by side
# on copies of the same generated board, in alternating pairs, with the
# medians and the median ratio printed.  The yardstick of the XDAYS row is
# the physical limit of the same work: copying the same files and flushing
# each copy (cp, then sync of the copies).
#   bash bench/durability_cost.sh OLD_BUILD_DIR NEW_BUILD_DIR [PAIRS]
# Each build directory holds korva; NEW_BUILD_DIR also korvagen and korvacfg.
set -euo pipefail
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
pairs=${3:-5}
work=$(mktemp -d /tmp/korva-durability-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# One timed korva run (milliseconds) on a fresh copy of the template.
run_once() {
  local build=$1 template=$2 keyword=$3
  rm -rf "$work/run" && cp -a "$template" "$work/run"
  local start end
  start=$(now)
  (
    export KORVA_DRIVE_C=$work/run RA='C:\RA\'
    unset COMSPEC
    cd "$work/run/RA/KORVA"
    if [ -n "$keyword" ]; then
      "$build/korva" 'C:\RA\KORVA\KORVA.CFG' "$keyword" >/dev/null 2>&1 || true
    else
      "$build/korva" 'C:\RA\KORVA\KORVA.CFG' >/dev/null 2>&1 || true
    fi
  )
  end=$(now)
  echo $(((end - start) / 1000000))
}

# The same files copied and each copy flushed: what moving them must cost.
copy_once() {
  local template=$1
  rm -rf "$work/run" && cp -a "$template" "$work/run"
  mkdir -p "$work/copies"
  rm -rf "$work/copies"/*
  local start end
  start=$(now)
  cp "$work/run/FILES/AREA1/"* "$work/copies/"
  sync "$work/copies"/* "$work/copies"
  end=$(now)
  echo $(((end - start) / 1000000))
}

row() {
  local name=$1 template=$2 keyword=$3
  local olds=() news=() ratios=()
  for ((i = 0; i < pairs; i++)); do
    local a b
    a=$(run_once "$old" "$template" "$keyword")
    b=$(run_once "$new" "$template" "$keyword")
    olds+=("$a") news+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", (a > 0 ? b / a : 0)}')")
  done
  local mo mn mr lo hi
  mo=$(printf '%s\n' "${olds[@]}" | median)
  mn=$(printf '%s\n' "${news[@]}" | median)
  mr=$(printf '%s\n' "${ratios[@]}" | median)
  lo=$(printf '%s\n' "${ratios[@]}" | sort -n | head -1)
  hi=$(printf '%s\n' "${ratios[@]}" | sort -n | tail -1)
  printf '%-28s before %6s ms  after %6s ms  ratio %s (%s-%s)\n' "$name" "$mo" "$mn" "$mr" "$lo" "$hi"
}

# The nightly demo run (the board of scripts/demo.sh).
tasks=BACKUP,BAK,CLEAN,KILLORP,ADDMSNG,REARC,ABC,DLCOUNT,FREQCOUNT,FILERPT,MSGACT,ALLFILE1,NEWFILE1,SWITCH
tasks=$tasks,UPLOAD,CARRIER,NEWUSER,DLREPORT,ULREPORT,TOPUL,TOPDL,TOPPOST,TOPCALL,LOWUL,TOPFILE,LOWFILE,ADDHEAD
tasks=$tasks,ARCLOG,PACK
"$new/korvagen" "$work/demo" --areas 6 --files 25 --users 40 --log-lines 400 --uploads --enable "$tasks" \
  --control-files --quiet
row "nightly demo run" "$work/demo" ""

# XDAYS moving the files older than 30 days of a 1,000-file area to storage.
"$new/korvagen" "$work/xdays" --areas 1 --files 1000 --max-age 400 --marked 0 --offline 0 --missing 0 \
  --orphans 0 --enable XDAYS --quiet
"$new/korvacfg" --set "$work/xdays/RA/KORVA/KORVA.CFG" killDays=30 moveInsteadOfKill=Y >/dev/null
mkdir -p "$work/xdays/RA/KORVA/TEMP"
row "XDAYS moving ~1,000 files" "$work/xdays" XDAYS

copies=()
for ((i = 0; i < pairs; i++)); do copies+=("$(copy_once "$work/xdays")"); done
printf '%-28s %s ms (cp of the area and sync of every copy)\n' "yardstick for XDAYS" \
  "$(printf '%s\n' "${copies[@]}" | median)"
