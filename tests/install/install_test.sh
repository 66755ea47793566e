#!/usr/bin/env bash
# Installs the build into a scratch directory (and unpacks the .deb, when one was built
# after the program), starts the installed program from there in tmux at 80x25 on a fresh
# drive tree, leaves it through the MAIN MENU and checks the tree it made on its first run.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR WITH_ESTIMATOR(0|1)
set -euo pipefail
build=$1 source=$2 with_estimator=$3

command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zolan-install.XXXXXX")
socket="$scratch/tmux.sock"
cleanup() {
    tmux -S "$socket" kill-server 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

screen_now() { tmux -S "$socket" capture-pane -p -t zolan 2>/dev/null || true; }

# Polls the screen until it shows the text, for at most $2 seconds; $status_file is written
# when the program ends.
wait_for_text() {
    local text=$1 deadline=$((SECONDS + $2))
    while ((SECONDS < deadline)); do
        screen_now | grep -qF -- "$text" && return 0
        if [ -s "$status_file" ]; then
            cat "$stderr_file" >&2
            fail "the program ended with status $(cat "$status_file") before \"$text\" showed"
        fi
        sleep 0.2
    done
    echo "--- screen ---" >&2
    screen_now >&2
    fail "\"$text\" did not show within $2 s"
}

wait_for_file() {
    local file=$1 deadline=$((SECONDS + $2))
    while ((SECONDS < deadline)); do
        [ -s "$file" ] && return 0
        sleep 0.2
    done
    echo "--- screen ---" >&2
    screen_now >&2
    fail "the program did not end within $2 s"
}

# check_installed PREFIX LABEL: the installed program's first run.
check_installed() {
    local prefix=$1 label=$2
    local program="$prefix/bin/zolan" share="$prefix/share/zolan"
    local estimator="$prefix/libexec/zolan/y4"
    echo "== $label: $prefix"
    [ -x "$program" ] || fail "$label: no $program"
    [ -f "$share/parm.res" ] || fail "$label: no $share/parm.res"
    [ -s "$prefix/share/man/man1/zolan.1.gz" ] || fail "$label: no manual page"
    if command -v man >/dev/null; then
        warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/zolan.1.gz" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$label: the manual page has warnings: $warnings"
    fi
    if [ "$with_estimator" = 1 ]; then
        [ -x "$estimator" ] || fail "$label: no $estimator"
        # y4 on the PATH as a command-line tool: a relative link to the one in libexec.
        [ -L "$prefix/bin/y4" ] || fail "$label: no link $prefix/bin/y4"
        [ "$(readlink -f "$prefix/bin/y4")" = "$(readlink -f "$estimator")" ] ||
            fail "$label: bin/y4 does not lead to $estimator"
        "$prefix/bin/y4" --version | grep -q '^y4 (ZOLAN) ' || fail "$label: bin/y4 --version"
        [ -s "$prefix/share/man/man1/y4.1.gz" ] || fail "$label: no manual page y4(1)"
        if command -v man >/dev/null; then
            warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/y4.1.gz" 2>&1 >/dev/null)
            [ -z "$warnings" ] || fail "$label: y4(1) has warnings: $warnings"
            # The examples are typed as printed: neither hyphenated nor spread out.
            page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/y4.1.gz" 2>/dev/null)
            while IFS= read -r example; do
                grep -qF -- "$example" <<<"$page" ||
                    fail "$label: y4(1) does not print the example whole: $example"
            done < <(zcat "$prefix/share/man/man1/y4.1.gz" |
                sed -n '/^\.SH EXAMPLES/,/^\.SH /s/^\.B \(y4 .*\)/\1/p' | sed 's/\\-/-/g')
            # As the README has it: with the prefix's bin on the PATH, y4 and man y4 are found
            # there, without MANPATH.
            found=$(env -u MANPATH PATH="$prefix/bin:/usr/bin:/bin" sh -c 'command -v y4; man -w y4')
            [ "$found" = "$prefix/bin/y4
$prefix/share/man/man1/y4.1.gz" ] || fail "$label: y4 and y4(1) not found from the PATH: $found"
        fi
        [ -f "$prefix/include/zolan/estimator.hpp" ] || fail "$label: no zolan/estimator.hpp"
    fi
    # Only the installed share directory has this file: proof that it, not the source tree,
    # is where the program took drive C from.
    echo "installed" >"$share/zz-install-check.res"

    local root="$scratch/$label-root" status="$scratch/$label-status"
    status_file=$status stderr_file="$scratch/$label-stderr"
    tmux -S "$socket" -f /dev/null new-session -d -s zolan -x 80 -y 25 \
        "cd / && env -u ZOLAN_LPT1 ZOLAN_ROOT='$root' '$program' 2>'$stderr_file'; echo \$? >'$status'"
    tmux -S "$socket" set-option -s escape-time 0 2>/dev/null || true
    wait_for_text "Press any key to continue" 30
    tmux -S "$socket" send-keys -t zolan Enter
    wait_for_text "MAIN MENU" 30
    tmux -S "$socket" send-keys -t zolan x Enter
    wait_for_file "$status" 30
    [ "$(cat "$status")" = 0 ] || { cat "$stderr_file" >&2; fail "$label: exit status $(cat "$status"), not 0"; }

    [ -d "$root/C" ] || fail "$label: no drive C"
    for f in "$share"/*; do
        cmp -s "$f" "$root/C/$(basename "$f")" || fail "$label: C/$(basename "$f") missing or differs"
    done
    if [ -f "$source/res/e1-y4.res" ]; then
        [ -f "$root/C/e1-y4.res" ] || fail "$label: no C/e1-y4.res"
    fi
    [ -f "$root/C/zz-install-check.res" ] || fail "$label: drive C was not made from $share"
    if [ "$with_estimator" = 1 ]; then
        [ -x "$root/C/y4" ] || fail "$label: no executable C/y4"
        cmp -s "$estimator" "$root/C/y4" || fail "$label: C/y4 is not $estimator"
    fi
    for d in A B; do
        [ -d "$root/$d" ] || fail "$label: no drive $d"
        [ -z "$(ls -A "$root/$d")" ] || fail "$label: drive $d is not empty"
    done
    [ ! -e "$root/D" ] || fail "$label: drive D was created"
    echo "ok: $label"
}

DESTDIR="$scratch/destdir" cmake --install "$build" --prefix /usr >/dev/null
for f in "$source"/res/*; do
    cmp -s "$f" "$scratch/destdir/usr/share/zolan/$(basename "$f")" ||
        fail "share/zolan/$(basename "$f") not installed, or differs from res/"
done
check_installed "$scratch/destdir/usr" install

deb=$(ls -t "$build"/zolan_*.deb 2>/dev/null | head -n 1 || true)
if [ -z "$deb" ] || ! command -v dpkg-deb >/dev/null; then
    echo "no .deb built (make deb), or no dpkg-deb: the package is not checked"
elif [ "$deb" -ot "$build/src/zolan" ]; then
    echo "$deb is older than the program (make deb again): the package is not checked"
else
    [ "$(dpkg-deb -f "$deb" Package)" = zolan ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Section)" = science ] || fail "package section"
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libncursesw6 libtinfo6; do
        [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
    done
    dpkg-deb -x "$deb" "$scratch/deb"
    check_installed "$scratch/deb/usr" deb
fi
