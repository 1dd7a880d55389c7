#!/usr/bin/env python3
"""tests/check_function_length.py must find every function's true extent on this code base's
forms (braces in literals, comments and preprocessor lines; digit separators; members braced in
a constructor's initializers; lambdas inside a body) and fail on a long one outside the wording
tables only."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import check_function_length as check  # noqa: E402


def body(lines):
    """A function body of `lines` lines in all, its signature and closing brace included."""
    return "int f() {\n" + "  ++x;\n" * (lines - 2) + "}\n"


# (case, source, [(name, first line, length)])
CASES = [
    ("a free function", "int f(int a) {\n  return a;\n}\n", [("f", 1, 3)]),
    ("its signature wrapped", "Result<int> g(int a,\n              int b) {\n  return a;\n}\n",
     [("g", 1, 4)]),
    ("in namespaces, named and anonymous",
     "namespace zelvo {\nnamespace {\nvoid f() {}\n}  // namespace\nvoid A::g() const {\n}\n}\n",
     [("f", 3, 1), ("A::g", 5, 2)]),
    ("members in a class, after access labels",
     "class A {\n public:\n  int get() const {\n    return 1;\n  }\n\n"
     " private:\n  int x_{3};\n  void set(int v) { x_ = v; }\n};\n",
     [("get", 3, 3), ("set", 9, 1)]),
    ("braces in literals and comments",
     "void f() {\n  const char* s = \"}}{\";\n  char c = '}';\n  // }\n  /* { } }\n  */\n"
     "  const char* r = R\"x(}\")x\";\n}\n",
     [("f", 1, 8)]),
    ("a quote that separates digits",
     "constexpr int kMs{2'500};\nvoid f() {\n  char c = '{';\n}\n", [("f", 2, 3)]),
    ("braces in preprocessor lines",
     "#define OPEN {\n#define CLOSE \\\n  }\nvoid f() {\n}\n", [("f", 4, 2)]),
    ("a constructor whose initializers hold braces",
     "A::A(int a)\n    : a_{a},\n      b_(a) {\n  run();\n}\n", [("A::A", 1, 5)]),
    ("initializers and types are no functions",
     "const int kTable[] = {1, 2};\nstruct S : B {\n  int a;\n};\nenum class E : int { One };\n"
     "const std::vector<std::string> kNames{\"a\", \"b\"};\nextern \"C\" {\nvoid f() {}\n}\n",
     [("f", 8, 1)]),
    ("a lambda counts in its function",
     "void f() {\n  auto g = [&](int a) -> int {\n    return a;\n  };\n  g(1);\n}\n", [("f", 1, 6)]),
    ("a default argument in braces",
     "void f(Options o = {});\nvoid g() {\n}\n", [("g", 2, 2)]),
    ("a template with a defaulted parameter",
     "template <typename T, typename = void>\nT f() {\n  return {};\n}\n", [("f", 1, 4)]),
    ("a trailing return type", "auto f() -> std::vector<int> {\n  return {};\n}\n", [("f", 1, 3)]),
    ("operators", "A& A::operator=(A&& o) noexcept {\n  return *this;\n}\n"
     "bool operator()(int) const { return true; }\n",
     [("A::operator=", 1, 3), ("operator()", 4, 1)]),
]


class FunctionsFound(unittest.TestCase):
    def test_cases(self):
        for name, source, want in CASES:
            with self.subTest(name):
                self.assertEqual(check.functions(source), want)

    def test_braces_that_do_not_match_are_said(self):
        for source in ("void f() {\n", "}\n", "void f() {\n/* }\n}\n"):
            with self.subTest(source):
                with self.assertRaises(check.ScanError):
                    check.functions(source)


class Tree(unittest.TestCase):
    """The whole script over a small repository: which lengths and which files fail."""

    def run_over(self, files):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = Path(root, rel)
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
            done = subprocess.run([sys.executable, str(HERE / "check_function_length.py"), root],
                                  capture_output=True, text=True, check=False)
            return done.returncode, done.stdout

    def test_lengths_and_places(self):
        cases = [
            ("100 lines pass", {"detect/router/a.cpp": body(100)}, 0, None),
            ("101 lines fail", {"detect/router/a.cpp": body(101)}, 1,
             "detect/router/a.cpp:1: f is 101 lines, more than 100"),
            ("in a header", {"detect/base/a.h": body(101)}, 1,
             "detect/base/a.h:1: f is 101 lines, more than 100"),
            ("in the console", {"console/a.cpp": body(101)}, 1,
             "console/a.cpp:1: f is 101 lines, more than 100"),
            ("in the window", {"ui/a.cpp": body(101)}, 1,
             "ui/a.cpp:1: f is 101 lines, more than 100"),
            ("at the top", {"gui_main.cpp": body(101)}, 1,
             "gui_main.cpp:1: f is 101 lines, more than 100"),
            ("a wording table", {"detect/text/wording_en.cpp": body(300),
                                 "detect/text/wording_fr.cpp": body(300)}, 0, None),
            ("the wording's own code", {"detect/text/wording.cpp": body(101)}, 1,
             "detect/text/wording.cpp:1: f is 101 lines, more than 100"),
            ("tests are not product", {"tests/a_test.cpp": body(300)}, 0, None),
            ("braces that do not match", {"detect/net/a.cpp": "void f() {\n"}, 2,
             "detect/net/a.cpp: cannot scan its functions: 1 brace(s) left open at the end"),
        ]
        for name, files, status, line in cases:
            with self.subTest(name):
                got, out = self.run_over(files)
                self.assertEqual(got, status, out)
                if line:
                    self.assertIn(line, out.splitlines())


if __name__ == "__main__":
    unittest.main()
