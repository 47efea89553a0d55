#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program
# as a new user would (offscreen, with a user data folder and data-source file
# of its own), validates the desktop entry and the AppStream metadata, then
# builds the Debian package and checks its control data.
# Arguments: the build folder, the program's version, the probe's plugin folder.
set -euo pipefail
build=$1 version=$2 probe_plugins=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
id=org.pelirex.Pelirex

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expect_line() { # output, expected line
  grep -qxF -- "$2" <<<"$1" || fail "expected « $2 » in:"$'\n'"$1"
}

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/pelirex libexec/pelirex/pelirex-lecteur-access share/pelirex/modele-de-liste.mdb share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg share/man/man1/pelirex.1.gz share/doc/pelirex/copyright; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
# The template is not named like a list, and an earlier version's goes.
[ ! -e "$prefix/share/pelirex/DIVX.mdb" ] || fail "a template named like a list is installed"
touch "$prefix/share/pelirex/DIVX.mdb"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ ! -e "$prefix/share/pelirex/DIVX.mdb" ] || fail "an earlier version's template stayed"

desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net --strict "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net --strict --explain "$prefix/share/metainfo/$id.metainfo.xml"

expect_line "$("$prefix/bin/pelirex" --version)" "Pelirex $version"
expect_line "$("$prefix/bin/pelirex" --help)" "  -v, --version  affiche la version et quitte"
expect_line "$("$prefix/bin/pelirex" --help)" "  --convertir ANCIEN.mdb NOUVEAU.mdb"
status=0
"$prefix/bin/pelirex" -platform offscreen --tout 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "unknown argument ended with $status"
expect_line "$(cat "$work/err")" "pelirex : argument inconnu « --tout »"
status=0
"$prefix/bin/pelirex" --serveur seul </dev/null >"$work/out" || status=$?
[ "$status" -eq 2 ] || fail "incomplete --serveur ended with $status"
expect_line "$(cat "$work/out")" "Usage : pelirex --serveur HÔTE PORT BASE UTILISATEUR [--envoyer]"

# A list kept in the Access format, read back by mdbtools, converted by the installed program.
"$build/pelirex-mkaccess" --verifier jet4-compressed "$work/ancienne.mdb" || fail "no Access fixture"
converted=$("$prefix/bin/pelirex" --convertir "$work/ancienne.mdb" "$work/convertie.mdb") ||
  fail "--convertir ended with $?: $converted"
grep -q "^10 films repris du fichier Access « $work/ancienne.mdb » (Jet 4)" <<<"$converted" ||
  fail "--convertir said: $converted"
[ "$(sqlite3 "$work/convertie.mdb" 'SELECT count(*) FROM Films')" = 10 ] || fail "the converted list lacks films"
status=0
"$prefix/bin/pelirex" --convertir "$work/ancienne.mdb" "$work/convertie.mdb" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "--convertir over an existing file ended with $status"

export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
export ODBCINI=$work/odbc.ini QT_QPA_PLATFORM=minimal QT_PLUGIN_PATH=$probe_plugins
mkdir -m 700 "$XDG_RUNTIME_DIR"
catalogue=$XDG_DATA_HOME/Pelirex/Pelirex/DIVX.mdb
template_sum=$(sha256sum <"$prefix/share/pelirex/modele-de-liste.mdb")

start() { # the probe's task
  QT_QPA_GENERIC_PLUGINS="pelirexprobe:$1" timeout 120 "$prefix/bin/pelirex" 2>"$work/err" ||
    fail "pelirex ended with $?: $(cat "$work/err")"
}

first=$(start list)
expect_line "$first" 'message=Premier lancement de Pelirex|La configuration est établie,\nvous pouvez relancer le programme'
[ -f "$catalogue" ] || fail "no catalogue in the user data folder"
[ "$(stat -c %a "$catalogue")" = 600 ] || fail "catalogue mode $(stat -c %a "$catalogue")"
grep -qxF "Database=$catalogue" "$ODBCINI" || fail "data source not on $catalogue: $(cat "$ODBCINI")"

second=$(start list)
count=$(sed -n 's/^films=//p' <<<"$second")
[ -n "$count" ] && [ "$count" -gt 0 ] || fail "second start: $second"
grep -q '^message=' <<<"$second" && fail "second start showed a message: $second"

added=$(start "add=Un film installé")
expect_line "$added" "films=$((count + 1))"

third=$(start list)
expect_line "$third" "films=$((count + 1))"
expect_line "$third" "film=Un film installé"

[ "$(sha256sum <"$prefix/share/pelirex/modele-de-liste.mdb")" = "$template_sum" ] || fail "the template changed"
[ ! -e "$prefix/bin/DIVX.mdb" ] || fail "a catalogue appeared in the program folder"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" ||
  fail "cpack: $(cat "$work/cpack.log")"
package=$work/package/pelirex_${version}_amd64.deb
[ -f "$package" ] || fail "no $package: $(ls "$work/package")"
expect_line "$(dpkg-deb -f "$package" Package)" pelirex
expect_line "$(dpkg-deb -f "$package" Version)" "$version"
expect_line "$(dpkg-deb -f "$package" Architecture)" amd64
depends=$(dpkg-deb -f "$package" Depends)
for needed in libsqliteodbc odbcinst libodbc2 libodbcinst2 libqt6widgets6 libqt6svg6 libqt6keychain1 libicu72 \
  libsqlite3-0 libmdb3; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "$needed missing from Depends: $depends"
done
contents=$(dpkg-deb -c "$package" | awk '{print $6}')
for file in ./usr/bin/pelirex ./usr/libexec/pelirex/pelirex-lecteur-access ./usr/share/pelirex/modele-de-liste.mdb ./usr/share/applications/$id.desktop; do
  expect_line "$contents" "$file"
done
echo "installed, started four times, packaged: all good"
