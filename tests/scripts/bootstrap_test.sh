#!/usr/bin/env bash
# scripts/bootstrap with stand-ins for dpkg-query and apt-get on PATH: it must
# ask dpkg-query once for every package, and install only what is missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT

cat > "$fake/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
echo "dpkg-query $*" >> "$FAKE_LOG"
shift 2 # -W -f=FORMAT
for package in "$@"; do
  # A package removed with its configuration kept, as dpkg-query shows one.
  if [[ " $FAKE_MISSING " == *" $package "* ]]; then echo "$package deinstall ok config-files"; continue; fi
  echo "$package install ok installed"
done
exit 0
FAKE
cat > "$fake/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >> "$FAKE_LOG"
FAKE
cp "$fake/apt-get" "$fake/sudo"
chmod +x "$fake"/*

failures=0
check() { # name, condition
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

export FAKE_LOG="$fake/log" PATH="$fake:$PATH"

: > "$FAKE_LOG"
FAKE_MISSING="" "$root/scripts/bootstrap"
check "nothing missing exits 0" "[[ $? -eq 0 ]]"
check "one dpkg-query for every package" "[[ \$(grep -c '^dpkg-query' \$FAKE_LOG) -eq 1 ]]"
check "nothing installed" "! grep -q '^apt-get' \$FAKE_LOG"

: > "$FAKE_LOG"
FAKE_MISSING="libx11-dev xvfb" "$root/scripts/bootstrap"
check "missing packages exit 0" "[[ $? -eq 0 ]]"
check "still one dpkg-query" "[[ \$(grep -c '^dpkg-query' \$FAKE_LOG) -eq 1 ]]"
check "only the missing ones are installed" \
  "grep -q '^apt-get install -y -q --no-install-recommends libx11-dev xvfb\$' \$FAKE_LOG"

passed=$((6 - failures))
echo "$passed passed, $failures failed"
((failures == 0))
