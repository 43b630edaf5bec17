#!/usr/bin/env python3
"""Checks the project's documentation: README.md, docs/*.md and tests/e2e/README.md.

- Every relative link names a file that is there, and every #anchor names a heading of the
  page it points into (anchors as GitHub makes them: lower case, punctuation other than '-'
  and '_' taken out, each blank a '-', a repeated heading numbered -1, -2, ...).
- Every code block fenced as ```ini is a control file the updater reads: each line blank, a
  comment (';'), a section header [name], or key=value with a key, and no key before the
  first section (the profile functions never read it).
- In docs/design.md, the page that walks a newcomer through the code, every code span that
  looks like a name of the code names something that is there, so that a rename or a move
  cannot leave the page telling of what went away:
  - a path: a span without blanks that holds a '/' (not first: /quiet is a switch) or ends in
    a suffix the sources use (.cpp .h .* .py .rc .def .in .txt .md), such as
    `engine/act/carry_out.*`, `tools/vtcheck/` or `update_run.cpp`. It must match a file or a
    folder of the tree, from the root or from any folder down (`files.*` is platform/files.*),
    '*' matching any part of a name. What the build leaves (`build/...`) is not in the tree and
    is not looked for.
  - a name: a C++ name or a chain of them (`Name::member`), perhaps followed by a call's
    parentheses (`Foo()`, `Foo(path)`), that is code-shaped: it holds '::' or the parentheses,
    a lower-case letter followed by an upper-case one (`CRunPlanner`, `keptAs`), or a '_'
    between letters or digits (`VT_STOP_AFTER`). Each of its names must be a whole word of a
    file under common/, engine/, platform/, program/ or tools/.
  Everything else is not looked for: one plain word (`Reboot`, `old`, `vtact`), capitals
  alone (`NUL`), a text with blanks or other punctuation (`kept:`, `[Hashes]`, `Reboot=1`,
  `--detect`), a name of the running system's files (`Wininit.ini`, `Vtswap.dll`). A control-
  file key that is code-shaped (`RequireHashes`) is found, since the sources spell it.

    check_docs.py SOURCE-ROOT

Exit code 0 when all holds, 1 naming each fault (FILE:LINE: what), 2 on a wrong command line.
"""

