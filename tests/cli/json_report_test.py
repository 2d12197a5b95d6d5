"""--json: every case of the table runs twice, with and without the flag.
The object must pass docs/vornix-report.schema.json and say what the text
report says (the value or the bounds, every forest, network, resolution and
line of the -LB chain); a failure must be the object {"error": LINE} with
the text run's line and status. jq must read every object, when it is there.

    python3 tests/cli/json_report_test.py VORNIX_EXE SOURCE_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import schemacheck  # noqa: E402

try:
    import jsonschema
except ImportError:
    jsonschema = None

EXE = ROOT = None

# name, arguments ({in}: tests/data/cli/in, {real}: tests/data/real, {root}: the source)
CASES = [
    ("hn_two", "-HN {root}/examples/two_trees.newick"),
    ("maaf_two", "-MAAF {root}/examples/two_trees.newick"),
    ("maafs_two", "-MAAFs {root}/examples/two_trees.newick"),
    ("rspr_two", "-rSPRDist {root}/examples/two_trees.newick"),
    ("maf_two", "-MAF {root}/examples/two_trees.newick"),
    ("mafs_two", "-MAFs {root}/examples/two_trees.newick"),
    ("lb_two_trees", "-LB {root}/examples/two_trees.newick"),
    ("maaf_clusters", "-MAAFs {in}/three_clusters.newick"),
    ("maf_root_leaf_alone", "-MAFs {in}/dummy_alone_maf.newick"),
    ("quoted_labels", "-MAAFs {in}/quoted_labels.newick"),
    ("warning_kept", "-MAF {in}/unbalanced_open.newick"),
    ("hn_three", "-HN {real}/10_leaves_770_trees_3_trees_1.txt"),
    ("maaf_three", "-MAAF {real}/10_leaves_770_trees_3_trees_1.txt"),
    ("maafs_three", "-MAAFs {real}/10_leaves_770_trees_3_trees_1.txt"),
    ("rspr_four", "-rSPRDist {in}/four_trees_15_taxa.newick"),
    ("mafs_four", "-MAFs {in}/four_trees_15_taxa.newick"),
    ("lb_three", "-LB {real}/10_leaves_770_trees_3_trees_1.txt"),
    ("lb_three_no_ilp", "-LB {real}/10_leaves_770_trees_3_trees_1.txt 0"),
    ("lb_four", "-LB {in}/lb_four_distinct.newick 30"),
    ("lb_two_distinct", "-LB {in}/lb_two_identical.newick"),
    ("soft_hn", "-HN {in}/soft_pair.newick --soft-polytomies"),
    ("soft_maaf", "-MAAF {in}/soft_pair.newick --soft-polytomies"),
    ("soft_mafs", "-MAFs {in}/soft_pair.newick --soft-polytomies"),
    ("soft_three_maafs", "-MAAFs {in}/soft_three.newick --soft-polytomies"),
    ("root_best", "-HN {in}/abc_pair.newick --root best"),
    ("collapse", "-rSPRDist {in}/soft_support.newick --collapse-support 70"),
    ("stopped_hn", "-HN {in}/random_40_taxa_hn12.newick --time-limit 1e-9"),
    ("stopped_maaf", "-MAAF {root}/examples/two_trees.newick --time-limit 1e-9"),
    ("stopped_maf_four", "-MAF --time-limit 1e-9 {in}/four_trees_15_taxa.newick"),
    ("stopped_mafs", "-MAFs {in}/random_45_taxa_rspr31.newick --time-limit 1e-9"),
    ("mafs_cut", "-MAFs {root}/examples/two_trees.newick --max-solutions 2"),
    ("maafs_three_cut", "-MAAFs {in}/soft_three.newick --soft-polytomies --max-solutions 2"),
    ("mafs_not_cut", "-MAFs {in}/four_trees_15_taxa.newick --max-solutions 1000"),
    ("bad_max_solutions", "-MAFs {in}/abc_pair.newick --max-solutions 0"),
    ("bad_file", "-HN {in}/no_such_file.newick"),
    ("bad_tree", "-HN {in}/missing_comma.newick"),
    ("one_tree", "-MAF {in}/one_tree.newick"),
    ("identical", "-LB {in}/lb_all_identical.newick"),
    ("bad_option", "-hn {in}/abc_pair.newick"),
    ("bad_flag_value", "-HN {in}/abc_pair.newick --time-limit soon"),
]

LABEL = re.compile(r"'(?:[^']|'')*'|\S+")


def unquote(token):
    if len(token) >= 2 and token[0] == "'" and token[-1] == "'":
        return token[1:-1].replace("''", "'")
    return token


def leaf_sets(line):
    """A printed leaf-set line as lists of taxa; the root leaf (dummy) is no taxon."""
    groups, group = [], None
    for token in LABEL.findall(line):
        if token == "(":
            group = []
        elif token == ")":
            groups.append(group)
        elif token != "dummy":
            group.append(unquote(token))
    return groups


def text_report(text):
    """What the text report says, in the JSON report's terms."""
    lines = text.splitlines()
    r = {"forests": [], "networks": [], "resolutions": [], "pairwise": [], "so_far": []}
    for k, line in enumerate(lines):
        m = re.match(r"\*\*\* (?:Hybridization number|rSPR distance): (\d+) \*\*\*$", line)
        m = m or re.match(r"size of an MAA?F: (\d+)$", line)
        if m:
            r["value"] = int(m.group(1))
        for key, pattern in (("lower", r"Lower bound: (\d+)$"), ("upper", r"Upper bound: (\d+)$"),
                             ("final", r"\*\*\* Final lower bound: (\d+) \*\*\*$"),
                             ("rmaaf", r"\*\*\* rMAAF bound: (\d+) \*\*\*$"),
                             ("maaf", r"(?:\*\*\* )?MAAF bound: (\d+)(?: \*\*\*)?$"),
                             ("extra", r"Extra bound: (\d+)$"), ("rh", r"\*\*\* RH bound: (\d+) \*\*\*$"),
                             ("initial_r", r"Initial r = (\d+)$"),
                             ("quick", r"A quick upper bound on the reticulation number: (\d+)$")):
            m = re.match(pattern, line)
            if m:
                r[key] = int(m.group(1))
        m = re.match(r"\*\*\* RH bound so far: (\d+) \*\*\*$", line)
        if m:
            r["so_far"].append(int(m.group(1)))
        m = re.match(r"The distance between tree (\d+) and tree (\d+) is (\d+)$", line)
        if m:
            r["pairwise"].append({"i": int(m.group(1)), "j": int(m.group(2)), "value": int(m.group(3))})
        if line.startswith("The leaf sets of the trees in an"):
            r["forests"].append(leaf_sets(lines[k + 1]))
        if line.startswith("The extended Newick representation of a network"):
            r["networks"].append(lines[k + 1] + ";")
        if line.startswith("Binary resolutions of the input trees"):
            trees = []
            for t in lines[k + 1:]:
                if t.startswith("*"):
                    break
                trees.append(t)
            r["resolutions"].append(trees)
        if line.startswith("The second tree rooted for the least value: "):
            r["rooted"] = line[len("The second tree rooted for the least value: "):]
        m = re.match(r"The list was cut at (\d+) solutions?\.$", line)
        if m:
            r["cut"] = int(m.group(1))
        if line == "Stopped at the time limit.":
            r["stopped"] = True
        if line.startswith("Bad expression"):
            r.setdefault("warnings", []).append(line)
    return r


