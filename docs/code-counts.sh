#!/usr/bin/env bash
# docs/code-counts.sh: figures of how the code reports errors, passes modes
# and fatal points, keeps program-wide state and climbs the library tower.
# Each figure is one line, "label: number"; the comment above each says what
# is counted, so a reader can recount by hand. Only git, grep, awk, sed and
# coreutils are used; it counts the tracked files of src/ as they are in the
# working tree.
#
#   docs/code-counts.sh        the figures
#   docs/code-counts.sh -v     the figures, each followed by the sites counted
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"

verbose=0
[[ "${1:-}" == "-v" ]] && verbose=1

# git grep over the sources (or over the paths given after --); no match is
# not an error.
src_grep() {
    local a
    for a in "$@"; do [[ "$a" == -- ]] && { git grep -I "$@" || true; return; }; done
    git grep -I "$@" -- 'src/*.h' 'src/*.cpp' || true
}
# Prints "label: n" and, with -v, the lines given on stdin under it.
figure() {
    local label=$1 sites
    sites=$(cat)
    if [[ -z "$sites" ]]; then
        printf '%-66s %s\n' "$label:" 0
    else
        printf '%-66s %s\n' "$label:" "$(printf '%s\n' "$sites" | wc -l)"
        if ((verbose)); then printf '%s\n' "$sites" | sed 's/^/    /'; fi
    fi
}

echo "== error paths"

# Every `UfStatus()` that is not the target of a plain `=` (a read: tested,
# compared, passed on, returned) and not its declaration `int& UfStatus()`.
src_grep -noE '([A-Za-z_0-9]&[[:space:]]*)?\bUfStatus\(\)([[:space:]]*=[^=])?' |
    grep -vE ':[A-Za-z_0-9]&|=[^=]$' | figure "UfStatus() reads"
# The same with a plain `=` after it: the places that set it.
src_grep -noE '\bUfStatus\(\)[[:space:]]*=[^=]' | figure "UfStatus() writes"