import fnmatch
import os
import re
import sys
from pathlib import Path

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})\s*([^`\s]*)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
# [text](target "title") and ![alt](target); text may hold one level of brackets.
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_DEF = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")

# The pages whose code spans must name what the sources hold.
NAMING_PAGES = ["docs/design.md"]
SOURCE_FOLDERS = ["common", "engine", "platform", "program", "tools"]
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
CODE_NAME = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*)(\(.*\))?$")
PATH_SUFFIX = re.compile(r"\.(cpp|h|\*|py|rc|def|in|txt|md)$")


def pages(root):
    found = [root / "README.md"]
    found += sorted((root / "docs").glob("*.md"))
    found.append(root / "tests" / "e2e" / "README.md")
    return found


def split_blocks(text):
    """The page's prose lines as (line number, line), and its fenced blocks as
    (language, line number of the first line inside, lines)."""
    prose, blocks = [], []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if m:
            marker, lang = m.group(1), m.group(2).lower()
            start = i + 1
            body = []
            i += 1
            while i < len(lines) and not re.match(r"^ {0,3}" + re.escape(marker[0]) + "{%d,}\\s*$" % len(marker), lines[i]):
                body.append(lines[i])
                i += 1
            blocks.append((lang, start + 1, body))
            i += 1
            continue
        prose.append((i + 1, lines[i]))
        i += 1
    return prose, blocks


def anchor_of(heading):
    text = CODE_SPAN.sub(lambda m: m.group(2), heading)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)  # a link in a heading: its text
    text = re.sub(r"<[^>]+>", "", text)
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(text):
    prose, _ = split_blocks(text)
    seen, result = {}, set()
    for _, line in prose:
        m = HEADING.match(line)
        if not m:
            continue
        base = anchor_of(m.group(2))
        n = seen.get(base, 0)
        seen[base] = n + 1
        result.add(base if n == 0 else f"{base}-{n}")
    return result


def links(text):
    prose, _ = split_blocks(text)
    for number, line in prose:
        line = CODE_SPAN.sub("", line)
        m = REFERENCE_DEF.match(line)
        if m:
            yield number, m.group(1)
            continue
        for m in INLINE_LINK.finditer(line):
            yield number, m.group(1)


def ini_faults(lines):
    """Faults of a control-file sample, as (offset in the block, what)."""
    in_section = False
    for offset, raw in enumerate(lines):
        line = raw.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            if not line.endswith("]") or not line[1:-1].strip():
                yield offset, f"not a section header: {raw!r}"
            else:
                in_section = True
            continue
        if "=" not in line:
            yield offset, f"neither blank, a comment, [section] nor key=value: {raw!r}"
        elif not line.split("=", 1)[0].strip():
            yield offset, f"key=value without a key: {raw!r}"
        elif not in_section:
            yield offset, f"a key before the first section, never read: {raw!r}"


class Tree:
    """What the sources hold, read once: every whole word of the source folders, and the
    path of every file and folder of the tree (build output and .git left out)."""

    def __init__(self, root):
        self.words = set()
        for folder in SOURCE_FOLDERS:
            for path in sorted((root / folder).rglob("*")):
                if path.is_file():
                    text = path.read_bytes().decode("latin-1")
                    self.words.update(WORD.findall(text))
        self.paths = []
        for here, folders, files in os.walk(root):
            folders[:] = sorted(f for f in folders if f != ".git" and not f.startswith("build"))
            rel = Path(here).relative_to(root).as_posix()
            prefix = "" if rel == "." else rel + "/"
            self.paths += [prefix + f for f in folders]
            self.paths += [prefix + f for f in files]

    def has_path(self, pattern):
        pattern = pattern.rstrip("/")
        return any(fnmatch.fnmatchcase(p, pattern) or fnmatch.fnmatchcase(p, "*/" + pattern)
                   for p in self.paths)


def named_kind(span):
    """'path' or 'name' when the code span names a part of the code, else None."""
    if not span or any(c.isspace() for c in span):
        return None
    if span.startswith("build/"):
        return None
    if re.match(r"^[\w.*-]+(/[\w.*-]*)+$", span) or re.match(r"^[\w*-]+" + PATH_SUFFIX.pattern, span):
        return "path"
    m = CODE_NAME.match(span)
    if not m:
        return None
    names = m.group(1).split("::")
    shaped = len(names) > 1 or m.group(2) is not None or any(
        re.search(r"[a-z][A-Z]|[A-Za-z0-9]_[A-Za-z0-9]", n) for n in names)
    return "name" if shaped else None


def naming_faults(text, tree):
    """Code spans of a page that name nothing the tree holds, as (line number, what)."""
    prose, _ = split_blocks(text)
    for number, line in prose:
        for m in CODE_SPAN.finditer(line):
            span = m.group(2).strip()
            kind = named_kind(span)
            if kind == "path":
                if not tree.has_path(span):
                    yield number, f"`{span}`: no such file or folder in the tree"
            elif kind == "name":
                names = CODE_NAME.match(span).group(1).split("::")
                missing = [n for n in names if n not in tree.words]
                if missing:
                    yield number, f"`{span}`: {', '.join(missing)} is in no source file"


def check_page(path, root, anchor_cache):
    faults = []
    text = path.read_text(encoding="utf-8")
    shown = path.relative_to(root)
    for number, target in links(text):
        if not target or SCHEME.match(target) or target.startswith("//"):
            continue
        file_part, _, anchor = target.partition("#")
        where = (path.parent / file_part).resolve() if file_part else path.resolve()
        if file_part and not where.exists():
            faults.append(f"{shown}:{number}: link to {target}: no file {file_part}")
            continue
        if not anchor:
            continue
        if where.is_dir() or where.suffix.lower() != ".md":
            faults.append(f"{shown}:{number}: link to {target}: an anchor into a page that is not Markdown")
            continue
        if where not in anchor_cache:
            anchor_cache[where] = anchors(where.read_text(encoding="utf-8"))
        if anchor not in anchor_cache[where]:
            faults.append(f"{shown}:{number}: link to {target}: no heading gives #{anchor}")
    _, blocks = split_blocks(text)
    for lang, first, body in blocks:
        if lang != "ini":
            continue
        for offset, what in ini_faults(body):
            faults.append(f"{shown}:{first + offset}: control-file sample: {what}")
    return faults


def main(argv):
    if len(argv) != 2:
        print("usage: check_docs.py SOURCE-ROOT", file=sys.stderr)
        return 2
    root = Path(argv[1]).resolve()
    faults, cache, checked = [], {}, 0
    for page in pages(root):
        if not page.exists():
            faults.append(f"{page.relative_to(root)}: missing")
            continue
        faults += check_page(page, root, cache)
        checked += 1
    tree = Tree(root)
    for name in NAMING_PAGES:
        page = root / name
        if page.exists():
            for number, what in naming_faults(page.read_text(encoding="utf-8"), tree):
                faults.append(f"{name}:{number}: {what}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_docs: {len(faults)} fault(s) in {checked} page(s)")
        return 1
    print(f"check_docs: {checked} page(s), every link resolves, every control-file sample parses, "
          f"and every name {', '.join(NAMING_PAGES)} gives is in the sources")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
