"""The module against the command line: every case of the tables runs both
ways and must give the same answers (the --json report, the failure line,
the rows of --pairwise and --against). VORNIX_EXE names the executable,
VORNIX_SOURCE the source tree; PYTHONPATH must reach the module."""
import concurrent.futures
import json
import os
import pathlib
import subprocess
import tempfile
import threading
import time
import unittest

import vornix

EXE = os.environ["VORNIX_EXE"]
SOURCE = pathlib.Path(os.environ["VORNIX_SOURCE"])
IN = SOURCE / "tests" / "data" / "cli" / "in"
REAL = SOURCE / "tests" / "data" / "real"
EXAMPLE = SOURCE / "examples" / "two_trees.newick"
HARD = IN / "random_45_taxa_rspr31.newick"  # -HN takes the searches seconds


def cli_report(args):
    p = subprocess.run([EXE] + [str(a) for a in args] + ["--json"], capture_output=True, stdin=subprocess.DEVNULL)
    report = json.loads(p.stdout)
    return p.returncode, same(report) if "job" in report else report


def same(report):
    report = dict(report)
    report.pop("seconds")
    if report["stopped"]:
        # what a stopped search proved, and the greedy forest it had a quarter of the time for,
        # depend on the clock
        assert report["lower_bound"] <= report["upper_bound"]
        for key in ("lower_bound", "upper_bound", "forests", "networks"):
            report.pop(key, None)
    return report


# function, its arguments, the command line that must agree
RUNS = [
    (vornix.maf, (EXAMPLE,), {}, ["-MAF", EXAMPLE]),
    (vornix.maf, (EXAMPLE,), {"all": True}, ["-MAFs", EXAMPLE]),
    (vornix.maaf, (EXAMPLE,), {}, ["-MAAF", EXAMPLE]),
    (vornix.maaf, (EXAMPLE,), {"all": True}, ["-MAAFs", EXAMPLE]),
    (vornix.maaf, (REAL / "10_leaves_770_trees_3_trees_1.txt",), {"all": True},
     ["-MAAFs", REAL / "10_leaves_770_trees_3_trees_1.txt"]),
    (vornix.maf, (IN / "four_trees_15_taxa.newick",), {}, ["-MAF", IN / "four_trees_15_taxa.newick"]),
    (vornix.maaf, (IN / "soft_pair.newick",), {"soft_polytomies": True},
     ["-MAAF", IN / "soft_pair.newick", "--soft-polytomies"]),
    (vornix.maf, (IN / "soft_support.newick",), {"collapse_support": 70, "soft_polytomies": True, "all": True},
     ["-MAFs", IN / "soft_support.newick", "--collapse-support", "70", "--soft-polytomies"]),
    (vornix.maaf, (IN / "quoted_labels.newick",), {}, ["-MAAF", IN / "quoted_labels.newick"]),
    (vornix.lower_bounds, (IN / "lb_four_distinct.newick",), {"time_bound": 30},
     ["-LB", IN / "lb_four_distinct.newick", "30"]),
    (vornix.lower_bounds, (REAL / "10_leaves_770_trees_3_trees_1.txt",), {"time_bound": 0},
     ["-LB", REAL / "10_leaves_770_trees_3_trees_1.txt", "0"]),
    (vornix.maaf, (HARD,), {"time_limit": 0.2}, ["-MAAF", HARD, "--time-limit", "0.2"]),
    (vornix.run, ("HN", IN / "abc_pair.newick"), {"root": "best"}, ["-HN", IN / "abc_pair.newick", "--root", "best"]),
    (vornix.run, ("-rSPRDist", REAL / "30_leaves_815_trees_2_trees_6.txt"), {},
     ["-rSPRDist", REAL / "30_leaves_815_trees_2_trees_6.txt"]),
]

