#!/usr/bin/env python3
"""No product function may run past 100 lines, from the first line of its signature to its
closing brace: past that it no longer fits a screen, and should be split into named steps. The
wording tables (detect/text/wording_*.cpp) are exempt: each is one switch with a case a message.

Usage: check_function_length.py [ROOT]   (ROOT: the repository, by default this script's)
Prints each fault as "file:line: NAME is N lines, more than 100"; exit status 1 on any, 2 when a
file's braces cannot be matched (the scan would then be wrong, so it says so instead).

The scan matches braces over the code with comments, string and character literals and
preprocessor lines blanked out; a brace at namespace or class scope opens a function body when
what comes before it has a parameter list and is no initializer.
"""

import re
import sys
from pathlib import Path

LIMIT = 100
PRODUCT_FOLDERS = ("detect", "console", "ui")
EXEMPT = re.compile(r"^detect/text/wording_[^/]*\.cpp$")


class ScanError(Exception):
    pass


def blank_non_code(text):
    """The text with comments, literals and preprocessor lines turned into spaces, newlines kept,
    so that every brace left is the code's own and every offset still has its line."""
    out = list(text)
    i, n = 0, len(text)
    line_start = True

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if c == "\n":
            line_start = True
            i += 1
            continue
        if line_start and c in " \t":
            i += 1
            continue
        if line_start and c == "#":
            j = i
            while j < n and not (text[j] == "\n" and text[j - 1] != "\\"):
                j += 1
            blank(i, j)
            i = j
            continue
        line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            if j < 0:
                raise ScanError("unterminated comment")
            blank(i, j + 2)
            i = j + 2
        elif c == '"' and i > 0 and text[i - 1] == "R" and not _word_char(text, i - 2):
            m = re.compile(r'"([^()\\\s]{0,16})\(').match(text, i)
            if not m:
                raise ScanError("unreadable raw string")
            end = text.find(")" + m.group(1) + '"', m.end())
            if end < 0:
                raise ScanError("unterminated raw string")
            blank(i, end + len(m.group(1)) + 2)
            i = end + len(m.group(1)) + 2
        elif c == '"' or (c == "'" and not _digit_separator(text, i)):
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "\n":
                    raise ScanError("unterminated literal")
                j += 1
            blank(i, j + 1)
            i = j + 1
        else:
            i += 1
    return "".join(out)


def _word_char(text, i):
    return i >= 0 and (text[i].isalnum() or text[i] == "_")


def _digit_separator(text, i):
    """A quote inside a number (2'500'000) separates digits; one after a word opens a literal."""
    j = i
    while j > 0 and _word_char(text, j - 1):
        j -= 1
    return j < i and text[j].isdigit()


def _strip_template_head(head):
    """The head without a leading template<...> (whose defaults may hold '=')."""
    m = re.match(r"\s*template\s*<", head)
    if not m:
        return head
    depth, k = 1, m.end()
    while k < len(head) and depth:
        depth += {"<": 1, ">": -1}.get(head[k], 0)
        k += 1
    return _strip_template_head(head[k:])


def _top_level(head):
    """The head with everything inside (), [] and {} removed."""
    out, depth = [], 0
    for ch in head:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
            if depth == 0:
                out.append("()" if ch == ")" else " ")
            continue
        if depth == 0:
            out.append(ch)
    return "".join(out)


def classify(head):
    """What a brace at namespace or class scope opens, from the code before it: "namespace",
    "class", "function" or "other" (an initializer, a member's braced value)."""
    if re.search(r"\bnamespace\b", head) or re.fullmatch(r"\s*extern\s*", head):
        return "namespace"
    head = _strip_template_head(head)
    head = re.sub(r"\boperator\s*(\(\)|\[\]|[^\w\s(]+)", "operator", head)
    top = _top_level(head)
    if re.match(r"\s*(typedef\s+)?(class|struct|union|enum)\b", top) and "()" not in top:
        return "class"
    if "()" not in top or "=" in top:
        return "other"
    # A constructor's member initialized with braces: "Foo() : a_{1}" has its own brace first.
    if re.search(r"\(\)\s*:(?!:)", top) and re.search(r"[\w>]\s*$", top):
        return "other"
    return "function"


def _name_of(head):
    operator = re.search(r"([~\w:]*operator\s*(\(\)|\[\]|[^\w\s(]+))\s*\(", head)
    if operator:
        return re.sub(r"\s+", "", operator.group(1))
    top = _top_level(_strip_template_head(head))
    before = top.split("()")[0]
    names = re.findall(r"[~\w:]+", before)
    return names[-1] if names else "?"


ACCESS_LABEL = re.compile(r"\s*\b(public|private|protected)\s*:(?!:)")


def functions(text):
    """Every function defined at namespace or class scope: (name, first line, length in lines)."""
    code = blank_non_code(text)
    found = []
    stack = []  # one kind a brace still open
    head_start = 0

    def scope():
        return stack[-1] if stack else "namespace"

    def line_of(offset):
        return code.count("\n", 0, offset) + 1

    for i, ch in enumerate(code):
        if scope() not in ("namespace", "class"):
            if ch == "{":
                stack.append("inner")
            elif ch == "}":
                kind = stack.pop()
                if kind == "function":
                    found.append(_finish(found_start, code, i, line_of))
                    head_start = i + 1
            continue
        if ch == ";":
            head_start = i + 1
        elif ch == "{":
            head = code[head_start:i]
            while True:
                m = ACCESS_LABEL.match(head)
                if not m:
                    break
                head_start += m.end()
                head = head[m.end():]
            kind = classify(head)
            stack.append(kind)
            if kind == "function":
                found_start = (head, head_start)
            elif kind != "other":
                head_start = i + 1
        elif ch == "}":
            if not stack:
                raise ScanError(f"a '}}' on line {line_of(i)} closes nothing")
            stack.pop()
            head_start = i + 1
    if stack:
        raise ScanError(f"{len(stack)} brace(s) left open at the end")
    return found


def _finish(start, code, close, line_of):
    head, head_start = start
    first = head_start + (len(head) - len(head.lstrip()))
    return (_name_of(head), line_of(first), line_of(close) - line_of(first) + 1)


def product_files(root):
    for folder in PRODUCT_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".h", ".cpp") and path.is_file():
                yield path
    yield from sorted(root.glob("*.cpp"))


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent
    faults = 0
    for path in product_files(root):
        rel = path.relative_to(root).as_posix()
        if EXEMPT.match(rel):
            continue
        try:
            found = functions(path.read_text(encoding="utf-8"))
        except ScanError as e:
            print(f"{rel}: cannot scan its functions: {e}")
            return 2
        for name, line, length in found:
            if length > LIMIT:
                print(f"{rel}:{line}: {name} is {length} lines, more than {LIMIT}")
                faults += 1
    if faults:
        print(f"check_function_length: {faults} function(s) longer than {LIMIT} lines")
        return 1
    print(f"check_function_length: no function is longer than {LIMIT} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