# OpenAppFile gives -1 when every part opened: a call compared with 0 or 1
# (`< 0` is the success path, `>= 0` the failure) or kept in a variable.
# Each file is read as one text, so calls over several lines count too.
{
    git grep -lIE '\bOpenAppFile[[:space:]]*\(' -- 'src/*.h' 'src/*.cpp' || true
} | xargs -r awk '
    FNR == 1 && NR > 1 { scan(text, prev) }
    FNR == 1 { text = "" }
    { text = text " " $0; prev = FILENAME }
    END { if (NR > 0) scan(text, prev) }
    function scan(t, file,    s, before, depth, i, c, after, kept, var) {
        s = t
        while (match(s, /OpenAppFile[[:space:]]*\(/)) {
            before = substr(s, 1, RSTART - 1)
            s = substr(s, RSTART + RLENGTH)
            depth = 1
            for (i = 1; i <= length(s) && depth > 0; i++) {
                c = substr(s, i, 1)
                if (c == "(") depth++; else if (c == ")") depth--
            }
            after = substr(s, i, 40)
            kept = 0
            if (match(before, /[A-Za-z_][A-Za-z_0-9]*[[:space:]]*=[[:space:]]*([A-Za-z_]+::)*$/)) {
                # kept in a variable: a number, unless the variable was made
                # an AppFileOpening (the typed result, whose ok() is success)
                var = substr(before, RSTART)
                sub(/[[:space:]]*=.*/, "", var)
                kept = before !~ ("AppFileOpening[[:space:]]+" var "[[:space:]]*=")
            }
            if (after ~ /^[[:space:]]*(<|>=|==|!=|>|<=)[[:space:]]*-?[01]([^0-9]|$)/ || kept)
                print file ": OpenAppFile(...)" substr(after, 1, 6)
        }
    }' | figure '"-1 means success" call sites (OpenAppFile compared or kept)'

# Classes derived, directly or through another of them, from std::exception
# or one of its std:: descendants (class heads on one line in src/).
std_derived=$(src_grep -hE '^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z_0-9]*([[:space:]]+final)?[[:space:]]*:' |
    awk '{
        line = $0
        sub(/^[[:space:]]*(class|struct)[[:space:]]+/, "", line)
        name = line; sub(/[^A-Za-z_0-9].*$/, "", name)
        sub(/^[^:]*:[[:space:]]*/, "", line)
        n = split(line, bases, ",")
        for (i = 1; i <= n; i++) {
            b = bases[i]
            sub(/^[[:space:]]*(public|protected|private)?[[:space:]]*/, "", b)
            sub(/[[:space:]{].*$/, "", b)
            heads[++k] = name " " b
        }
    }
    END {
        changed = 1
        while (changed) {
            changed = 0
            for (i = 1; i <= k; i++) {
                split(heads[i], p, " ")
                base = p[2]; short = base; sub(/^.*::/, "", short)
                if (p[1] in known) continue
                if (base ~ /^std::[a-z_]*(exception|error)$/ || short in known) { known[p[1]] = 1; changed = 1 }
            }
        }
        for (c in known) print c
    }' | sort)
printf '%s' "$std_derived" | figure "exception types derived from std exceptions"

# Types thrown with `throw T(...)`/`throw T{...}` that are not std:: types
# and not among the above: plain structs and classes used as exceptions.
src_grep -hoE '\bthrow[[:space:]]+[A-Za-z_][A-Za-z_0-9:]*[({]' |
    sed -E 's/^throw[[:space:]]+//; s/[({]$//' | grep -v '^std::' | sed 's/^.*:://' | grep '^[A-Z]' | sort -u |
    grep -vxF -f <(printf '%s\n' "$std_derived") | figure "other thrown types (not std exceptions)"

# Labelled exits (src/core/labels.h): each call of RaiseLabel, CatchLabel or
# CatchAnyLabel outside labels.h/.cpp.
src_grep -nE '\b(RaiseLabel|CatchLabel|CatchAnyLabel)\(' | grep -v '^src/core/labels\.' |
    figure "labelled-exit sites (RaiseLabel/CatchLabel calls)"

# The labels: string literals given to those calls, named constants they
# are given (`constexpr std::string_view kName = "..."` in the same file),
# and the labels of the version steps (`UpgradeStep step({"x904", ...})`,
# raised and caught through its StepSpec). Compared case-blind, as the
# labels are.
label_sites() {
    {
        src_grep -nE 'constexpr[[:space:]]+std::string_view[[:space:]]+k[A-Za-z_0-9]*[[:space:]]*=[[:space:]]*"' | sed 's/^/CONST:/'
        src_grep -nE '\b(RaiseLabel|CatchLabel)\(' | grep -v '^src/core/labels\.' | sed 's/^/CALL:/'
        src_grep -nE '\bUpgradeStep[[:space:]]+[A-Za-z_]+\(\{"' | sed 's/^/STEP:/'
    } | awk '
        /^CONST:/ {
            line = substr($0, 7); file = line; sub(/:.*/, "", file)
            id = line; sub(/^.*string_view[[:space:]]+/, "", id); sub(/[^A-Za-z_0-9].*$/, "", id)
            v = line; sub(/^[^"]*"/, "", v); sub(/".*$/, "", v)
            constv[file SUBSEP id] = v; next
        }
        /^CALL:/ || /^STEP:/ {
            kind = substr($0, 1, 4); line = substr($0, 6); file = line; sub(/:.*/, "", file)
            if (kind == "STEP") { v = line; sub(/^[^"]*"/, "", v); sub(/".*$/, "", v); print toupper(v) "\t" file "\tstep"; next }
            a = line; sub(/^.*(RaiseLabel|CatchLabel)\([[:space:]]*/, "", a)
            role = (line ~ /CatchLabel\(/) ? "catch" : "raise"
            if (a ~ /^"/) { sub(/^"/, "", a); sub(/".*$/, "", a); print toupper(a) "\t" file "\t" role }
            else { sub(/[^A-Za-z_0-9].*$/, "", a); if ((file SUBSEP a) in constv) print toupper(constv[file SUBSEP a]) "\t" file "\t" role }
        }'
}
label_sites | cut -f1 | sort -u | figure "distinct labels"
# Labels caught (or owned by a step) in more than one file: one name, two owners.
label_sites | awk -F'\t' '$3 != "raise" { print $1 "\t" $2 }' | sort -u | cut -f1 | uniq -d |
    figure "labels with more than one owner"

echo "== modes and points"

# Parameters declared `int mode` (a parameter list's `int mode,` `int mode)`
# or `int mode = default`), in headers and in all sources.
src_grep -noE '\bint mode[[:space:]]*(=[[:space:]]*[A-Za-z_0-9:]+[[:space:]]*)?[,)]' -- 'src/*.h' |
    figure "int mode parameters in headers"
src_grep -noE '\bint mode[[:space:]]*(=[[:space:]]*[A-Za-z_0-9:]+[[:space:]]*)?[,)]' |
    figure "int mode parameters in all sources"

# Fatal points: the number a fatal message shows ("Σημείο/Τύπος (Fatal)").
# The functions that take one are found from their declarations (a parameter
# named `point`, of any type; console's FatalError takes it as `code`); then
# every call whose argument in that place is an integer literal is counted.
# Each file is read as one text, so declarations and calls over several lines
# count too.
calls_awk='
    FNR == 1 && NR > 1 { scan(text, prev) }
    FNR == 1 { text = "" }
    { text = text " " $0; prev = FILENAME }
    END { if (NR > 0) scan(text, prev) }
    function scan(t, file,    s, name, args, n, i, a) {
        s = t
        while (match(s, /[A-Za-z_][A-Za-z_0-9]*[[:space:]]*\(/)) {
            name = substr(s, RSTART, RLENGTH - 1); sub(/[[:space:]]+$/, "", name)
            s = substr(s, RSTART + RLENGTH)
            if (mode == "decl" && s !~ /point/) return
            args = balanced(s)
            n = splitargs(args)
            if (mode == "decl") {
                for (i = 1; i <= n; i++)
                    if (A[i] ~ /[A-Za-z_0-9:>&*][[:space:]]+point[[:space:]]*(=.*)?$/) print name, i
            } else if (name in at) {
                a = A[at[name]]; gsub(/[[:space:]]/, "", a)
                if (at[name] <= n && a ~ /^[0-9]+$/) print file ": " name "(... " a " ...)"
            }
        }
    }
    function balanced(s,    depth, i, c) {
        depth = 1
        for (i = 1; i <= length(s); i++) {
            c = substr(s, i, 1)
            if (c == "(") depth++
            else if (c == ")" && --depth == 0) return substr(s, 1, i - 1)
        }
        return ""
    }
    function splitargs(s,    depth, i, c, n, cur) {
        depth = 0; n = 0; cur = ""
        for (i = 1; i <= length(s); i++) {
            c = substr(s, i, 1)
            if (c == "(" || c == "{" || c == "[" || (mode == "decl" && c == "<")) depth++
            else if (c == ")" || c == "}" || c == "]" || (mode == "decl" && c == ">")) depth--
            if (c == "," && depth == 0) { A[++n] = cur; cur = "" } else cur = cur c
        }
        A[++n] = cur
        return n
    }'
point_takers=$(
    {
        git grep -lIE '[A-Za-z_0-9:>&*][[:space:]]+point[[:space:]]*[,)=]' -- 'src/*.h' 'src/*.cpp' |
            xargs -r awk -v mode=decl "$calls_awk"
        echo "FatalError 2"
    } | grep -vE '^(void|if|for|while|switch|return) ' | sort -u
)
names=$(printf '%s\n' "$point_takers" | cut -d' ' -f1 | sort -u | paste -sd'|')
{
    git grep -lIE "\\b($names)[[:space:]]*\\(" -- 'src/*.h' 'src/*.cpp' |
        xargs -r awk -v mode=call -v takers="$point_takers" \
            'BEGIN { n = split(takers, L, "\n"); for (i = 1; i <= n; i++) { split(L[i], p, " "); at[p[1]] = p[2] } }'"$calls_awk"
} | figure "literal fatal point numbers"
{
    git grep -lIE "\\b($names)[[:space:]]*\\(" -- 'src/records/*.h' 'src/records/*.cpp' |
        xargs -r awk -v mode=call -v takers="$point_takers" \
            'BEGIN { n = split(takers, L, "\n"); for (i = 1; i <= n; i++) { split(L[i], p, " "); at[p[1]] = p[2] } }'"$calls_awk"
} | figure "  of which in src/records"

echo "== program-wide state"

# State singletons: the distinct types named *State that a function returns
# by reference with no arguments (`ConsoleState& State()`, `CoreState& Core()`,
# `inline UpgradeState& Upgrade()`): one program-wide object each.
src_grep -hoE '\b[A-Za-z_0-9]*State[[:space:]]*&[[:space:]]*[A-Za-z_][A-Za-z_0-9]*\(\)' |
    sed -E 's/[[:space:]]*&.*//' | sort -u | figure "state singletons (*State& Name() accessors, distinct types)"
# Of those accessors, the ones named exactly State(), one per header.
src_grep -lE '\b[A-Za-z_0-9]*State[[:space:]]*&[[:space:]]*State\(\)' -- 'src/*.h' |
    figure 'accessors named State()'

echo "== library tower"

# The tower is the library list of CMakeLists.txt (`vc_library(name DEPS
# vc_a vc_b)`): a library may include the headers of what it depends on,
# directly or through those. An `#include "lib/..."` in src/own/ of another
# library that is not below own (one above it, or one beside it) is counted.
{
    grep -E '^[[:space:]]*vc_library\(' CMakeLists.txt | sed 's/^/LIB /'
    src_grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[A-Za-z_0-9]+/' | sed 's/^/INC /'
} | awk '
    $1 == "LIB" {
        line = $0; sub(/^LIB[[:space:]]*vc_library\([[:space:]]*/, "", line); sub(/\).*$/, "", line)
        n = split(line, w, /[[:space:]]+/)
        lib = w[1]; libs[lib] = 1
        for (i = 2; i <= n; i++) if (w[i] ~ /^vc_/) { d = substr(w[i], 4); dep[lib, d] = 1; deps[lib] = deps[lib] " " d }
        next
    }
    $1 == "INC" {
        line = substr($0, 5); split(line, f, "/"); own = f[2]
        inc = line; sub(/^[^"]*"/, "", inc); sub(/\/.*$/, "", inc)
        incs[++k] = own SUBSEP inc SUBSEP line
    }
    END {
        # below[a, b]: b is a (transitive) dependency of a.
        for (a in libs) { m = split(deps[a], q, " "); for (i = 1; i <= m; i++) below[a, q[i]] = 1 }
        changed = 1
        while (changed) {
            changed = 0
            for (a in libs) for (b in libs) if ((a, b) in below) for (c in libs)
                if (((b, c) in below) && !((a, c) in below)) { below[a, c] = 1; changed = 1 }
        }
        for (i = 1; i <= k; i++) {
            split(incs[i], p, SUBSEP)
            if ((p[1] in libs) && (p[2] in libs) && p[1] != p[2] && !((p[1], p[2]) in below)) print p[3]
        }
    }' | figure "includes that cross the tower upward or sideways"

# The user-interface libraries seen from the rooms under them that should
# not need them: console/ and dialogs/ headers included by expr/ and records/
# (records/record_ui.* is the records library'"'"'s own hook into the UI, left out).
src_grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"(console|dialogs)/' -- 'src/expr/*' 'src/records/*' |
    grep -v '^src/records/record_ui\.' | figure "UI includes (console/, dialogs/) in expr/ and records/"
