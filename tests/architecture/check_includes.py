#!/usr/bin/env python3
"""Checks every project #include against the folder tables of ARCHITECTURE.md.

The tables are the rule, so the page cannot drift from the code unnoticed:

* A folder table (first column ending in "folder": the layers of src/, then the folders of tests/ and bench/) lists
  folders bottom up. Every C++ file under src/, tools/, tests/ and bench/ belongs to the row with the longest folder
  that holds it. A folder includes only itself and the folders its "uses" column names; each of those must sit
  above it, so the folders cannot form a cycle. Names in "uses" that are no row (libraries, Qt) are ignored.
* A note in parentheses after a used folder that names files in backquotes ("shell (`identity.hpp`, constants
  only)") limits the use to those files, given relative to that folder.
* A row whose "uses" says "no Qt" includes no Qt header.
* A part table (first column naming a layer's folder, e.g. "part of `src/framework/`") splits that layer. Its rows
  give patterns relative to the folder (`detail/core/` for a folder, `*.hpp` for files at the top); a file belongs
  to the part with the longest matching pattern. Inside the layer, a part includes only itself and the parts whose
  patterns its "uses" column names in backquotes. Other folders include only the parts whose column "open to other
  folders" says yes, or the files their note names; the tests and benchmarks of the layer (`tests/<layer>/`,
  `bench/<layer>/`) reach every part of it.

An include counts when it resolves to a project file the way the compiler finds it: beside the including file, then
in the include folders the CMake files give; generated headers and libraries resolve elsewhere and are left alone.
"""

