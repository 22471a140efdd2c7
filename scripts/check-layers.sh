#!/usr/bin/env bash
# The layer check: every #include "..." of the product folders must name a
# header of the folder itself or of a layer it links, directly or through
# the layers below (the korva_library folders and target_link_libraries
# lines of CMakeLists.txt are the graph).  An include that runs back up, or
# sideways into a layer the folder does not link, is printed with its file
# and line, and the check fails.  No task subsystem may link another, and
# the run frame (korva/program) must not link a task subsystem at all.
# tests/, bench/ and fuzz/ may include anything.
#
#   bash scripts/check-layers.sh [source-dir]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

declare -A dirOf    # library -> folder
declare -A libOf    # folder -> library
declare -A links    # library -> libraries it links directly (space-separated)

dirOf[korva_encoding]=encoding
libOf[encoding]=korva_encoding

while read -r lib dir; do
  dirOf[$lib]=$dir
  libOf[$dir]=$lib
done < <(sed -n 's/^korva_library(\([a-z_]*\) \([a-z/]*\))$/\1 \2/p' CMakeLists.txt)

while read -r lib rest; do
  for dep in $rest; do
    [[ -n ${dirOf[$dep]:-} ]] && links[$lib]="${links[$lib]:-} $dep"
  done
done < <(sed -n 's/^ *target_link_libraries(\([a-z_]*\) PUBLIC \(.*\))$/\1 \2/p' CMakeLists.txt)

# Everything a library may use: itself and all it links, transitively.
reachable() {
  local -A seen=()
  local stack=("$1") lib dep
  while ((${#stack[@]})); do
    lib=${stack[-1]}
    unset 'stack[-1]'
    [[ -n ${seen[$lib]:-} ]] && continue
    seen[$lib]=1
    for dep in ${links[$lib]:-}; do stack+=("$dep"); done
  done
  echo "${!seen[@]}"
}

# The task subsystems are siblings: what several of them use (the runner and
# archivers of korva/outside, the bulletin writer of korva/writer) lies in the
# layers below them, and none links another.
subsystems="korva_external korva_bulletins korva_filedb korva_users"
status=0
for sub in $subsystems; do
  for lib in $(reachable "$sub"); do
    if [[ $lib != "$sub" && " $subsystems " == *" $lib "* ]]; then
      echo "layer check: ${dirOf[$sub]} links ${dirOf[$lib]}, another task subsystem"
      status=1
    fi
  done
done

# The run frame (korva/program) dispatches the task set it is handed and
# links no task subsystem nor what the subsystems share: a change to one
# subsystem relinks only what links that subsystem.
for lib in $(reachable korva_program); do
  case $lib in
    korva_messages | korva_outside | korva_writer | korva_external | korva_bulletins | korva_filedb | korva_users)
      echo "layer check: korva/program links ${dirOf[$lib]}, a task subsystem or a layer of theirs"
      status=1
      ;;
  esac
done

# Every folder with the folders it may include from, one pair a line.
pairs=$(for dir in "${!libOf[@]}"; do
  for lib in $(reachable "${libOf[$dir]}"); do echo "$dir ${dirOf[$lib]}"; done
done)

# The includes of the product folders, "file:line:text"; then each is put
# in the deepest folder that holds it (korva/radata, not korva/) and so is
# the header it names.
grep -rn --include='*.h' --include='*.cc' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
  "${!libOf[@]}" 2>/dev/null |
  awk -v pairs="$pairs" '
    function folderOf(path,   best, f) {
      best = ""
      for (f in known)
        if (index(path, f "/") == 1 && length(f) > length(best)) best = f
      return best
    }
    BEGIN {
      n = split(pairs, lines, "\n")
      for (i = 1; i <= n; i++) {
        split(lines[i], pair, " ")
        known[pair[1]] = 1
        allowed[pair[1], pair[2]] = 1
      }
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      header = rest
      if (!match(header, /"[^"]*"/)) next
      header = substr(header, RSTART + 1, RLENGTH - 2)
      from = folderOf(file); to = folderOf(header)
      if (from == "" || to == "" || (from, to) in allowed) next
      printf "%s:%s: %s includes %s of %s, a layer it does not link\n", file, line, from, header, to
      bad++
    }
    END {
      if (bad) { printf "layer check: %d include(s) against the layer graph of CMakeLists.txt\n", bad; exit 1 }
      print "layer check: every include follows the layer graph"
    }' || status=1
exit $status
