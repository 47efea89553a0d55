#!/usr/bin/env bash
# Takes the picture of the main window shown in the README: the program built in
# BUILD, started on the X server Xvfb (xcb platform) on a small demonstration
# list, its window grabbed by xwd and turned into a PNG file.
# Usage: scripts/screenshot.sh [BUILD [PICTURE]]   (build, docs/pelirex.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
picture=${2:-docs/pelirex.png}
title="PELIREX - Liste des films DivX"

work=$(mktemp -d)
server="" program=""
finish() {
  [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# The program in a folder of its own, with the starter list and a few more films,
# and an account of its own: nothing of the user's is read or changed.
cp "$build/pelirex" "$work/pelirex"
"$build/pelirex-mkcatalogue" "$work/DIVX.mdb"
sqlite3 "$work/DIVX.mdb" <<'SQL'
INSERT INTO Films (Titre, "Durée", "Nb CD", col1, col2, col3) VALUES
  ('Les Quatre Cents Coups', '1H39', '1', 'François Truffaut', 'Drame', NULL),
  ('La Grande Vadrouille', '2H12', '2', 'Gérard Oury', 'Comédie', 'Sophie'),
  ('Le Grand Bleu', '2H48', '2', 'Luc Besson', 'Aventure', NULL),
  ('Cyrano de Bergerac', '2H17', '2', 'Jean-Paul Rappeneau', 'Drame', NULL),
  ('Le Père Noël est une ordure', '1H28', '1', 'Jean-Marie Poiré', 'Comédie', NULL),
  ('Jean de Florette', '2H01', '2', 'Claude Berri', 'Drame', 'Marc'),
  ('Manon des sources', '1H53', '1', 'Claude Berri', 'Drame', NULL),
  ('Les Demoiselles de Rochefort', '2H00', '2', 'Jacques Demy', 'Comédie musicale', NULL),
  ('Microcosmos', '1H13', '1', 'Claude Nuridsany', 'Documentaire', NULL),
  ('Le Cinquième Élément', '2H06', '2', 'Luc Besson', 'Science-fiction', NULL),
  ('La Cité des enfants perdus', '1H52', '1', 'Marc Caro', 'Fantastique', NULL),
  ('Les Choristes', '1H37', '1', 'Christophe Barratier', 'Drame', NULL);
SQL
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime ODBCINI=$work/odbc.ini
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
# Registers the data source, as the first start would, without its message.
"$work/pelirex" --fichier >/dev/null

# Xvfb writes its display number once it takes connections.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb n'a pas démarré : $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")

QT_QPA_PLATFORM=xcb "$work/pelirex" 2>"$work/pelirex.log" &
program=$!
# The window appears once the splash has gone; its first drawing follows.
for _ in $(seq 300); do
  xwd -silent -name "$title" >"$work/window.xwd" 2>/dev/null && break
  kill -0 "$program" 2>/dev/null || { echo "Pelirex s'est arrêté : $(cat "$work/pelirex.log")" >&2; exit 1; }
  sleep 0.1
done
sleep 2
xwd -silent -name "$title" >"$work/window.xwd"
mkdir -p "$(dirname "$picture")"
xwdtopnm "$work/window.xwd" 2>/dev/null | pnmtopng -compression 9 >"$picture"
echo "$picture"
