#!/usr/bin/env python3
"""Writes the batch fixtures from trees of the randtrees tool (build/randtrees).

    python3 tests/data/batch/make_fixtures.py build/randtrees

collection.newick: 9 trees on up to 12 taxa, each the first after 4 random
rSPR moves, as a tree builder writes them: some taxa missing per tree, some
edges contracted into multifurcations, branch lengths, support values, one
quoted label with a blank.
timeout.newick: a 150-taxon tree, the same after 60 moves and after 1 move.
Pairs (0, 1) and (1, 2) have rSPR distance 49, found in a fraction of a
second, and a hybridization number that takes far longer than any test waits;
(0, 2) is one move apart.
deadline.newick: a 100-taxon pair 60 moves apart (rSPR distance 49) whose
distance search visits some hundred thousand nodes, so a search whose deadline
has passed is stopped long before it ends.
"""
import random
import subprocess
import sys
from pathlib import Path

here = Path(__file__).resolve().parent
randtrees = sys.argv[1]


def trees(*args):
    out = subprocess.run([randtrees, *map(str, args)], check=True, capture_output=True, text=True).stdout
    return out.split()


def parse(s):
    """Nested lists of labels."""
    pos = 0

    def sub():
        nonlocal pos
        if s[pos] == '(':
            pos += 1
            kids = [sub()]
            while s[pos] == ',':
                pos += 1
                kids.append(sub())
            assert s[pos] == ')'
            pos += 1
            return kids
        start = pos
        while s[pos] not in ',();':
            pos += 1
        return s[start:pos]

    return sub()


def prune(t, drop):
    if isinstance(t, str):
        return None if t in drop else t
    kids = [k for k in (prune(k, drop) for k in t) if k is not None]
    if not kids:
        return None
    return kids[0] if len(kids) == 1 else kids


def contract(t, rng, p):
    """Merges some inner children into their parent."""
    if isinstance(t, str):
        return t
    out = []
    for k in (contract(k, rng, p) for k in t):
        if isinstance(k, list) and rng.random() < p:
            out.extend(k)
        else:
            out.append(k)
    return out


def write(t, rng, decorate, root=True):
    if isinstance(t, str):
        label = "'Homo sapiens'" if t == 't1' else t
        return label + (f":{rng.uniform(0.001, 0.5):.4f}" if decorate else "")
    s = '(' + ','.join(write(k, rng, decorate, False) for k in t) + ')'
    if decorate and not root:
        s += f"{rng.randint(50, 100)}:{rng.uniform(0.001, 0.2):.4f}"
    return s


rng = random.Random(11)
lines = []
for n, text in enumerate(trees(12, 4, 11, 9)):
    t = parse(text)
    if n > 0:
        t = prune(t, set(rng.sample([f"t{k}" for k in range(1, 13)], rng.randint(0, 3))))
        t = contract(t, rng, 0.15)
    lines.append(write(t, rng, decorate=n % 3 != 2) + ';')
(here / 'collection.newick').write_text('\n'.join(lines) + '\n')

base = trees(150, 60, 5, 2)
near = trees(150, 1, 5, 2)
assert base[0] == near[0]
(here / 'timeout.newick').write_text('\n'.join([base[0], base[1], near[1]]) + '\n')
(here / 'deadline.newick').write_text('\n'.join(trees(100, 60, 100605)) + '\n')
