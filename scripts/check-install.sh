#!/usr/bin/env bash
# The install and the Debian package, checked from outside as a sysop sees
# them. `cmake --install` of the build must hold the two programs, their
# manual pages and the documents. The package, built by scripts/package.sh as
# a sysop builds it (a release build in BUILD_DIR/package-release, kept for
# the next run), must hold the same below /usr, depend on runtime packages
# only (no -dev), say its version from the packaged door, render both
# manual pages without a warning, and pass lintian --pedantic with its
# informational tags, apart from the overrides it carries
# (packaging/lintian-overrides says why each is one). Exit status 77
# (skipped) when a tool it needs is missing.
#   scripts/check-install.sh BUILD_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
version=$2
root=$(cd "$(dirname "$0")/.." && pwd)

for tool in cmake cpack dpkg-deb dpkg-shlibdeps dpkg-buildflags file man lintian; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

programs=(bin/trovell bin/dalvset)
docs=(share/doc/trovell/README.md share/doc/trovell/questions.csv)
pages=(share/man/man6/trovell.6 share/man/man8/dalvset.8)

cmake --install "$build" --prefix "$work/stage" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
for f in "${programs[@]}" "${docs[@]}" "${pages[@]}"; do
  [ -f "$work/stage/$f" ] || fail "cmake --install put no $f"
done
for f in "${programs[@]}"; do
  [ -x "$work/stage/$f" ] || fail "cmake --install made $f not executable"
done

"$root/scripts/package.sh" "$build/package-release" >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "scripts/package.sh"; }
deb=$(ls "$build"/package-release/trovell_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no trovell_${version}_<arch>.deb was made"

dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
for f in "${programs[@]}" "${docs[@]}" share/doc/trovell/copyright share/doc/trovell/changelog.gz; do
  [ -f "$usr/$f" ] || fail "the package holds no /usr/$f"
done
for f in "${programs[@]}"; do
  [ -x "$usr/$f" ] || fail "the package's /usr/$f is not executable"
done
said=$("$usr/bin/trovell" --version)
[ "$said" = "trovell $version" ] || fail "the packaged trovell --version said '$said'"
for page in "${pages[@]}"; do
  [ -f "$usr/$page.gz" ] || fail "the package holds no /usr/$page.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$usr/$page.gz" 2>&1 >"$work/page.txt")
  [ -z "$warnings" ] || fail "man warns about $page: $warnings"
  grep -q '^NAME' "$work/page.txt" || fail "$page renders no NAME section"
done

depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "the package depends on nothing"
case "$depends" in *-dev*) fail "the package depends on a -dev package: $depends" ;; esac
for lib in libc6 libncursesw6 libtinfo6 libtelnet2 libsodium23; do
  case "$depends" in *"$lib"*) ;; *) fail "the package does not depend on $lib: $depends" ;; esac
done

# lintian refuses nothing as root but says so on its standard error; its
# findings are on standard output, and there must be none.
findings=$(lintian --pedantic --display-info --fail-on none "$deb" 2>"$work/lintian.err") \
  || { cat "$work/lintian.err"; fail "lintian did not run"; }
[ -z "$findings" ] || fail "lintian --pedantic -I finds: $findings"
echo "installed and packaged: $(basename "$deb"); Depends: $depends; lintian --pedantic -I: clean"
