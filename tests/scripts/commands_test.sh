#!/usr/bin/env bash
# ./play and ./test in a copy of the checkout whose bootstrap, configure,
# cmake, ctest and program are stand-ins that record how they were called.
set -uo pipefail
source_root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

root="$work/checkout"
mkdir -p "$root/scripts" "$root/build/play/app/ios" "$root/build/test" "$work/bin" "$work/caller"
cp "$source_root/play" "$source_root/test" "$root/"
stand_in() { # path, what it prints to standard output
  printf '#!/usr/bin/env bash\necho "%s $*" >> "$FAKE_LOG"\necho "%s progress"\n' "$(basename "$1")" "$2" > "$1"
  chmod +x "$1"
}
stand_in "$root/scripts/bootstrap" bootstrap
stand_in "$root/scripts/configure" configure
stand_in "$work/bin/cmake" build
stand_in "$work/bin/ctest" tests
cat > "$root/build/play/app/ios/morvane" <<'FAKE'
#!/usr/bin/env bash
echo "program in $PWD with $*"
FAKE
chmod +x "$root/build/play/app/ios/morvane"

failures=0
check() { # name, condition
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

export FAKE_LOG="$work/log" PATH="$work/bin:$PATH"
unset CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

cd "$work/caller"
: > "$FAKE_LOG"
out=$("$root/play" --data-dir reldata 2> "$work/err")
check "./play runs the program in the caller's folder with its arguments" \
  "[[ \"\$out\" == \"program in $work/caller with --data-dir reldata\" ]]"
check "./play's build progress goes to standard error" "grep -q '^build progress' '$work/err'"
check "./play builds with a job a core" "grep -q '^cmake --build build/play -j $(nproc) ' \$FAKE_LOG"

: > "$FAKE_LOG"
CMAKE_BUILD_PARALLEL_LEVEL=3 "$root/play" > /dev/null 2>&1
check "./play honours CMAKE_BUILD_PARALLEL_LEVEL" "grep -q '^cmake --build build/play -j 3 ' \$FAKE_LOG"

: > "$FAKE_LOG"
CMAKE_BUILD_PARALLEL_LEVEL=3 "$root/test" > /dev/null 2>&1
check "./test builds with CMAKE_BUILD_PARALLEL_LEVEL jobs" "grep -q '^cmake --build build/test -j 3\$' \$FAKE_LOG"
check "./test runs as many tests at once" "grep -q '^ctest .* -j 3\$' \$FAKE_LOG"

: > "$FAKE_LOG"
CMAKE_BUILD_PARALLEL_LEVEL=3 CTEST_PARALLEL_LEVEL=2 "$root/test" > /dev/null 2>&1
check "./test honours CTEST_PARALLEL_LEVEL" "grep -q '^ctest .* -j 2\$' \$FAKE_LOG"

echo "$((7 - failures)) passed, $failures failed"
((failures == 0))