def run(args):
    p = subprocess.run([EXE] + args, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode("utf-8", "replace")


class JsonReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(ROOT, "docs", "vornix-report.schema.json")) as f:
            cls.schema = json.load(f)
        schemacheck.check_schema(cls.schema)

    def test_cases(self):
        places = {"in": os.path.join(ROOT, "tests", "data", "cli", "in"),
                  "real": os.path.join(ROOT, "tests", "data", "real"), "root": ROOT}
        jq = shutil.which("jq")
        for name, line in CASES:
            with self.subTest(name):
                args = [a.format(**places) for a in line.split()]
                status, text = run(args)
                json_status, out = run(args + ["--json"])
                self.assertEqual(json_status, status)
                report = json.loads(out)
                self.assertEqual(schemacheck.errors(report, self.schema), [])
                if jsonschema:  # the full validator, where it is installed, agrees
                    jsonschema.Draft202012Validator(self.schema).validate(report)
                if jq:
                    p = subprocess.run([jq, "-e", ".job // .error"], input=out.encode(), capture_output=True)
                    self.assertEqual(p.returncode, 0, p.stderr)
                if status != 0:
                    self.assertEqual(report, {"error": text.splitlines()[-1]})  # the line that ends the run
                    continue
                self.assert_same(args, report, text_report(text))

    def assert_same(self, args, report, t):
        self.assertEqual(report["job"], args[0][1:])
        self.assertEqual(report["stopped"], t.get("stopped", False))
        if report["stopped"]:
            self.assertIsNone(report["value"])
            self.assertEqual((report["lower_bound"], report["upper_bound"]), (t["lower"], t["upper"]))
        elif "lower_bounds" in report:
            lb = report["lower_bounds"]
            self.assertEqual(lb["pairwise"], t["pairwise"])
            self.assertEqual(lb["quick_upper_bound"], t["quick"])
            self.assertEqual(lb["maaf_bound"], t["maaf"])
            self.assertEqual(lb["extra_bound"], t.get("extra"))
            self.assertEqual(lb["rmaaf_bound"], t.get("rmaaf"))
            self.assertEqual(lb["initial_r"], t.get("initial_r"))
            self.assertEqual(lb["rh_bound_so_far"], t["so_far"])
            if "rh" in t:
                self.assertEqual(lb["rh_bound"], t["rh"])
            self.assertEqual(lb["final_lower_bound"], t.get("final"))
            best = t.get("final", t.get("rmaaf", t.get("maaf")))
            self.assertEqual((report["value"], report["lower_bound"], report["upper_bound"]), (best, best, None))
        else:
            self.assertEqual(report["value"], t["value"])
            self.assertEqual(report["lower_bound"], t["value"])
            self.assertEqual(report["upper_bound"], t["value"])
        self.assertEqual(report.get("forests", []), t["forests"])
        self.assertEqual(report.get("networks", []), t["networks"])
        self.assertEqual(report.get("resolutions", []), t["resolutions"])
        self.assertEqual(report.get("rooted_second_tree"), t.get("rooted"))
        self.assertEqual(report.get("warnings"), t.get("warnings"))
        self.assertEqual(report.get("list_cut_at"), t.get("cut"))
        if not report["stopped"]:
            for forest in report.get("forests", []):
                self.assertEqual(len(forest), report["value"] + 1)

    def test_wrong_argument_count_waits_for_nothing(self):
        status, out = run(["-HN", "--json"])
        self.assertEqual(status, 1)
        self.assertEqual(json.loads(out),
                         {"error": "Usage: Vornix64 -Option treeFile.newick [Time_Bound_in_Seconds]"})

    def test_schema_refuses_what_it_should(self):
        good = json.loads(run(["-MAF", os.path.join(ROOT, "examples", "two_trees.newick"), "--json"])[1])
        self.assertEqual(schemacheck.errors(good, self.schema), [])
        for broken in ({**good, "value": "3"}, {**good, "extra": 1}, {k: v for k, v in good.items() if k != "job"},
                       {**good, "forests": [["Human"]]}, {"error": ""}, {**good, "error": "x"}):
            self.assertNotEqual(schemacheck.errors(broken, self.schema), [], broken)


if __name__ == "__main__":
    EXE, ROOT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
