#!/usr/bin/env bash
# Runs every example project on 1, 4 and 8 threads and compares every file of #output byte for
# byte with a reference set made the same way by an earlier build.
#   bench/same_outputs.sh make    KOVA_EXE DIR   writes the reference set into DIR
#   bench/same_outputs.sh compare KOVA_EXE DIR   runs again and compares with DIR
# EXTRA_PROJECTS (space-separated project folders) are run as well. JOBS runs at once (default 3).
set -u
mode=$1 exe=$(realpath "$2") ref=$3
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-3}
work=$(mktemp -d /tmp/kova-same-XXXXXX)
projects=("$root"/examples/*/)
for p in ${EXTRA_PROJECTS:-}; do projects+=("$p"); done
untimed() {
  sed -E -e '/^(T |WQ |CPU |ELAPSED)/s/[0-9]+\.[0-9]+//g' -e 's/DATE = .*//'
}
run_one() {  # project threads destination
  local src=$1 nt=$2 dst=$3
  rm -rf "$dst" && mkdir -p "$dst" && cp -r "$src"/. "$dst"/ && rm -rf "$dst/#output"
  # Control files that belong in the output folder: those the project ships there, and the
  # CE-QUAL-ICM control file, which its README has the user copy there before the run.
  mkdir -p "$dst/#output"
  git -C "$src" ls-files -z -- '#output' 2>/dev/null |
    while IFS= read -r -d '' f; do cp "$src/$f" "$dst/#output/"; done
  if [ -f "$src/kova.icm" ]; then cp "$src/kova.icm" "$dst/#output/"; fi
  (cd "$dst" && timeout 1800 "$exe" -NT"$nt" -NOP </dev/null >console.txt 2>&1; echo $? >exit.txt)
}
export -f run_one
export exe
list=$work/list
for p in "${projects[@]}"; do
  name=$(basename "$p")
  for nt in 1 4 8; do echo "$p $nt $work/$name-$nt"; done
done >"$list"
xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" "$2"' <"$list"
status=0
if [ "$mode" = make ]; then
  rm -rf "$ref" && mkdir -p "$ref"
  for d in "$work"/*/; do
    n=$(basename "$d"); mkdir -p "$ref/$n"
    cp "$d/exit.txt" "$ref/$n/" && cp -r "$d/#output" "$ref/$n/output" 2>/dev/null
  done
  echo "reference made in $ref ($(ls "$ref" | wc -l) runs)"
else
  for d in "$work"/*/; do
    n=$(basename "$d")
    if ! cmp -s "$d/exit.txt" "$ref/$n/exit.txt"; then echo "EXIT DIFFERS: $n"; status=1; fi
    # The timings in KOVALOG.OUT and the clock in TIME.LOG change from run to run: those two
    # files are compared with the figures of the timing lines and the clock taken out.
    if ! diff -rq -x KOVALOG.OUT -x TIME.LOG "$d/#output" "$ref/$n/output" >"$work/$n.diff" 2>&1; then
      echo "DIFFERS: $n"; sed 's/^/    /' "$work/$n.diff"; status=1
    fi
    for f in KOVALOG.OUT TIME.LOG; do
      [ -e "$d/#output/$f" ] || [ -e "$ref/$n/output/$f" ] || continue
      if ! cmp -s <(untimed <"$d/#output/$f") <(untimed <"$ref/$n/output/$f"); then
        echo "DIFFERS: $n/$f"; status=1
      fi
    done
  done
  [ $status = 0 ] && echo "all $(ls -d "$work"/*/ | wc -l) runs bit-identical to $ref"
fi
rm -rf "$work"
exit $status