NUMBERS = [
    (vornix.rspr_distance, EXAMPLE, {}, ["-rSPRDist", EXAMPLE]),
    (vornix.hybridization_number, EXAMPLE, {}, ["-HN", EXAMPLE]),
    (vornix.hybridization_number, REAL / "10_leaves_770_trees_3_trees_1.txt", {},
     ["-HN", REAL / "10_leaves_770_trees_3_trees_1.txt"]),
    (vornix.rspr_distance, IN / "soft_support.newick", {"collapse_support": 70, "soft_polytomies": True},
     ["-rSPRDist", IN / "soft_support.newick", "--collapse-support", "70", "--soft-polytomies"]),
    (vornix.hybridization_number, IN / "random_40_taxa_hn12.newick", {}, ["-HN", IN / "random_40_taxa_hn12.newick"]),
]

# what the function is given, the command line, and the line both must fail with
FAILURES = [
    (lambda: vornix.rspr_distance(IN / "no_such.newick"), ["-rSPRDist", IN / "no_such.newick"]),
    (lambda: vornix.hybridization_number(IN / "missing_comma.newick"), ["-HN", IN / "missing_comma.newick"]),
    (lambda: vornix.maf("((a,b),c);"), ["-MAF", IN / "one_tree.newick"]),
    (lambda: vornix.lower_bounds(IN / "lb_all_identical.newick"), ["-LB", IN / "lb_all_identical.newick"]),
    (lambda: vornix.rspr_distance(EXAMPLE, time_limit=0), ["-rSPRDist", EXAMPLE, "--time-limit", "0"]),
    (lambda: vornix.run("hn", EXAMPLE), ["-hn", EXAMPLE]),
    (lambda: vornix.maf(EXAMPLE, root="outgroup:Nobody"), ["-MAF", EXAMPLE, "--root", "outgroup:Nobody"]),
]


class SingleRuns(unittest.TestCase):
    def test_reports_are_the_command_lines(self):
        for fn, args, kwargs, cli in RUNS:
            with self.subTest(cli=" ".join(map(str, cli))):
                status, expected = cli_report(cli)
                self.assertEqual(status, 0)
                self.assertEqual(same(fn(*args, **kwargs)), expected)

    def test_numbers_are_the_command_lines(self):
        for fn, trees, kwargs, cli in NUMBERS:
            with self.subTest(cli=" ".join(map(str, cli))):
                value = cli_report(cli)[1]["value"]
                self.assertEqual(fn(str(trees), **kwargs), value)  # a path as str
                self.assertEqual(fn(trees, **kwargs), value)  # a path object
                self.assertEqual(fn(trees.read_text(), **kwargs), value)  # the text

    def test_text_list_and_file_agree(self):
        lines = [t for t in EXAMPLE.read_text().splitlines() if t.strip()]
        self.assertEqual(same(vornix.maaf(lines)), same(vornix.maaf(EXAMPLE)))
        self.assertEqual(vornix.rspr_distance(tuple(lines)), 3)

    def test_failures_carry_the_line(self):
        for call, cli in FAILURES:
            with self.subTest(cli=" ".join(map(str, cli))):
                status, expected = cli_report(cli)
                self.assertEqual(status, 1)
                with self.assertRaises(vornix.Error) as caught:
                    call()
                self.assertEqual(str(caught.exception), expected["error"])
                self.assertIsInstance(caught.exception, ValueError)

    def test_wrong_types_are_type_errors(self):
        with self.assertRaises(TypeError):
            vornix.rspr_distance(42)
        with self.assertRaises(TypeError):
            vornix.rspr_distance(["((a,b),c);", 7])
        with self.assertRaises(TypeError):
            vornix.rspr_distance(EXAMPLE, time_limit="soon")

    def test_time_limit_stops_a_number_with_its_bounds(self):
        with self.assertRaises(vornix.TimeLimitReached) as caught:
            vornix.hybridization_number(HARD, time_limit=0.3, engine="search")
        e = caught.exception
        self.assertTrue(e.report["stopped"])
        self.assertIsNone(e.report["value"])
        # the bounds hold the number the unbounded run proves
        self.assertLessEqual(e.lower_bound, 33)
        self.assertGreaterEqual(e.upper_bound, 33)

    def test_engine_is_the_command_lines(self):
        # the LP engine answers at once what the searches take seconds for; the number is the same
        self.assertEqual(vornix.hybridization_number(HARD, engine="lp"), 33)
        for engine in ("auto", "search", "lp"):
            self.assertEqual(same(vornix.maf(EXAMPLE, engine=engine)),
                             cli_report(["-MAF", EXAMPLE, "--engine", engine])[1])
        with self.assertRaises(vornix.Error) as caught:
            vornix.rspr_distance(EXAMPLE, engine="fast")
        self.assertEqual(str(caught.exception), "--engine takes auto, search or lp, not 'fast'.")

    def test_max_solutions_cuts_the_list_as_the_command_line(self):
        cut = vornix.maaf(EXAMPLE, all=True, max_solutions=2)
        self.assertEqual(same(cut), cli_report(["-MAAFs", EXAMPLE, "--max-solutions", "2"])[1])
        self.assertEqual(cut["list_cut_at"], 2)
        self.assertEqual(cut["forests"], vornix.maaf(EXAMPLE, all=True)["forests"][:2])
        self.assertNotIn("list_cut_at", vornix.maf(EXAMPLE, all=True, max_solutions=10**6))
        with self.assertRaises(vornix.Error) as caught:
            vornix.maf(EXAMPLE, max_solutions=2)
        self.assertEqual(str(caught.exception), "--max-solutions works only with -MAFs and -MAAFs.")
        with self.assertRaises(TypeError):
            vornix.maf(EXAMPLE, all=True, max_solutions="2")

    def test_network_files_are_written(self):
        with tempfile.TemporaryDirectory() as d:
            nets, svg = pathlib.Path(d) / "nets.enewick", pathlib.Path(d) / "net.svg"
            r = vornix.maaf(EXAMPLE, all=True, network_out=nets, draw=svg, binary_reticulations=True)
            cli = pathlib.Path(d) / "cli.enewick"
            cli_report(["-MAAFs", EXAMPLE, "--network-out", cli, "--binary-reticulations"])
            self.assertEqual(nets.read_text(), cli.read_text())
            self.assertEqual(len(nets.read_text().splitlines()), len(r["networks"]))
            self.assertIn("<svg", svg.read_text())


