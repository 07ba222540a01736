# shellcheck shell=sh disable=SC2154 # me and logs are the sourcing program's
# The shell functions that the test and release commands and the tests
# share; sourced, never run. A program that sources it sets `me` to its own
# name, which begins what these functions say, and `logs` to the folder of
# its steps' logs.

# logged NAME COMMAND...: runs the command with its output in $logs/NAME.log;
# when the command fails, says so on standard error with the log, and
# returns 1.
logged() {
    name=$1
    shift
    "$@" >"$logs/$name.log" 2>&1 && return 0
    echo "$me: $name failed; its log, $logs/$name.log:" >&2
    cat "$logs/$name.log" >&2
    return 1
}

# settle PID...: waits for each; when one failed, which has said why, exits 1.
settle() {
    failed=0
    for pid in "$@"; do wait "$pid" || failed=1; done
    [ $failed = 0 ] || exit 1
}

# git_identity: the author and committer of the commits that a test or a
# tree's state makes, whoever runs it and whatever their configuration.
git_identity() {
    export GIT_AUTHOR_NAME=pelquin GIT_AUTHOR_EMAIL=pelquin@example.org
    export GIT_COMMITTER_NAME=pelquin GIT_COMMITTER_EMAIL=pelquin@example.org
}

# background COMMAND...: runs the command and waits for it, in a way that a
# signal to this shell interrupts, so that its trap runs at once: a shell
# runs no trap while a command in the foreground runs.
child=""
background() {
    "$@" &
    child=$!
    wait "$child" || { status=$?; child=""; return $status; }
    child=""
}
# stop_child: ends the command still running, if any, and waits for it.
stop_child() {
    [ -z "$child" ] || { kill -TERM "$child" 2>/dev/null; wait "$child" 2>/dev/null || true; }
    child=""
}

# tested LOG COMMAND...: runs a ctest command, its output on the terminal and
# in LOG; fails when ctest fails, or when it does not say that every test
# passed, as a run that found no tests does not. A pipe's status is that of
# its last command, tee: ctest's own is kept apart.
tested() {
    log=$1
    shift
    { "$@" 2>&1; echo $? >"$log.status"; } | tee "$log" || return 1
    ran=$(cat "$log.status")
    rm -f "$log.status"
    [ "$ran" = 0 ] && grep -q '^100% tests passed' "$log"
}
