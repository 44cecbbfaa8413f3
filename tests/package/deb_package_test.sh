#!/usr/bin/env bash
# deb_package_test.sh BUILD_DIR VERSION
# The Debian package as a user gets it: its checksum file, its control fields
# (a description that names every program) and contents, lintian on it (errors and warnings fail), its README (the
# user part only), and the programs of its unpacked tree run on a made book.
set -uo pipefail
build=$(realpath "$1") version=$2
here=$(dirname "$(realpath "$0")")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

debs=("$build"/quillfader_"$version"_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no quillfader_${version}_*.deb in $build (run cpack first)"; exit 1; }
deb=${debs[0]}
name=$(basename "$deb")
(cd "$build" && sha256sum --check --strict "$name.sha256") || fail "the checksum file does not match"

[ "$(dpkg-deb -f "$deb" Package)" == quillfader ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" == "$version" ] || fail "package version"
[ "$(dpkg-deb -f "$deb" Section)" == utils ] || fail "section"
dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>= ' || fail "no dependencies computed from the programs"
for program in quillfader-check quillfader-mkbook; do
  dpkg-deb -f "$deb" Description | grep -q -F -e "$program" || fail "the description does not name $program"
done

contents=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $6}' | LC_ALL=C sort)
expected="./usr/bin/quillfader
./usr/bin/quillfader-check
./usr/bin/quillfader-mkbook
./usr/share/doc/quillfader/README.md.gz
./usr/share/doc/quillfader/changelog.gz
./usr/share/doc/quillfader/copyright
./usr/share/man/man1/quillfader-check.1.gz
./usr/share/man/man1/quillfader-mkbook.1.gz
./usr/share/man/man1/quillfader.1.gz"
[ "$contents" == "$expected" ] || { fail "the package holds"; diff <(echo "$expected") <(echo "$contents"); }

if command -v lintian >/dev/null; then
  echo "-- lintian $name"
  tags=$(lintian --fail-on error,warning --info "$deb" 2>&1)
  [ $? -eq 0 ] || fail "lintian"
  tags=$(grep -v 'running with root privileges' <<< "$tags")
  echo "${tags:-lintian: no tags (errors, warnings or info)}"
else
  fail "lintian is not installed"
fi

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree/root"
for program in quillfader quillfader-mkbook quillfader-check; do
  file "$tree/root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
[ "$("$tree/root/usr/bin/quillfader-mkbook" --version)" == "quillfader-mkbook $version" ] ||
  fail "quillfader-mkbook --version"
readme=$tree/root/usr/share/doc/quillfader/README.md.gz
zcat "$readme" | cmp -s - "$build/doc/README.md" || fail "README.md.gz is not the README's user part"
zcat "$readme" | grep -q -e '^## Building from source' -e 'apt-get' && fail "README.md.gz holds the build part"
mkdir "$tree/run"
bash "$here/packaged_run.sh" "$tree/run" "$tree/root/usr/bin/quillfader-mkbook" -- \
  "$tree/root/usr/bin/quillfader" || fail "the packaged program"
[ "$failures" -eq 0 ]