import os
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".ipp"}
CHECKED_FOLDERS = ("src", "tools", "tests", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_HEADER = re.compile(r"^(Q[A-Za-z]\w*(/.*)?|q\w+\.h)$")
BACKQUOTED = re.compile(r"`([^`]+)`")
INCLUDE_DIRECTORIES = re.compile(r"target_include_directories\s*\(([^)]*)\)")
SOURCE_DIR_VARIABLE = re.compile(r"\$\{(PROJECT_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR)\}([^\s\")]*)")


@dataclass
class Part:
    patterns: list
    open: bool = False
    uses: set = field(default_factory=set)


@dataclass
class Row:
    name: str  # base, tools, tests/support: how the "uses" cells name it
    path: str  # src/base, tools, tests/support
    index: int
    no_qt: bool
    uses: dict = field(default_factory=dict)  # name of a used row -> the file patterns its note limits it to
    parts: list = None


class TableError(Exception):
    pass


def split_row(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def tables(text):
    """Yields (header cells, body rows) of each Markdown table."""
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        if lines[i].lstrip().startswith("|") and i + 1 < len(lines) and re.match(r"^\s*\|[\s:|-]+\|\s*$", lines[i + 1]):
            header = [cell.lower() for cell in split_row(lines[i])]
            rows = []
            i += 2
            while i < len(lines) and lines[i].lstrip().startswith("|"):
                rows.append(split_row(lines[i]))
                i += 1
            yield header, rows
        else:
            i += 1


def strip_parentheses(text):
    while True:
        shorter = re.sub(r"\([^()]*\)", "", text)
        if shorter == text:
            return text
        text = shorter


def cell(row, column):
    return row[column] if column < len(row) else ""


def split_uses(text):
    """Splits a "uses" cell at commas and semicolons outside parentheses."""
    tokens, depth, current = [], 0, ""
    for c in text:
        depth += (c == "(") - (c == ")")
        if c in ",;" and depth == 0:
            tokens.append(current)
            current = ""
        else:
            current += c
    return tokens + [current]


def folder_path(cell):
    quoted = BACKQUOTED.findall(cell)
    return (quoted[0] if quoted else cell).strip().strip("/")


def folder_name(cell):
    """`src/base/` -> base, `tools/` -> tools, `tests/support/` -> tests/support."""
    path = folder_path(cell)
    return path[len("src/"):] if path.startswith("src/") else path


def parse_folder_rows(header, rows, folders):
    uses_column = header.index("uses")
    start = len(folders)
    for index, row in enumerate(rows, start):
        name = folder_name(row[0])
        if name in folders:
            raise TableError(f"two rows of the folder tables name {folder_path(row[0])}/")
        folders[name] = Row(name, folder_path(row[0]), index, "no qt" in cell(row, uses_column).lower())
    for row in rows:
        folder = folders[folder_name(row[0])]
        for token in split_uses(cell(row, uses_column)):
            used = folder_name(strip_parentheses(token))
            if used not in folders:
                continue
            if folders[used].index >= folder.index:
                raise TableError(f"the folder tables list {folder.name} as using {used}, which is not above it in the table")
            if folder.path.startswith("src/") and folder.no_qt and not folders[used].no_qt:
                raise TableError(f"the layer table marks {folder.name} \"no Qt\" but lets it use {used}, which is not")
            notes = re.findall(r"\(([^()]*)\)", token)
            folder.uses[used] = [p for note in notes for p in BACKQUOTED.findall(note)]


def parse_part_table(header, rows, folders):
    owner = folder_name(header[0])
    if owner not in folders or not folders[owner].path.startswith("src/"):
        raise TableError(f"a part table splits `src/{owner}/`, which is no row of the layer table")
    uses_column = header.index("uses")
    open_column = next((i for i, cell in enumerate(header) if cell.startswith("open to other")), None)
    parts = [Part(BACKQUOTED.findall(row[0])) for row in rows]
    by_pattern = {pattern: part for part in parts for pattern in part.patterns}
    for part, row in zip(parts, rows):
        if not part.patterns:
            raise TableError(f"a row of the part table of `src/{owner}/` names no pattern: {row[0]}")
        part.open = open_column is not None and cell(row, open_column).lower().startswith("yes")
        for used in BACKQUOTED.findall(strip_parentheses(cell(row, uses_column))):
            if used not in by_pattern:
                raise TableError(f"the part table of `src/{owner}/` lists `{used}`, which is no part of it")
            part.uses.add(id(by_pattern[used]))
    folders[owner].parts = parts


def read_tables(architecture):
    folders = {}
    has_layer_table = False
    for header, rows in tables(architecture.read_text(encoding="utf-8")):
        if "uses" not in header:
            continue
        if header[0] == "folder":
            if has_layer_table:
                raise TableError("ARCHITECTURE.md has two layer tables")
            has_layer_table = True
            parse_folder_rows(header, rows, folders)
        elif header[0].endswith("folder"):
            if not has_layer_table:
                raise TableError(f'the table of "{header[0]}" comes before the layer table')
            parse_folder_rows(header, rows, folders)
        elif BACKQUOTED.search(header[0]):
            if not has_layer_table:
                raise TableError("a part table comes before the layer table")
            parse_part_table(header, rows, folders)
    if not has_layer_table:
        raise TableError('ARCHITECTURE.md has no layer table (a table whose first column is "folder")')
    return folders


def glob_regex(pattern):
    return re.compile("".join("[^/]*" if c == "*" else "[^/]" if c == "?" else re.escape(c) for c in pattern) + "$")


def matches(relative, pattern):
    return relative.startswith(pattern) if pattern.endswith("/") else bool(glob_regex(pattern).match(relative))


def longest_match(relative, parts):
    """(part, pattern) of the longest pattern that matches a path relative to the layer's folder."""
    best, best_pattern = None, ""
    for part in parts:
        for pattern in part.patterns:
            if matches(relative, pattern) and len(pattern) > len(best_pattern):
                best, best_pattern = part, pattern
    return best, best_pattern


def part_of(relative, parts):
    return longest_match(relative, parts)[0]


def include_roots(root):
    """src/, then every project folder a CMake file adds to the include path."""
    roots = [root / "src"]
    for cmake in sorted(root.glob("CMakeLists.txt")) + sorted(
        p for folder in CHECKED_FOLDERS for p in (root / folder).rglob("CMakeLists.txt")
    ):
        for arguments in INCLUDE_DIRECTORIES.findall(cmake.read_text(encoding="utf-8", errors="replace")):
            for variable, rest in SOURCE_DIR_VARIABLE.findall(arguments):
                base = root if variable == "PROJECT_SOURCE_DIR" else cmake.parent
                folder = Path(os.path.normpath(str(base) + rest))
                if folder.is_dir() and folder.is_relative_to(root) and folder not in roots:
                    roots.append(folder)
    return roots


def resolve(root, roots, including, quote, target):
    candidates = [folder / target for folder in roots]
    if quote == '"':
        candidates.insert(0, including.parent / target)
    for candidate in candidates:
        path = Path(os.path.normpath(candidate))
        if path.is_file() and path.is_relative_to(root):
            return path
    return None


def pattern_text(part):
    return ", ".join(f"`{p}`" for p in part.patterns)


class Tree:
    def __init__(self, root, folders):
        self.root = root
        self.folders = folders
        by_length = sorted(folders.values(), key=lambda row: len(row.path), reverse=True)
        self.by_length = [row for row in by_length if (root / row.path).is_dir()]

    def locate(self, path):
        """(row, path inside the row's folder, part) of a project file, or (None, ...)."""
        relative = path.relative_to(self.root).as_posix()
        for row in self.by_length:
            if relative.startswith(row.path + "/"):
                inside = relative[len(row.path) + 1 :]
                return row, inside, (part_of(inside, row.parts) if row.parts else None)
        return None, relative, None

    def tested_layer(self, path):
        """The layer whose tests or benchmarks a file belongs to: tests/net/... -> net."""
        parts = path.relative_to(self.root).parts
        if len(parts) > 2 and parts[0] in ("tests", "bench"):
            row = self.folders.get(parts[1])
            if row is not None and row.path == f"src/{parts[1]}":
                return row.name
        return None


def check(root):
    """Returns (faults, number of project includes checked)."""
    root = Path(root)
    try:
        folders = read_tables(root / "ARCHITECTURE.md")
    except TableError as error:
        return [f"ARCHITECTURE.md: {error}"], 0
    tree = Tree(root, folders)

    faults = []
    src = root / "src"
    for folder in sorted(p.name for p in src.iterdir() if p.is_dir()):
        if folder not in folders:
            faults.append(f"src/{folder}/: no row of the layer table in ARCHITECTURE.md holds it")
    for row in folders.values():
        if not (root / row.path).is_dir():
            faults.append(f"ARCHITECTURE.md: the folder tables list {row.path}/, which does not exist")

    files = sorted(
        p
        for folder in CHECKED_FOLDERS
        if (root / folder).is_dir()
        for p in (root / folder).rglob("*")
        if p.suffix in SOURCE_SUFFIXES and p.is_file()
    )
    located = {path: tree.locate(path) for path in files}

    used_parts = set()
    for path, (row, _, part) in located.items():
        if row is None:
            top = path.relative_to(root).parts[0]
            # A folder of src/ without a row is reported above; each of its files would only repeat that.
            if top != "src":
                faults.append(f"{path.relative_to(root)}: no row of the folder tables in ARCHITECTURE.md holds it")
        elif row.parts:
            if part is None:
                faults.append(f"{path.relative_to(root)}: no row of the part table of {row.path}/ holds it")
            else:
                used_parts.add(id(part))
    for row in folders.values():
        for part in row.parts or []:
            if id(part) not in used_parts:
                faults.append(f"ARCHITECTURE.md: the part {pattern_text(part)} of {row.path}/ matches no file")
    for row in folders.values():
        for used, patterns in row.uses.items():
            inside = [located[p][1] for p in files if located[p][0] is folders[used]]
            for pattern in patterns:
                if not any(matches(relative, pattern) for relative in inside):
                    faults.append(
                        f"ARCHITECTURE.md: the row of {row.path}/ names `{pattern}` of {used}, which matches no file"
                    )

    roots = include_roots(root)
    checked = 0
    for path in files:
        row, _, part = located[path]
        if row is None:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            where = f"{path.relative_to(root)}:{number}: includes {match.group(2)}"
            target = resolve(root, roots, path, match.group(1), match.group(2))
            if target is None:
                if row.no_qt and QT_HEADER.match(match.group(2)):
                    faults.append(f"{where}: {row.path}/ is marked \"no Qt\"")
                continue
            checked += 1
            target_row, target_inside, target_part = located.get(target) or tree.locate(target)
            if target_row is None:
                continue
            if target_row is row:
                if part is not None and target_part is not None and part is not target_part:
                    if id(target_part) not in part.uses:
                        own = longest_match(located[path][1], row.parts)[1]
                        other = longest_match(target_inside, row.parts)[1]
                        faults.append(f"{where}: in {row.path}/, `{own}` may not include `{other}`")
                continue
            if target_row.name not in row.uses:
                allowed = ", ".join(sorted(row.uses)) or "no other folder"
                faults.append(f"{where}: {row.name} may not include {target_row.name} (its row uses: {allowed})")
                continue
            patterns = row.uses[target_row.name]
            if patterns:
                if not any(matches(target_inside, p) for p in patterns):
                    named = ", ".join(f"`{p}`" for p in patterns)
                    faults.append(f"{where}: of {target_row.name}, {row.name} may include only {named}")
            elif target_part is not None and not target_part.open and tree.tested_layer(path) != target_row.name:
                pattern = longest_match(target_inside, target_row.parts)[1]
                faults.append(f"{where}: the part `{pattern}` of {target_row.path}/ is not open to other folders")
    return faults, checked


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[2]
    faults, checked = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) or row(s) disagree with the folder tables of ARCHITECTURE.md")
        return 1
    print(f"{checked} project includes agree with the folder tables of ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
