# Sourced by pace.sh and pace_real.sh: this tool's runs against the PACE
# winner's runs recorded on this machine (../shared/data/peer-times), with
# an old build run now beside its own recorded runs to show how fast the
# machine is today. Expects cap (our CPU cap) and work (a scratch folder).

# recorded_runs <table> <solver>: "name status cpu_s kib k" of that
# solver's rows of a peer-times table ("-" for a column the table lacks or
# leaves empty).
recorded_runs() {
    awk -F '\t' -v s="$2" '
        $1 == "instance" { for (i = 1; i <= NF; i++) col[$i] = i; next }
        /^#/ || !("solver" in col) { next }
        $col["solver"] == s {
            kib = ("max_rss_kb" in col) && $col["max_rss_kb"] != "" ? $col["max_rss_kb"] : "-"
            k = ("k" in col) && $col["k"] != "" ? $col["k"] : "-"
            print $col["instance"], $col["status"], $col["cpu_s"], kib, k
        }' "$1"
}

# compare_recorded <joined> <meta header>: one line per instance of
# <joined>, whose lines are
#   name m1 m2 m3 ours_status ours_cpu ours_kib win_status win_cpu win_kib
#   old_status old_cpu rec_status rec_cpu
# (ours and old: solved, timeout or a fault; win and rec, from the table:
# OK or TIMEOUT; "-" where there is no run), then the summary lines. Ratios
# take max(t, 0.05) on both sides, as the clock's 0.01 s steps and start-up
# make smaller times noise; a run of ours stopped by the cap counts as the
# cap, so its ratio is a lower bound (">").
compare_recorded() {
    local meta="$2"
    awk -v cap="$cap" -v meta="$meta" -v work="$work" '
        function fl(t) { return t < 0.05 ? 0.05 : t }
        function shown(st, t) { return st == "solved" || st == "valid" || st == "OK" ? t : (st == "timeout" ? ">" cap : st) }
        function sortv(a, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
        function q(a, n, p,   h, i) { h = (n - 1) * p + 1; i = int(h); return i >= n ? a[n] : a[i] + (h - i) * (a[i + 1] - a[i]) }
        function stats(a, n) { if (n == 0) return "-"; sortv(a, n); return sprintf("%.2f (quartiles %.2f and %.2f)", q(a, n, 0.5), q(a, n, 0.25), q(a, n, 0.75)) }
        function list(s) { return s == "" ? "none" : s }
        BEGIN {
            split(meta, m, " ")
            fmt = "%-34s %6s %6s %7s %8s %9s %8s %9s %7s %-8s %6s %8s %8s %7s\n"
            printf fmt, "instance", m[1], m[2], m[3], "ours_s", "ours_kib", "win_s", "win_kib", "ratio", "rule", "mem", "old_s", "old_rec", "old/rec"
        }
        {
            name = $1; ost = $5; ocpu = $6; okib = $7; wst = $8; wcpu = $9; wkib = $10
            xst = $11; xcpu = $12; rst = $13; rcpu = $14
            ratio = "-"; rule = "-"; mem = "-"; oldr = "-"
            if (wst == "OK") {
                ref++
                if (ost == "solved") {
                    r = fl(ocpu) / fl(wcpu); ratio = sprintf("%.2f", r)
                    if (r <= 2) { rule = "ok"; ok++ } else { rule = "SLOW"; slow = slow name " " }
                    solved++
                } else {
                    rule = "UNSOLVED"; unsolved = unsolved name "(" ost ") "
                    if (ost == "timeout") { r = fl(cap) / fl(wcpu); ratio = sprintf(">%.1f", r) }
                }
                if ((ost == "solved" || ost == "timeout") && (ocpu >= 0.1 || wcpu >= 0.1 || ost == "timeout")) {
                    nr++; rs[nr] = r; if (ost == "timeout") nrt++
                }
            }
            if (okib != "-" && wkib != "-" && wkib > 0) {
                mr = okib / wkib; mem = sprintf("%s%.2f", ost == "timeout" ? ">" : "", mr)
                nm++; ms[nm] = mr; if (mr > mmax) mmax = mr
                if (mr > 2) over = over name " "
            }
            if (okib != "-") { nk++; ks[nk] = okib }
            if (xst == "solved" && rst == "OK") {
                f = fl(xcpu) / fl(rcpu); oldr = sprintf("%.2f", f)
                if (xcpu >= 0.1 || rcpu >= 0.1) { nf++; fs[nf] = f; sx += xcpu; sr += rcpu }
            }
            printf fmt, name, $2, $3, $4, shown(ost, ocpu), okib, shown(wst, wcpu), wkib, ratio, rule, mem,
                xst == "-" ? "-" : shown(xst, xcpu), rst == "-" ? "-" : shown(rst, rcpu), oldr
        }
        END {
            print ""
            printf "Winner recorded on %d of these; ours solved %d of them\n", ref, solved
            printf "At most twice the winner'"'"'s time (ratio <= 2): %d of %d; SLOW: %s; UNSOLVED: %s\n", ok, ref, list(slow), list(unsolved)
            printf "Median ratio ours / winner over the %d instances where either takes 0.1 s or more (%d stopped by the cap, counted at it): %s\n", nr, nrt, stats(rs, nr)
            if (nm > 0) printf "Peak memory ours / winner over %d instances: median %s, max %.2f; over twice: %s\n", nm, stats(ms, nm), mmax, list(over)
            else if (nk > 0) { sortv(ks, nk); printf "Peak memory: the winner'"'"'s is not recorded here; ours median %d KiB, max %d KiB\n", q(ks, nk, 0.5), ks[nk] }
            if (nf > 0) {
                sortv(fs, nf); fm = q(fs, nf, 0.5)
                printf "Machine factor, old build now / its recorded time, over the %d instances where either takes 0.1 s or more: median %.2f, sums %.2f / %.2f s = %.2f\n", nf, fm, sx, sr, (sr > 0 ? sx / sr : 0)
                if (nr > 0) { sortv(rs, nr); printf "Median ratio ours / winner with the winner'"'"'s times scaled by that factor: %.2f\n", q(rs, nr, 0.5) / fm }
            } else print "Machine factor: none here (no run of OLD_BIN beside a recorded run of 0.1 s or more)"
        }' "$1"
}