def table(args):
    p = subprocess.run([EXE] + [str(a) for a in args], capture_output=True, stdin=subprocess.DEVNULL, check=True)
    lines = p.stdout.decode().splitlines()
    head = lines[0].split("\t")
    return [dict(zip(head, line.split("\t"))) for line in lines[1:]]


def as_table(row):
    """A module row in the table's fields."""
    value = "" if row["value"] is None else str(row["value"])
    if row["status"] == "timeout":
        value = ">=%d" % row["lower_bound"]
    return {"i": str(row["i"]), "j": "ref" if row["j"] is None else str(row["j"]),
            "shared_taxa": "" if row["shared_taxa"] is None else str(row["shared_taxa"]),
            "value": value, "status": row["status"],
            "resolved_polytomies": "" if row["resolved_polytomies"] is None else str(row["resolved_polytomies"]),
            "upper": str(row["upper_bound"]) if row["status"] == "timeout" else "",
            "name_i": row["name_i"], "name_j": row["name_j"]}


GENES = SOURCE / "tests" / "data" / "genetrees"
BATCH = SOURCE / "tests" / "data" / "batch"
SPECIES = pathlib.Path(tempfile.mkdtemp()) / "species.newick"  # the first tree of soft_three, alone
SPECIES.write_text((IN / "soft_three.newick").read_text().splitlines()[0] + "\n")

