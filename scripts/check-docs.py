#!/usr/bin/env python3
"""Checks that README.md and the guides in docs/ point only at what exists.

    scripts/check-docs.py [REPO]        (REPO: the repository's root; default: this one)

What is checked, in README.md and every docs/*.md:

- Every Markdown link and image, [text](target) and ![text](target), whose target is
  relative (no scheme such as https: or mailto:): the file or folder must exist, and a
  #fragment must be the anchor of a heading in that Markdown file (GitHub's anchors:
  lower case, punctuation dropped, blanks as hyphens, -1, -2 ... for repeats). A link
  to #fragment alone is checked against the file's own headings.
- Every name quoted in code, inline `...` or in a code block, that is a path inside the
  repository: a word whose first component (before the first "/") is a folder at the
  repository's root, such as `scripts/test.sh`, `hid/virtual/`, `.ci/run` or
  `tests/velkorctl/JsonSchemaTest.cpp`, must name an existing file or folder. A
  leading "./" is dropped.

Not checked, by that rule, so that a guide may name them freely:

- what the build makes or an install places: folders named build* at the root
  (build/, build-windows/, build-package/) are the build's, never sources, and
  absolute paths (/usr/..., /etc/..., /var/lib/...) are the installed system's;
- paths outside the repository (../shared/...), URLs, and words with no "/" or whose
  first component is no folder of the repository (PREFIX/etc/..., STATE-DIR/labels/).

So a program or class is named by its source file (`tests/look/look_compare.cpp`), not
by the name of the program built from it.

Exit status 0 when everything exists, 1 with one line per dead link or name
(FILE:LINE: ...), 2 on a usage error.
"""

import os
import re
import sys
import unicodedata

FENCE = re.compile(r"^\s*(```|~~~)")
INDENTED_CODE = re.compile(r"^(    |\t)")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
# [text](target) or ![alt](target); the target may carry a "title" after a blank.
LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
# What separates names inside code: blanks, option assignments, lists, quotes, brackets.
WORD_SEPARATORS = re.compile(r"[\s=,;\"'()<>|]+")
TRAILING_PUNCTUATION = ".:;,!?"


def github_anchor(heading_text):
    """The anchor GitHub gives a heading: its text without markup and punctuation,
    in lower case, blanks turned into hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading_text)  # links: their text
    text = text.replace("`", "").lower()
    kept = []
    for ch in text:
        if ch in " -_" or unicodedata.category(ch)[0] in ("L", "N"):
            kept.append(ch)
    return "".join(kept).replace(" ", "-")


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def split_prose_and_code(lines):
    """Yields (line number, text, is_code_block) for each line; a code block's lines
    (fenced, or indented by four blanks after a blank line) are code."""
    in_fence = False
    in_indented = False
    previous_blank = True
    for number, line in enumerate(lines, start=1):
        if FENCE.match(line):
            in_fence = not in_fence
            previous_blank = False
            continue
        if in_fence:
            yield number, line, True
            continue
        blank = not line.strip()
        if in_indented and not blank and not INDENTED_CODE.match(line):
            in_indented = False
        if not in_indented and previous_blank and INDENTED_CODE.match(line) and not blank \
                and not re.match(r"^\s*([-*+]|\d+\.)\s", line):
            in_indented = True
        # An indented block inside a list item is still code when it follows a blank
        # line and is indented deeper than the item's text; those blocks are treated
        # like any indented block.
        yield number, line, in_indented and not blank
        previous_blank = blank


def headings_of(path, cache):
    if path not in cache:
        anchors = set()
        seen = {}
        for _, line, is_code in split_prose_and_code(read_lines(path)):
            if is_code:
                continue
            match = HEADING.match(line)
            if not match:
                continue
            anchor = github_anchor(match.group(2))
            count = seen.get(anchor, 0)
            seen[anchor] = count + 1
            anchors.add(anchor if count == 0 else f"{anchor}-{count}")
        cache[path] = anchors
    return cache[path]


def source_folders(repo):
    """The repository's top-level folders, less the build's output and Git's own."""
    return {
        name for name in os.listdir(repo)
        if os.path.isdir(os.path.join(repo, name))
        and not name.startswith("build") and name != ".git"
    }


def quoted_paths(code_text, folders):
    for word in WORD_SEPARATORS.split(code_text):
        while word.startswith("./"):
            word = word[2:]
        word = word.rstrip(TRAILING_PUNCTUATION)
        if "/" not in word or "*" in word:
            continue
        if word.split("/", 1)[0] in folders:
            yield word


def check_file(repo, path, folders, heading_cache):
    problems = []
    where = os.path.relpath(path, repo)
    for number, line, is_code in split_prose_and_code(read_lines(path)):
        code_texts = [line] if is_code else [m.group(2) for m in CODE_SPAN.finditer(line)]
        for code in code_texts:
            for name in quoted_paths(code, folders):
                if not os.path.exists(os.path.join(repo, name)):
                    problems.append(f"{where}:{number}: `{name}` does not exist")
        if is_code:
            continue
        prose = CODE_SPAN.sub("", line)
        for match in LINK.finditer(prose):
            target = match.group(1)
            if SCHEME.match(target):
                continue
            file_part, _, fragment = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            if not os.path.exists(linked):
                problems.append(f"{where}:{number}: link to {target}: {file_part} does not exist")
                continue
            if fragment and linked.endswith(".md") and os.path.isfile(linked):
                if fragment.lower() not in headings_of(linked, heading_cache):
                    problems.append(f"{where}:{number}: link to {target}: no heading #{fragment} "
                                    f"in {os.path.relpath(linked, repo)}")
    return problems


def documents(repo):
    found = []
    readme = os.path.join(repo, "README.md")
    if os.path.isfile(readme):
        found.append(readme)
    docs = os.path.join(repo, "docs")
    if os.path.isdir(docs):
        for folder, _, files in sorted(os.walk(docs)):
            found.extend(os.path.join(folder, f) for f in sorted(files) if f.endswith(".md"))
    return found


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1] in ("-h", "--help")):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    repo = os.path.abspath(argv[1] if len(argv) == 2 else os.path.join(os.path.dirname(__file__), ".."))
    if not os.path.isdir(repo):
        print(f"check-docs: {repo} is not a folder", file=sys.stderr)
        return 2
    folders = source_folders(repo)
    heading_cache = {}
    checked = documents(repo)
    problems = []
    for path in checked:
        problems.extend(check_file(repo, path, folders, heading_cache))
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-docs: {len(problems)} dead link(s) or name(s) in {len(checked)} file(s)", file=sys.stderr)
        return 1
    print(f"check-docs: {len(checked)} file(s), every link and quoted name exists")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
