#!/usr/bin/env bash
# The Windows build seen from outside, under Wine on a virtual X display: the same report bytes as
# the Linux build, the registry after the first start, the window and its error boxes, and the
# installer. Called by scripts/windows.sh, which builds build-windows/ and sets WINEPREFIX.
set -euo pipefail
cd "$(dirname "$0")/../.."
: "${WINEPREFIX:?run through scripts/windows.sh}"
: "${OSTRA12_WINE_PORTS:?run through scripts/windows.sh, which maps the COM ports}"
source scripts/serial-fence-check.sh
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
# Wine with its serial wait mended and a pty that answers as a UART: live receiving.
toolchains="${OSTRA12_TOOLCHAINS:-$PWD/../shared/toolchains}"
serial_tree="$PWD/build-windows/wine8-serial"
[ -x "$serial_tree/lib/wine/wine64" ] ||
    tar -C "$PWD/build-windows" -xJf "$toolchains/wine-serial/wine8-serial.tar.xz"
live_wine=("env" "LD_PRELOAD=$serial_tree/ptyuart.so" "$serial_tree/lib/wine/wine64")
dist="$PWD/build-windows/Ostra12"
linux_decode="$PWD/build/tools/ostra12-decode"
sim="$PWD/build/tools/ostra12-sim"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
status=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; status=1; }

source scripts/xvfb.sh
start_xvfb
pids+=("$XVFB_PID")
# The Persian Yeh typed below is on a key of its own before any Wine program starts: Wine reads
# the keyboard map once, so a key xdotool maps on the fly may reach it as nothing.
xmodmap -e "keycode 248 = U06CC U06CC"