# module call, command line
PAIRS = [
    (lambda: vornix.pairwise(EXAMPLE), ["-rSPRDist", "--pairwise", EXAMPLE]),
    (lambda: vornix.pairwise([EXAMPLE, REAL / "10_leaves_770_trees_3_trees_1.txt"], option="HN", jobs=3),
     ["-HN", "--pairwise", EXAMPLE, REAL / "10_leaves_770_trees_3_trees_1.txt"]),
    (lambda: vornix.against(SPECIES, IN / "soft_three.newick", soft_polytomies=True),
     ["-rSPRDist", "--against", SPECIES, IN / "soft_three.newick", "--soft-polytomies"]),
    (lambda: vornix.against(SPECIES.read_text(), [IN / "soft_three.newick"], option="HN"),
     ["-HN", "--against", SPECIES, IN / "soft_three.newick"]),
    (lambda: vornix.pairwise(BATCH / "collection.newick", collapse_support=70, root="midpoint", jobs=2),
     ["-rSPRDist", "--pairwise", BATCH / "collection.newick", "--collapse-support", "70", "--root", "midpoint"]),
    (lambda: vornix.pairwise(GENES, root="midpoint"), ["-rSPRDist", "--pairwise", GENES, "--root", "midpoint"]),
    (lambda: vornix.pairwise(HARD, option="HN", time_limit=0.05),
     ["-HN", "--pairwise", HARD, "--time-limit", "0.05"]),
]


class Pairs(unittest.TestCase):
    def fields(self, rows):
        return [{k: v for k, v in r.items() if k != "seconds"} for r in rows]

    def test_rows_are_the_tables(self):
        for call, cli in PAIRS:
            with self.subTest(cli=" ".join(map(str, cli))):
                got, expected = [as_table(r) for r in call()], self.fields(table(cli))
                for g, e in zip(got, expected):
                    if g["name_j"] == "reference":  # a reference given as text has no file name
                        e["name_j"] = "reference"
                    if e["status"] == "timeout":  # what a stopped pair has proven depends on the clock
                        self.assertLessEqual(int(g["value"][2:]), int(g["upper"]))
                        g["value"] = e["value"] = ">="
                self.assertEqual(got, expected)

    def test_text_items_are_named_by_place(self):
        rows = vornix.pairwise(["((a,b),c);", "((a,c),b);\n((b,c),a);"])
        self.assertEqual([(r["name_i"], r["name_j"]) for r in rows],
                         [("text1", "text2:1"), ("text1", "text2:2"), ("text2:1", "text2:2")])
        self.assertEqual([r["value"] for r in rows], [1, 1, 1])
        rows = vornix.against("((a,b),(c,d));", ["((a,b),c);", "((x,y),z);"])
        self.assertEqual([r["status"] for r in rows], ["ok", "too-few-shared-taxa"])
        self.assertEqual(rows[0]["shared_taxa"], 3)

    def test_failures(self):
        with self.assertRaises(vornix.Error):
            vornix.pairwise("((a,b),c);")
        with self.assertRaises(vornix.Error) as caught:
            vornix.against(EXAMPLE, [EXAMPLE])
        self.assertEqual(str(caught.exception), "The reference file %s must hold one tree; it holds 2." % EXAMPLE)
        with self.assertRaises(vornix.Error):
            vornix.pairwise(EXAMPLE, option="MAF")


class Threads(unittest.TestCase):
    def test_calls_at_once_give_the_answers_of_calls_one_by_one(self):
        calls = [(vornix.maaf, EXAMPLE), (vornix.maf, IN / "four_trees_15_taxa.newick"),
                 (vornix.lower_bounds, IN / "lb_four_distinct.newick"),
                 (vornix.maaf, REAL / "10_leaves_770_trees_3_trees_1.txt"),
                 (vornix.maf, REAL / "30_leaves_815_trees_2_trees_6.txt")] * 4
        alone = [same(fn(t)) for fn, t in calls]
        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            together = list(pool.map(lambda c: same(c[0](c[1])), calls))
        self.assertEqual(together, alone)

    def test_the_gil_is_free_while_searching(self):
        done = threading.Event()
        span = []

        def search():
            span.append(time.perf_counter())
            try:
                vornix.hybridization_number(HARD, time_limit=0.5, engine="search")
            except vornix.TimeLimitReached:
                pass
            span.append(time.perf_counter())
            done.set()

        t = threading.Thread(target=search)
        t.start()
        ticks = []
        while not done.is_set():
            ticks.append(time.perf_counter())
        t.join()
        # A search holding the GIL would let this loop run before and after it, never within.
        inside = [x for x in ticks if span[0] + 0.1 < x < span[1] - 0.1]
        self.assertGreater(len(inside), 0)


if __name__ == "__main__":
    unittest.main()
