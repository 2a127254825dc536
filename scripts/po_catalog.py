"""Reads a gettext PO catalog: the part of the format zunmerge's catalog uses.

Entries are msgid/msgstr pairs, or msgid/msgid_plural/msgstr[0] for a text with a count (Chinese
has one plural form). Comments, the "#," flags line and obsolete "#~" entries are understood;
msgctxt is refused, as is anything else the catalog does not use.
"""

import re

_ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}
_FIELD = re.compile(r'^(msgid|msgid_plural|msgstr|msgstr\[(\d+)\])\s+"(.*)"\s*$')
_CONTINUATION = re.compile(r'^"(.*)"\s*$')
_PLACEHOLDER = re.compile(r"(?<!\{)\{([A-Za-z_][A-Za-z0-9_]*)\}")


class CatalogError(Exception):
    pass


class Entry:
    def __init__(self, line):
        self.line = line  # where the entry starts in the file, for messages
        self.flags = set()
        self.msgid = None
        self.msgid_plural = None
        self.msgstr = {}  # 0 -> text for a plain entry, n -> msgstr[n] for a plural one

    def translation(self):
        return self.msgstr.get(0, "")


def _unquote(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text) or text[i + 1] not in _ESCAPES:
                raise CatalogError(f"{where}: unknown escape in {text!r}")
            out.append(_ESCAPES[text[i + 1]])
            i += 2
            continue
        if c == '"':
            raise CatalogError(f"{where}: unescaped quote in {text!r}")
        out.append(c)
        i += 1
    return "".join(out)


def parse(path, template=False):
    """The entries of the catalog at `path`, the header entry (msgid "") left out. A template
    (xgettext's output, English plural forms and no translations) is read without the checks of
    a catalog."""
    entries = []
    entry = None
    field = None  # (name, index) the next continuation line extends
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")

    def finish():
        if entry is None:
            return
        if entry.msgid is None:
            raise CatalogError(f"{path}:{entry.line}: an entry without msgid")
        if entry.msgid != "":
            entries.append(entry)

    for number, raw in enumerate(lines, 1):
        where = f"{path}:{number}"
        line = raw.strip()
        if not line or line.startswith("#~"):
            if not line:
                field = None
            continue
        if line.startswith("#,"):
            if entry is not None and entry.msgid is not None:
                finish()
                entry = None
            if entry is None:
                entry = Entry(number)
            entry.flags.update(flag.strip() for flag in line[2:].split(","))
            continue
        if line.startswith("#"):
            continue
        m = _FIELD.match(line)
        if m:
            name, index, text = m.group(1), m.group(2), _unquote(m.group(3), where)
            if name == "msgid":
                if entry is not None and entry.msgid is not None:
                    finish()
                    entry = None
                if entry is None:
                    entry = Entry(number)
                entry.msgid = text
                field = ("msgid", None)
            elif entry is None or entry.msgid is None:
                raise CatalogError(f"{where}: {name} before its msgid")
            elif name == "msgid_plural":
                entry.msgid_plural = text
                field = ("msgid_plural", None)
            else:
                n = 0 if index is None else int(index)
                entry.msgstr[n] = text
                field = ("msgstr", n)
            continue
        m = _CONTINUATION.match(line)
        if m and field is not None and entry is not None:
            text = _unquote(m.group(1), where)
            if field[0] == "msgid":
                entry.msgid += text
            elif field[0] == "msgid_plural":
                entry.msgid_plural += text
            else:
                entry.msgstr[field[1]] += text
            continue
        raise CatalogError(f"{where}: not understood: {raw!r}")
    finish()

    if template:
        return entries
    seen = {}
    for e in entries:
        if e.msgid in seen:
            raise CatalogError(f"{path}:{e.line}: msgid also at line {seen[e.msgid]}: {e.msgid!r}")
        seen[e.msgid] = e.line
        if e.msgid_plural is not None and set(e.msgstr) != {0}:
            raise CatalogError(f"{path}:{e.line}: a plural entry has msgstr[0] only (nplurals=1)")
        # The program formats every text with the same named arguments in both languages: a
        # translation may reorder them, never drop, add or rename one.
        names = placeholders(e.msgid)
        if e.msgid_plural is not None and placeholders(e.msgid_plural) != names:
            raise CatalogError(f"{path}:{e.line}: msgid_plural names other arguments than msgid")
        if e.translation() and placeholders(e.translation()) != names:
            raise CatalogError(
                f"{path}:{e.line}: the translation names {sorted(placeholders(e.translation()))}, "
                f"the source text {sorted(names)}")
    return entries


def placeholders(text):
    return set(_PLACEHOLDER.findall(text))