# --- The same report bytes as the Linux build, from the same captures.
cat samples/sample-capture.bin fuzz/corpus/receive/* >"$work/mixed.bin"
for _ in $(seq 300); do cat samples/sample-capture.bin; done >"$work/long.bin"
head -c 200000 /dev/urandom >>"$work/long.bin"
for capture in "$PWD/samples/sample-capture.bin" "$work/mixed.bin" "$work/long.bin"; do
    for mode in "" --utf8; do
        "$linux_decode" $mode "$capture" >"$work/linux.txt" 2>"$work/linux.err" || { cat "$work/linux.err"; exit 1; }
        windows_path="$(winepath -w "$capture")"
        (cd "$dist" && "$wine" ./ostra12-decode.exe $mode "$windows_path") >"$work/windows.txt" \
            2>/dev/null || true
        if cmp -s "$work/linux.txt" "$work/windows.txt"; then
            pass "ostra12-decode.exe $mode $(basename "$capture"): byte for byte as on Linux"
        else
            fail "ostra12-decode.exe $mode $(basename "$capture") differs from the Linux build"
        fi
    done
done
sample="$(winepath -w "$PWD/samples/sample-capture.bin")"
cmp -s samples/sample-report.txt <(cd "$dist" && "$wine" ./ostra12-decode.exe "$sample" 2>/dev/null) &&
    pass "ostra12-decode.exe gives samples/sample-report.txt" ||
    fail "ostra12-decode.exe does not give samples/sample-report.txt"

# --- Live receiving: the same simulated transfers, noise included, give the same bytes through
# ostra12-decode.exe --com 1 under Wine as through the Linux build's --com.
wait_for_file() { for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done; return 1; }
linux_listen() { # SEED TRANSFERS OUT: the Linux build's report of those transfers, heard on Com9
    local config
    config="$(mktemp -d)"
    XDG_CONFIG_HOME="$config" "$sim" --link 9 --transfers "$2" --records 15 --seed "$1" \
        --noise 24 --baud 0 >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -L "$config/Velmo/Ostra12/com9" ] && break; sleep 0.1; done
    XDG_CONFIG_HOME="$config" "$linux_decode" --com 9 --transfers "$2" >"$3" 2>/dev/null
    rm -rf "$config"
}
linux_listen 11 3 "$work/linux-live.txt"
"$sim" --transfers 3 --records 15 --seed 11 --noise 24 --baud 38400 >"$work/sim-decode.out" 2>/dev/null &
pids+=($!)
wait_for_file "$work/sim-decode.out"
ln -sfn "$(head -n 1 "$work/sim-decode.out")" "$OSTRA12_WINE_PORTS/com1"
(cd "$dist" && timeout 120 "${live_wine[@]}" ./ostra12-decode.exe --com 1 --transfers 3) \
    >"$work/windows-live.txt" 2>/dev/null || true
if [ -s "$work/linux-live.txt" ] && cmp -s "$work/linux-live.txt" "$work/windows-live.txt"; then
    pass "ostra12-decode.exe --com 1 received 3 transfers with noise from the simulator on a" \
         "pseudo-terminal: $(grep -c $'\r' "$work/windows-live.txt") lines, byte for byte as on Linux"
else
    fail "ostra12-decode.exe --com 1 gave other bytes than the Linux build" \
         "($(wc -c <"$work/windows-live.txt") against $(wc -c <"$work/linux-live.txt"))"
fi

# --- The central archive over TLS: a PostgreSQL server of our own on Linux that takes
# encrypted connections only, its certificate made here; the Windows listener sends what it
# receives on COM1 to it with sslmode=verify-full and the CA file, and the Windows tool exports
# from it the same CSV bytes as the Linux tool. A wrong CA is refused in plain words.
pg=/usr/lib/postgresql/15/bin
as_server() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
pgdir="$(mktemp -d /tmp/ostra12-pg-XXXXXX)"
[ "$(id -u)" != 0 ] || chown postgres: "$pgdir"
tls="$work/tls"
mkdir -p "$tls"
(
    cd "$tls"
    for ca in ca other-ca; do
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Ostra12 $ca" \
            -keyout $ca.key -out $ca.crt
    done
    openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout server.key -out server.csr
    echo subjectAltName=DNS:localhost >names.ext
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
        -extfile names.ext -out server.crt
) >/dev/null 2>&1
install -m 600 "$tls/server.crt" "$tls/server.key" "$pgdir/"
[ "$(id -u)" != 0 ] || chown postgres: "$pgdir/server.crt" "$pgdir/server.key"
pg_port=$((26000 + $$ % 3000))
central_up=0
if (cd "$pgdir" && as_server "$pg/initdb" -D "$pgdir/data" -U ostra12 -A trust -E UTF8 \
        --locale=C --no-sync) >/dev/null 2>&1 &&
    printf 'local all all trust\nhostssl all all 127.0.0.1/32 trust\n' >"$pgdir/data/pg_hba.conf" &&
    (cd "$pgdir" && as_server "$pg/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w -o \
        "-k $pgdir -p $pg_port -h 127.0.0.1 -c fsync=off -c ssl=on -c ssl_cert_file=$pgdir/server.crt -c ssl_key_file=$pgdir/server.key" \
        start) >/dev/null 2>&1 &&
    (cd "$pgdir" && as_server "$pg/psql" -h "$pgdir" -p "$pg_port" -U ostra12 -d postgres \
        -c 'CREATE DATABASE ostra12') >/dev/null 2>&1; then
    central_up=1
fi
stop_central() {
    (cd "$pgdir" && as_server "$pg/pg_ctl" -D "$pgdir/data" -m immediate stop) >/dev/null 2>&1 || true
    rm -rf "$pgdir"
}
urlencoded() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }
central_local="host=$pgdir port=$pg_port user=ostra12 dbname=ostra12"
central_tls="postgresql://ostra12@localhost:$pg_port/ostra12?sslmode=verify-full&sslrootcert=$(urlencoded "$(winepath -w "$tls/ca.crt")")"
central_wrong="postgresql://ostra12@localhost:$pg_port/ostra12?sslmode=verify-full&sslrootcert=$(urlencoded "$(winepath -w "$tls/other-ca.crt")")"
if [ "$central_up" = 1 ] && "$PWD/build/tools/ostra12-archive" --archive "$central_local" central init; then
    "$sim" --transfers 3 --records 15 --seed 14 --baud 38400 >"$work/sim-central.out" 2>/dev/null &
    pids+=($!)
    wait_for_file "$work/sim-central.out"
    ln -sfn "$(head -n 1 "$work/sim-central.out")" "$OSTRA12_WINE_PORTS/com1"
    (cd "$dist" && timeout 120 "${live_wine[@]}" ./ostra12-listen.exe --com 1 --transfers 3 \
        --archive "$(winepath -w "$work/wine-desk.sqlite")" --central "$central_tls" \
        --desk wine-desk) >/dev/null 2>"$work/listen-central.err" || true
    sent="$("$PWD/build/tools/ostra12-archive" --archive "$central_local" totals --by desk --csv - 2>/dev/null |
        tr -d '\r' | grep '^wine-desk,' | cut -d, -f2)"
    [ "${sent:-0}" = 45 ] &&
        pass "ostra12-listen.exe sent the 45 records it received on COM1 to the Linux server over" \
             "TLS, the server's certificate checked (verify-full, the CA file given)" ||
        fail "the central archive holds ${sent:-no} records of wine-desk, not 45: $(cat "$work/listen-central.err")"
    "$PWD/build/tools/ostra12-archive" --archive "$central_local" export --csv - >"$work/central-linux.csv" 2>/dev/null
    (cd "$dist" && "$wine" ./ostra12-archive.exe --archive "$central_tls" export --csv -) \
        >"$work/central-windows.csv" 2>"$work/central-windows.err" || true
    [ -s "$work/central-linux.csv" ] && cmp -s "$work/central-linux.csv" "$work/central-windows.csv" &&
        pass "ostra12-archive.exe --archive postgresql://… over TLS exported the same CSV bytes as" \
             "the Linux tool" ||
        fail "the central archive's CSV differs under Wine: $(head -c 300 "$work/central-windows.err")"
    (cd "$dist" && "$wine" ./ostra12-archive.exe --archive "$central_wrong" export --csv -) \
        >/dev/null 2>"$work/wrong-ca.err" && fail "a wrong CA was not refused" ||
        { grep -q "the central archive's certificate is not trusted: " "$work/wrong-ca.err" &&
            pass "a wrong CA is refused: $(tr -d '\r' <"$work/wrong-ca.err" | head -n 1)" ||
            fail "a wrong CA is refused without the plain message: $(cat "$work/wrong-ca.err")"; }
else
    fail "no PostgreSQL server for the central archive's checks: $(tail -n 5 "$pgdir/log" 2>/dev/null)"
fi
stop_central

# --- COM1 is a pseudo-terminal; the first start stores Port and Baud in the registry, and the
# transfers the device sends arrive through it: the journal holds the Linux build's lines.
linux_listen 12 3 "$work/linux-window.txt"
"$sim" --transfers 3 --records 15 --seed 12 --noise 24 --baud 38400 --hold 600 >"$work/sim.out" 2>/dev/null &
window_sim=$!
pids+=($!)
wait_for_file "$work/sim.out"
ln -sfn "$(head -n 1 "$work/sim.out")" "$OSTRA12_WINE_PORTS/com1"
"$wine" reg delete 'HKCU\Software\Velmo\Ostra12' /f >/dev/null 2>&1 || true
journal_of_window() { find "$WINEPREFIX/drive_c/users" -path '*Velmo/Ostra12/journal.txt' 2>/dev/null | head -n 1; }

windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
# Until a window named by the pattern shows and has painted what it shows (it takes keys then):
# up to 10 s for it to show. Which window is active cannot be asked here: the display has no
# window manager to say (xdotool's getactivewindow fails, and asking for the focus fails too).
wait_until_shown() {
    local shown=""
    for _ in $(seq 100); do
        shown="$(windows_named "$1" | head -n 1)"
        [ -n "$shown" ] && break
        sleep 0.1
    done
    [ -n "$shown" ] && wait_until_still "$shown"
}
# Until Wine's processes have ended, after wineserver -k.
wine_ended() { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; }
wait_for_window() {
    for _ in $(seq 300); do
        [ -n "$(windows_named '^Ostra12 Database$')" ] && return 0
        sleep 0.1
    done
    return 1
}
start_window() {
    (cd "$dist" && exec "${live_wine[@]}" ./ostra12.exe) >/dev/null 2>&1 &
    pids+=($!)
    wait_for_window
}

if start_window; then
    window="$(windows_named '^Ostra12 Database$' | head -n 1)"
    [ "$(xdotool getwindowname "$window")" = "Ostra12 Database" ] &&
        pass "the window name reads exactly \"Ostra12 Database\"" || fail "the window name is wrong"
    journal=""
    for _ in $(seq 300); do
        journal="$(journal_of_window)"
        [ -n "$journal" ] && cmp -s "$journal" "$work/linux-window.txt" && break
        sleep 0.1
    done
    # Its start-up is over once the transfers are in: an error box from it would be up by now.
    boxes="$(windows_named '^Ostra12$' | wc -l)"
    [ "$boxes" -eq 0 ] && pass "COM1 opened at start-up: no error box" ||
        fail "an error box appeared at start-up with COM1 mapped"
    if [ -n "$journal" ] && cmp -s "$journal" "$work/linux-window.txt"; then
        pass "COM1 was the pseudo-terminal: the window received the simulator's 3 transfers and" \
             "journalled them byte for byte as the Linux build decodes them"
    else
        fail "the window's journal does not hold the transfers sent on COM1 (${journal:-no journal})"
    fi
    # The status line's counters follow a quarter of a second after the last byte.
    wait_until_still "$window" || true
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "$((WIDTH + 8))x$((HEIGHT + 30))+$((X - 4))+$((Y - 26))" \
        docs/screenshot-windows.png 2>/dev/null && pass "docs/screenshot-windows.png taken"
    query="$("$wine" reg query 'HKCU\Software\Velmo\Ostra12' 2>/dev/null | tr -d '\r')"
    echo "$query" | grep -Eq 'Port +REG_DWORD +0x1$' && pass "Port is REG_DWORD 0x1" ||
        fail "Port is not REG_DWORD 1: $query"
    echo "$query" | grep -Eq 'Baud +REG_SZ +9600$' && pass "Baud is REG_SZ 9600" ||
        fail "Baud is not REG_SZ 9600: $query"

    # The archive the window wrote under Wine, read back by the Linux tool: the same records as
    # the Windows tool reads, and the report they make is what was received.
    archive="$(find "$WINEPREFIX/drive_c/users" -path '*Velmo/Ostra12/archive.sqlite' 2>/dev/null | head -n 1)"
    linux_archive="$PWD/build/tools/ostra12-archive"
    if [ -n "$archive" ] &&
        "$linux_archive" --archive "$archive" export --csv "$work/linux.csv" --report "$work/linux-archive.txt" 2>/dev/null &&
        (cd "$dist" && "$wine" ./ostra12-archive.exe --archive "$(winepath -w "$archive")" export --csv -) \
            >"$work/windows.csv" 2>/dev/null &&
        cmp -s "$work/linux.csv" "$work/windows.csv" &&
        cmp -s <(cut -c7- "$work/linux-archive.txt" | sort) <(cut -c7- "$work/linux-window.txt" | sort); then
        pass "the archive ostra12.exe wrote under Wine reads back on Linux: the same CSV as" \
             "ostra12-archive.exe gives, $(($(wc -l <"$work/linux.csv") - 1)) records, those received"
    else
        fail "the archive written under Wine does not read back the same on Linux (${archive:-no archive})"
    fi

    # The chain the Windows build made holds on Linux, and both tools find the same seal in it
    # (each on a copy of its own, taken whole while the window runs: a check notes itself in the
    # chain).
    if [ -n "$archive" ] && sqlite3 "$archive" ".backup '$work/chain-linux.sqlite'" &&
        cp "$work/chain-linux.sqlite" "$work/chain-windows.sqlite" &&
        linux_verify="$("$linux_archive" --archive "$work/chain-linux.sqlite" verify 2>/dev/null)" &&
        windows_verify="$(cd "$dist" && "$wine" ./ostra12-archive.exe --archive \
            "$(winepath -w "$work/chain-windows.sqlite")" verify 2>/dev/null | tr -d '\r')" &&
        [ "$linux_verify" = "$windows_verify" ] && [[ "$linux_verify" == ok:*seal* ]]; then
        pass "the chain the Windows build made verifies on Linux and under Wine alike: $linux_verify"
    else
        fail "the chain made under Wine: Linux says \"${linux_verify:-}\", Windows \"${windows_verify:-}\""
    fi

    # A ticket printed to PDF by the Windows build, read back on Linux.
    if [ -n "$archive" ] &&
        (cd "$dist" && "$wine" ./ostra12-archive.exe --archive "$(winepath -w "$archive")" ticket 1 \
            --pdf "$(winepath -w "$work/ticket.pdf")") >/dev/null 2>&1 &&
        pdfinfo "$work/ticket.pdf" 2>/dev/null | grep -q '297 x 420 pts' &&
        first="$(head -n 1 "$work/linux-window.txt" | cut -d' ' -f3)" &&
        pdftotext "$work/ticket.pdf" - 2>/dev/null | grep -q "$((10#$first))"; then
        pass "ostra12-archive.exe wrote record 1's ticket as an A6 PDF under Wine, with its reading"
    else
        fail "no ticket PDF from the Windows build"
    fi

    # The archive window, opened with Ctrl+F, over every block date: the records just received.
    xdotool mousemove --window "$window" 200 200 click 1
    # Wine may make the window's X window anew when it becomes active: look it up again.
    wait_until_shown '^Ostra12 Database$' || true
    window="$(windows_named '^Ostra12 Database$' | head -n 1)"
    xdotool key --window "$window" ctrl+f
    archive_window=""
    for _ in $(seq 100); do archive_window="$(windows_named '^Ostra12 Archive$' | head -n 1)"; [ -n "$archive_window" ] && break; sleep 0.1; done
    if [ -n "$archive_window" ]; then
        xdotool key --window "$archive_window" alt+f ctrl+a
        xdotool type --window "$archive_window" --delay 30 1300/01/01
        xdotool key --window "$archive_window" alt+t ctrl+a
        xdotool type --window "$archive_window" --delay 30 1500/12/29
        wait_until_still "$archive_window" || true # the table narrowed to what the dates hold
        eval "$(xdotool getwindowgeometry --shell "$archive_window")"
        import -window root -crop "$((WIDTH + 8))x$((HEIGHT + 8))+$((X - 4))+$((Y - 4))" \
            docs/screenshot-windows-archive.png 2>/dev/null &&
            pass "Ctrl+F opened the archive window under Wine (docs/screenshot-windows-archive.png)"
        # The day report's preview, its first page drawn on a thread of its own.
        xdotool key --window "$archive_window" alt+d
        preview=""
        for _ in $(seq 100); do preview="$(windows_named '^Day report$' | head -n 1)"; [ -n "$preview" ] && break; sleep 0.1; done
        if [ -n "$preview" ]; then
            wait_for_page "$preview" 0.75 || true # its page drawn and painted
            eval "$(xdotool getwindowgeometry --shell "$preview")"
            import -window root -crop "$((WIDTH + 8))x$((HEIGHT + 8))+$((X - 4))+$((Y - 4))" \
                docs/screenshot-windows-day-preview.png 2>/dev/null &&
                pass "the day report's preview opened under Wine (docs/screenshot-windows-day-preview.png)"
            xdotool key --window "$preview" Escape
            for _ in $(seq 50); do [ -z "$(windows_named '^Day report$')" ] && break; sleep 0.1; done
        else
            fail "Alt+D did not open the day report's preview under Wine"
        fi
        xdotool key --window "$archive_window" Escape
    else
        fail "Ctrl+F did not open the archive window under Wine"
    fi

    # Killed, as by a power cut: the next start asks about the unsaved lines; Yes puts them
    # back, and numbering goes on after them.
    wine_ended
    (cd "$dist" && exec "${live_wine[@]}" ./ostra12.exe) >/dev/null 2>&1 &
    pids+=($!)
    question=""
    for _ in $(seq 300); do question="$(windows_named '^Ostra12$' | head -n 1)"; [ -n "$question" ] && break; sleep 0.1; done
    if [ -n "$question" ]; then
        pass "after the kill the next start asks about the unsaved lines"
        xdotool key --window "$question" Return # Yes
    else
        fail "no question about the unsaved lines after the kill"
    fi
    wait_for_window || fail "no window after the question"
    wait_until_shown '^Ostra12 Database$' || true
    window="$(windows_named '^Ostra12 Database$' | head -n 1)"
    wait_until_still "$window" || true # the restored lines shown

    # Save, as the operator does it: lines typed at the end of the report, the Save button, a
    # name typed into the dialog, the answer box; the file has the report's bytes with CR LF.
    rm -f "$WINEPREFIX/drive_c/saved.txt"
    xdotool mousemove --window "$window" 200 200 click 1
    xdotool key --window "$window" ctrl+End
    xdotool type --window "$window" --delay 50 "first line"
    xdotool key --window "$window" Return
    # (one character beyond ASCII, on the key mapped for it at the start)
    xdotool type --window "$window" --delay 50 "second ی"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 620)) $((Y + 220)) click 1 # Save
    # The dialog, made on first use, with its name field in focus once it is shown.
    wait_until_shown '^Save As$' || true
    xdotool type --delay 50 'C:\saved'
    xdotool key Return
    for _ in $(seq 100); do [ -f "$WINEPREFIX/drive_c/saved.txt" ] && break; sleep 0.1; done
    # "File Saved Successfully.", answered once it is there, and gone before the next step.
    wait_until_shown '^Ostra12$' || true
    xdotool key Return
    for _ in $(seq 100); do [ -z "$(windows_named '^Ostra12$')" ] && break; sleep 0.1; done
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "$((WIDTH + 8))x$((HEIGHT + 8))+$((X - 4))+$((Y - 4))" \
        "$work/typed.png" 2>/dev/null && cp "$work/typed.png" build-windows/typed.png || true
    if [ "$(od -An -c "$WINEPREFIX/drive_c/saved.txt" 2>/dev/null | tr -s ' ')" = \
         "$( (cat "$work/linux-window.txt"; printf 'first line\r\nsecond \355') | od -An -c | tr -s ' ')" ]; then
        pass "Save through the window wrote the restored lines and the typed ones: the report's" \
             "bytes, CR LF, Windows' best fit for Farsi Yeh, with .txt added"
    else
        fail "Save through the window: $(od -c "$WINEPREFIX/drive_c/saved.txt" 2>&1 | head -3)"
    fi

    # Unplugged (the simulator ends, its pseudo-terminal with it) and plugged in again (a new
    # one behind the same COM1): the window opens COM1 again by itself, and what the device
    # sends next is received: the journal ends with it.
    linux_listen 13 1 "$work/linux-replug.txt"
    kill "$window_sim" 2>/dev/null || true
    wait "$window_sim" 2>/dev/null || true # ended, its pseudo-terminal with it
    "$sim" --transfers 1 --records 15 --seed 13 --baud 38400 --hold 600 >"$work/sim2.out" 2>/dev/null &
    pids+=($!)
    wait_for_file "$work/sim2.out"
    ln -sfn "$(head -n 1 "$work/sim2.out")" "$OSTRA12_WINE_PORTS/com1"
    journal="$(journal_of_window)"
    replugged=""
    for _ in $(seq 150); do
        if [ -n "$journal" ] && cmp -s <(tail -n 15 "$journal" | cut -c7-) <(cut -c7- "$work/linux-replug.txt"); then
            replugged=yes
            break
        fi
        sleep 0.2
    done
    [ -n "$replugged" ] && pass "unplugged and plugged in again: COM1 opened again by itself and" \
                                "the next transfer was received" ||
        fail "after unplugging and plugging in again nothing more was received"

else
    fail "the window did not appear under Wine"
fi
wine_ended

# The window in Persian: its name translated, right to left (a picture for the README).
"$wine" reg add 'HKCU\Software\Velmo\Ostra12' /v Port /t REG_DWORD /d 1 /f >/dev/null 2>&1
(cd "$dist" && exec "${live_wine[@]}" ./ostra12.exe --language fa) >/dev/null 2>&1 &
pids+=($!)
persian=""
for _ in $(seq 300); do
    # The question about the lines left unsaved above comes first: No keeps them aside.
    for box in $(windows_named '^Ostra12$'); do xdotool key --window "$box" Escape 2>/dev/null || true; done
    persian="$(windows_named '^پایگاه داده Ostra12$' | head -n 1)"
    [ -n "$persian" ] && break
    sleep 0.1
done
if [ -n "$persian" ]; then
    pass "ostra12.exe --language fa: the window's name is in Persian"
    wait_until_still "$persian" || true
    eval "$(xdotool getwindowgeometry --shell "$persian")"
    import -window root -crop "$((WIDTH + 8))x$((HEIGHT + 8))+$((X - 4))+$((Y - 4))" \
        docs/screenshot-windows-fa.png 2>/dev/null && pass "docs/screenshot-windows-fa.png taken"
else
    fail "no Persian window under Wine"
fi
wine_ended

# A COM port with no device behind it: the window comes up (after the question about the lines
# left unsaved above, answered with Return), and the error box over it.
"$wine" reg add 'HKCU\Software\Velmo\Ostra12' /v Port /t REG_DWORD /d 200 /f >/dev/null 2>&1
(cd "$dist" && exec "$wine" ./ostra12.exe) >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do
    [ -n "$(windows_named '^Ostra12 Database$')" ] && break
    for box in $(windows_named '^Ostra12$'); do xdotool key --window "$box" Return 2>/dev/null || true; done
    sleep 0.1
done
box=""
for _ in $(seq 300); do box="$(windows_named '^Ostra12$' | head -n 1)"; [ -n "$box" ] && break; sleep 0.1; done
if [ -n "$box" ] && [ -n "$(windows_named '^Ostra12 Database$')" ]; then
    pass "COM200 with no device: the window, and an error box over it"
    # A box that has just come up under Wine may not take keys yet: Return again until it goes.
    answered=1
    for _ in $(seq 60); do
        xdotool key --window "$box" Return 2>/dev/null || true
        sleep 0.5
        [ -z "$(windows_named '^Ostra12$')" ] && { answered=0; break; }
    done
    [ $answered = 0 ] && [ -n "$(windows_named '^Ostra12 Database$')" ] &&
        pass "Return answers the error box; the window stays" || fail "the error box did not go"
else
    fail "no window with an error box over it for COM200"
fi
wine_ended

# --- The installer, silently, and the uninstaller.
installer="$(ls build-windows/ostra12-*-win64.exe | head -n 1)"
target="$WINEPREFIX/drive_c/Ostra12Test"
rm -rf "$target"
"$wine" "$installer" /S '/D=C:\Ostra12Test' >/dev/null 2>&1 || true
for _ in $(seq 300); do [ -f "$target/ostra12-decode.exe" ] && [ -f "$target/Uninstall.exe" ] && break; sleep 0.1; done
if [ -f "$target/ostra12-decode.exe" ]; then
    pass "installed into C:\\Ostra12Test"
    (cd "$target" && "$wine" ./ostra12-decode.exe "$sample" 2>/dev/null) >"$work/installed.txt" ||
        true
    cmp -s "$work/installed.txt" samples/sample-report.txt &&
        pass "the installed ostra12-decode.exe gives samples/sample-report.txt" ||
        fail "the installed ostra12-decode.exe gives other bytes"
    [ -n "$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname 'Ostra12*.lnk' 2>/dev/null)" ] &&
        pass "a Start-menu shortcut" || fail "no Start-menu shortcut"
    "$wine" 'C:\Ostra12Test\Uninstall.exe' /S >/dev/null 2>&1 || true
    for _ in $(seq 300); do [ -e "$target" ] || break; sleep 0.1; done
    [ -e "$target" ] && fail "the folder is still there after uninstalling" ||
        pass "uninstalled: the folder is gone"
else
    fail "the installer did not install"
fi
exit "$status"
