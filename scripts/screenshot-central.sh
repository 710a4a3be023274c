#!/usr/bin/env bash
# Makes the README's pictures of the central archive: docs/central-all-desks.png (the archive
# window showing every desk's records) and docs/central-dialog-fa.png ("Central archive…" in
# Persian, after Test connection), under Xvfb, with a PostgreSQL server of its own that two desks
# fed. Private settings and archive folders; Com1 leads nowhere.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh imagemagick postgresql
bash scripts/build.sh default ostra12 ostra12-archive
build="$PWD/build"
pg=/usr/lib/postgresql/15/bin
as_server() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
pgdir="$(mktemp -d /tmp/ostra12-pgshot-XXXXXX)"
[ "$(id -u)" != 0 ] || chown postgres: "$pgdir"
port=$((27000 + $$ % 2000))
(cd "$pgdir" && as_server $pg/initdb -D "$pgdir/data" -U ostra12 -A trust -E UTF8 --locale=C --lc-ctype=C.UTF-8 --no-sync) >/dev/null
(cd "$pgdir" && as_server $pg/pg_ctl -D "$pgdir/data" -l "$pgdir/log" -w -o "-k $pgdir -p $port -h 127.0.0.1 -c fsync=off" start) >/dev/null
trap '(cd "$pgdir" && as_server $pg/pg_ctl -D "$pgdir/data" -m immediate stop) >/dev/null 2>&1; rm -rf "$pgdir"' EXIT
(cd "$pgdir" && as_server $pg/psql -h "$pgdir" -p $port -U ostra12 -d postgres -c 'CREATE DATABASE ostra12') >/dev/null
central="postgresql://ostra12@127.0.0.1:$port/ostra12?sslmode=disable" # loopback, no TLS
"$build/tools/ostra12-archive" --archive "$central" central init
# Two desks: the sample report, and the same with another letter in its identifiers.
work="$(mktemp -d)"
cp samples/sample-report.txt "$work/north.txt"
LC_ALL=C sed $'s/\xc8/\xcc/g' samples/sample-report.txt >"$work/south.txt"
"$build/tools/ostra12-archive" --archive "$work/north.sqlite" import "$work/north.txt" >/dev/null
"$build/tools/ostra12-archive" --archive "$work/south.sqlite" import "$work/south.txt" >/dev/null
"$build/tools/ostra12-archive" --archive "$work/north.sqlite" central push "$central" --desk scale-1-north >/dev/null
"$build/tools/ostra12-archive" --archive "$work/south.sqlite" central push "$central" --desk scale-2-south >/dev/null
for lang in en fa; do
  export XDG_CONFIG_HOME="$work/$lang" XDG_STATE_HOME="$work/$lang/state" XDG_DATA_HOME="$work/$lang/data"
  mkdir -p "$XDG_CONFIG_HOME/Velmo/Ostra12" "$XDG_DATA_HOME/Velmo/Ostra12"
  ln -sfn /nonexistent/com1 "$XDG_CONFIG_HOME/Velmo/Ostra12/com1"
  cp "$work/north.sqlite" "$XDG_DATA_HOME/Velmo/Ostra12/archive.sqlite"
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12]\r\n"Port"=dword:00000001\r\n"Baud"="9600"\r\n"CentralArchive"="%s"\r\n"Desk"="scale-1-north"\r\n' "$central" >"$XDG_CONFIG_HOME/Velmo/Ostra12/settings.reg"
  language=""; [ $lang = fa ] && language=fa
  LANGUAGE=$language xvfb-run -a -s "-screen 0 1280x900x24" bash -c "
    '$build/app/ostra12' & app=\$!
    box=\$(xdotool search --sync --onlyvisible --name '^Ostra12\$' | head -n 1)
    sleep 1
    xdotool key --window \$box Escape # Com1 leads nowhere: its box is answered
    sleep 0.5
    main=\$(xdotool search --onlyvisible --name '^(Ostra12 Database|پایگاه داده Ostra12)\$' | head -n 1)
    xdotool windowfocus --sync \$main; xdotool key ctrl+f
    sleep 1.5
    xdotool key alt+w; sleep 0.3; xdotool key Down Return
    sleep 2
    [ $lang = en ] && import -window root -crop 900x560+0+0 docs/central-all-desks.png
    xdotool key alt+n; sleep 1.5
    xdotool key alt+t; sleep 2
    [ $lang = fa ] && import -window root -crop 900x560+0+0 docs/central-dialog-fa.png
    kill \$app"
done
rm -rf "$work"
