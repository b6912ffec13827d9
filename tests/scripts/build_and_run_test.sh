#!/usr/bin/env bash
# scripts/build and scripts/run over a stand-in cmake that records its
# arguments and a stand-in program: the targets named reach `--target`, the
# options pass as they are, and only a first build is announced.
set -euo pipefail
scripts=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/root/scripts" "$tmp/bin"
cp "$scripts/build" "$scripts/run" "$tmp/root/scripts/"
printf '#!/bin/sh\n' >"$tmp/root/scripts/deps"
cat >"$tmp/bin/cmake" <<'CMAKE'
#!/usr/bin/env bash
echo "cmake $*" >>"$CMAKE_LOG"
case $1 in
  -S) mkdir -p "$4" && : >"$4/build.ninja" ;;
  --build) printf '#!/bin/sh\necho "the program started"\n' >"$2/harrowtally" && chmod +x "$2/harrowtally" ;;
esac
CMAKE
chmod +x "$tmp/root/scripts/"* "$tmp/bin/cmake"
export PATH="$tmp/bin:$PATH" CMAKE_LOG="$tmp/cmake.log" HT_BUILD_DIR="$tmp/build"
jobs=-j$(nproc)
failures=0
expect() { # what, got, expected
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n  got:      %s\n  expected: %s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}

# scripts/build: arguments → the build command; the first call configures once.
cases=(
  "|--build $HT_BUILD_DIR $jobs"
  "harrowtally|--build $HT_BUILD_DIR $jobs --target harrowtally"
  "harrowtally kit_tests -v|--build $HT_BUILD_DIR $jobs --target harrowtally kit_tests -v"
  "--target harrowtally|--build $HT_BUILD_DIR $jobs --target harrowtally"
  "--target shell_ui_tests planning_ui_tests|--build $HT_BUILD_DIR $jobs --target shell_ui_tests planning_ui_tests"
)
for c in "${cases[@]}"; do
  args=${c%%|*}
  : >"$CMAKE_LOG"
  # shellcheck disable=SC2086 # the words of a case are its arguments
  "$tmp/root/scripts/build" $args
  expect "scripts/build $args" "$(grep -v '^cmake -S' "$CMAKE_LOG")" "cmake ${c#*|}"
  cat "$CMAKE_LOG" >>"$tmp/all.log"
done
expect "configured once" "$(grep -c '^cmake -S' "$tmp/all.log")" 1

# scripts/run: one line before a build from scratch, nothing more once built.
announce="Building harrowtally for the first time; this takes a few minutes…"
rm -rf "$HT_BUILD_DIR"
expect "a fresh checkout" "$("$tmp/root/scripts/run")" "$announce"$'\n'"the program started"
expect "everything built" "$("$tmp/root/scripts/run")" "the program started"
rm "$HT_BUILD_DIR/harrowtally"
expect "configured, program not built" "$("$tmp/root/scripts/run")" "$announce"$'\n'"the program started"

if ((failures)); then
  exit 1
fi
echo "scripts/build and scripts/run: all cases pass"
