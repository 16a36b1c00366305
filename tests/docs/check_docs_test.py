#!/usr/bin/env python3
"""scripts/check-docs.py against a small repository of its own: it passes a tree whose
links and names all exist, and fails, naming the file and line, once one is gone."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-docs.py")

README = """\
# Fixture

![picture](docs/picture.png) and the [guide](docs/guide.md#running-it).

    ./scripts/run.sh

Built into `build/tool/tool`, installed as `/usr/bin/tool`, beside `../shared/qt/`.
"""

GUIDE = """\
# Guide

## Running it

`scripts/run.sh` starts `tool/`; see [above](#guide) and the [README](../README.md).
Configured in `PREFIX/etc/tool.conf` or `tool/tool.conf`.

```
tool --config tool/tool.conf
```
"""

FILES = {
    "README.md": README,
    "docs/guide.md": GUIDE,
    "docs/picture.png": "",
    "scripts/run.sh": "",
    "tool/tool.conf": "",
}


class CheckDocsTest(unittest.TestCase):
    def setUp(self):
        self.make_tree()

    def make_tree(self):
        self.repo = tempfile.mkdtemp(prefix="check-docs-")
        self.addCleanup(shutil.rmtree, self.repo)
        for name, text in FILES.items():
            path = os.path.join(self.repo, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def check(self):
        run = subprocess.run([sys.executable, CHECKER, self.repo], capture_output=True, text=True)
        return run.returncode, run.stdout

    def test_a_tree_whose_names_exist_passes(self):
        # Build outputs, installed and outside paths and placeholders are not the tree's.
        status, report = self.check()
        self.assertEqual(status, 0, report)

    def test_each_vanished_name_or_dead_link_fails_with_its_place(self):
        cases = [
            # (what goes, what the report must say)
            ("scripts/run.sh", ["README.md:5: `scripts/run.sh` does not exist",
                                "docs/guide.md:5: `scripts/run.sh` does not exist"]),
            ("tool/tool.conf", ["docs/guide.md:6: `tool/tool.conf` does not exist",
                                "docs/guide.md:9: `tool/tool.conf` does not exist"]),
            ("docs/picture.png", ["README.md:3: link to docs/picture.png: docs/picture.png does not exist"]),
            ("docs/guide.md", ["README.md:3: link to docs/guide.md#running-it: docs/guide.md does not exist"]),
        ]
        for gone, expected in cases:
            with self.subTest(gone=gone):
                self.make_tree()
                os.remove(os.path.join(self.repo, gone))
                status, report = self.check()
                self.assertEqual(status, 1, report)
                self.assertEqual(report.splitlines(), expected)

    def test_a_link_to_a_heading_that_is_gone_fails(self):
        with open(os.path.join(self.repo, "docs/guide.md"), "w", encoding="utf-8") as f:
            f.write(GUIDE.replace("## Running it", "## Starting it"))
        status, report = self.check()
        self.assertEqual(status, 1, report)
        self.assertEqual(report.splitlines(),
                         ["README.md:3: link to docs/guide.md#running-it: no heading #running-it in docs/guide.md"])


if __name__ == "__main__":
    unittest.main()
