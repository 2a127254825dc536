#!/usr/bin/env python3
"""check_catalog.py CATALOG.po FOLDER...: the catalog holds every text the code asks for, each
with its Chinese.

Fails (exit 1, naming each text) when
  - an entry's translation is empty or marked fuzzy: a text with no Chinese;
  - the code asks for a msgid the catalog lacks, or asks with another plural form;
  - the catalog holds a msgid the code no longer asks for;
  - a call passes its msgid as anything but a string literal (xgettext could not see it).
The texts asked for are found by xgettext in the *.cc and *.h files under the folders (tests,
*_test.cc, left out): the first argument of Tr and TrFormat after the language, the two of
TrPlural and TrPluralFormat after the count.
"""

import os
import re
import subprocess
import sys
import tempfile

import po_catalog

KEYWORDS = ["Tr:2", "TrFormat:2", "TrPlural:3,4", "TrPluralFormat:3,4"]
# A call whose msgid (after the language, or the language and the count) is no literal.
_NOT_LITERAL = re.compile(
    r'\b(?:Tr|TrFormat)\(\s*[^,()]+,\s*(?!")([^\s,)][^,)]*)'
    r'|\bTrPlural(?:Format)?\(\s*[^,()]+,\s*[^,()]+,\s*(?!")([^\s,)][^,)]*)')
# The catalog's own functions pass their msgid on.
_CATALOG_ITSELF = ("catalog.h", "catalog.cc")


def sources(folders):
    found = []
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".cc", ".h")) and not name.endswith("_test.cc"):
                    found.append(os.path.join(root, name))
    return found


def asked_for(folders):
    files = sources(folders)
    with tempfile.TemporaryDirectory() as tmp:
        pot = os.path.join(tmp, "asked.pot")
        command = ["xgettext", "--language=C++", "--from-code=UTF-8", "--omit-header",
                   "--keyword"] + [f"--keyword={k}" for k in KEYWORDS] + ["-o", pot] + files
        subprocess.run(command, check=True)
        if not os.path.exists(pot):  # no text at all
            return []
        return po_catalog.parse(pot, template=True)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: check_catalog.py CATALOG.po FOLDER...\n")
        return 2
    problems = []
    try:
        catalog = {e.msgid: e for e in po_catalog.parse(argv[1])}
    except po_catalog.CatalogError as e:
        print(e)
        return 1
    for e in catalog.values():
        if not e.translation():
            problems.append(f"lacks its Chinese text: {e.msgid!r}")
        elif "fuzzy" in e.flags:
            problems.append(f"has a fuzzy Chinese text, not yet reviewed: {e.msgid!r}")
    for path in sources(argv[2:]):
        if os.path.basename(path) in _CATALOG_ITSELF:
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in _NOT_LITERAL.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            problems.append(f"is asked for with a msgid that is no string literal at "
                            f"{path}:{line}: {(m.group(1) or m.group(2)).strip()}")
    asked = {e.msgid: e for e in asked_for(argv[2:])}
    for msgid, e in sorted(asked.items()):
        if msgid not in catalog:
            problems.append(f"is asked for but not in the catalog: {msgid!r}")
        elif catalog[msgid].msgid_plural != e.msgid_plural:
            problems.append(f"is asked for with another plural form than the catalog's: {msgid!r}"
                            f" ({e.msgid_plural!r}, the catalog {catalog[msgid].msgid_plural!r})")
    for msgid in sorted(set(catalog) - set(asked)):
        problems.append(f"is in the catalog but no code asks for it: {msgid!r}")
    for p in problems:
        print(f"{argv[1]}: text {p}")
    if problems:
        return 1
    print(f"{argv[1]}: {len(catalog)} texts, each with its Chinese, each asked for")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
