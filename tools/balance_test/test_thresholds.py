#!/usr/bin/python3
"""Checks the enemy field's refill rules that tools/balance draws and test_balance.py recounts
against the game's own code: the score thresholds, the enemies they give per row and the share
of sparse rows that hold a super item. A change on one side only fails here.

    test_thresholds.py --tool tools/balance --rules Classes/play/EnemyLayer.cpp
"""

import argparse
import importlib.machinery
import importlib.util
import re
import sys
from pathlib import Path

COIN = r"static_cast<int>\(engine::arc4random\(\) & 1\)"


def expected_count(expression):
    """The mean of one refill expression: a count, or a coin toss added to a count."""
    expression = expression.strip()
    if re.fullmatch(r"\d+", expression):
        return float(expression)
    if re.fullmatch(COIN, expression):
        return 0.5
    toss = re.fullmatch(COIN + r" \+ (\d+)", expression)
    if toss:
        return int(toss.group(1)) + 0.5
    raise ValueError(f"cannot read the enemy count '{expression}'")


def function_body(source, name):
    start = re.search(name + r"\([^)]*\) \{", source)
    if not start:
        raise ValueError(f"no function {name}")
    depth, i = 1, start.end()
    while depth:
        depth += {"{": 1, "}": -1}.get(source[i], 0)
        i += 1
    return source[start.end():i - 1]


def game_rules(path):
    """(enemy row bands, sparse row bands, item share) as the game's code has them."""
    source = Path(path).read_text()
    enemy = function_body(source, "int enemiesOnEnemyRow")
    steps = re.findall(r"if \(score < (\d+)\) \{\s*return ([^;]+);\s*\}", enemy)
    last = re.findall(r"\}\s*return ([^;]+);\s*$", enemy)
    if not steps or len(last) != 1:
        raise ValueError("enemiesOnEnemyRow has no thresholds to read")
    edges = [0] + [int(limit) for limit, _ in steps]
    counts = [expected_count(e) for _, e in steps] + [expected_count(last[0])]
    enemy_bands = list(zip(edges, counts))

    recycle = function_body(source, "void EnemyLayer::recycle")
    item = re.search(r"arc4random\(\) % (\d+) == 0 && engine::arc4random\(\) % (\d+) < (\d+)\)"
                     r" \{\s*items = 1;", recycle)
    sparse = re.search(r"else if \(score < (\d+)\) \{\s*enemies = ([^;]+);\s*\} else \{\s*"
                       r"enemies = ([^;]+);", recycle)
    if not item or not sparse:
        raise ValueError("EnemyLayer::recycle has no sparse-row rule to read")
    share = (1 / int(item.group(1))) * (int(item.group(3)) / int(item.group(2)))
    sparse_bands = [(0, (1 - share) * expected_count(sparse.group(2))),
                    (int(sparse.group(1)), (1 - share) * expected_count(sparse.group(3)))]
    return enemy_bands, sparse_bands, share


def load(path, name):
    loader = importlib.machinery.SourceFileLoader(name, str(path))
    spec = importlib.util.spec_from_loader(name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def same_bands(a, b):
    return len(a) == len(b) and all(
        low_a == low_b and abs(mean_a - mean_b) < 1e-9 for (low_a, mean_a), (low_b, mean_b) in
        zip(a, b))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--rules", required=True)
    args = parser.parse_args()
    try:
        enemy_bands, sparse_bands, share = game_rules(args.rules)
    except ValueError as error:
        print(f"FAILED: {args.rules}: {error}")
        return 1
    sys.dont_write_bytecode = True
    tool = load(args.tool, "balance_tool")
    recount = load(Path(__file__).with_name("test_balance.py"), "balance_recount")
    failures = []
    checks = (
        ("tools/balance ENEMY_ROW_BANDS", tool.ENEMY_ROW_BANDS, enemy_bands),
        ("tools/balance SPARSE_ROW_BANDS", tool.SPARSE_ROW_BANDS, sparse_bands),
        ("test_balance.py ENEMY_ROW_EDGES", [(e, 0) for e in recount.ENEMY_ROW_EDGES],
         [(e, 0) for e, _ in enemy_bands]),
        ("test_balance.py SPARSE_ROW_EDGES", [(e, 0) for e in recount.SPARSE_ROW_EDGES],
         [(e, 0) for e, _ in sparse_bands]),
    )
    for name, theirs, game in checks:
        if not same_bands(theirs, game):
            failures.append(f"{name} is {theirs}, the game's code gives {game}")
    if abs(tool.SPARSE_ITEM_SHARE - share) > 1e-9:
        failures.append(f"tools/balance SPARSE_ITEM_SHARE is {tool.SPARSE_ITEM_SHARE}, "
                        f"the game's code gives {share}")
    for failure in failures:
        print(f"FAILED: {failure}")
    print(f"enemy rows {enemy_bands}, sparse rows {sparse_bands}, item share {share}: "
          f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
