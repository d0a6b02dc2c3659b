#!/usr/bin/env python3
"""Checks every project #include under src/ against the layer tables of ARCHITECTURE.md.

The tables are the rule, so the page cannot drift from the code unnoticed:

* The layer table (first column "folder") lists the layers bottom up. A folder of src/ includes only itself and the
  layers its "uses" column names; each of those must sit above it in the table, so the layers cannot form a cycle.
  Names in "uses" that are no row of the table (libraries, Qt) are ignored.
* A part table (first column naming a layer's folder, e.g. "part of `src/framework/`") splits that layer. Its rows
  give patterns relative to the folder (`detail/core/` for a folder, `*.hpp` for files at the top); a file belongs
  to the part with the longest matching pattern. Inside the layer, a part includes only itself and the parts whose
  patterns its "uses" column names in backquotes.

An include counts when it resolves to a file under src/ the way the compiler finds it (beside the including file,
then from src/); generated headers and libraries resolve elsewhere and are left alone.
"""

import os
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".ipp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
BACKQUOTED = re.compile(r"`([^`]+)`")


@dataclass
class Layer:
    name: str
    row: int
    in_src: bool
    uses: set = field(default_factory=set)


@dataclass
class Part:
    patterns: list
    uses: set = field(default_factory=set)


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


def folder_path(cell):
    quoted = BACKQUOTED.findall(cell)
    return (quoted[0] if quoted else cell).strip().strip("/")


def folder_name(cell):
    """`src/base/` -> base, `frontend/` -> frontend."""
    path = folder_path(cell)
    return path[len("src/"):] if path.startswith("src/") else path


def parse_layer_table(header, rows):
    uses_column = header.index("uses")
    layers = {}
    for index, row in enumerate(rows):
        name = folder_name(row[0])
        layers[name] = Layer(name, index, folder_path(row[0]).startswith("src/"))
    for row in rows:
        layer = layers[folder_name(row[0])]
        for token in re.split(r"[,;]", strip_parentheses(row[uses_column])):
            used = folder_name(token)
            if used in layers:
                if layers[used].row >= layer.row:
                    raise TableError(f"the layer table lists {layer.name} as using {used}, which is not below it")
                layer.uses.add(used)
    return layers


def parse_part_table(header, rows, layers):
    owner = folder_name(header[0])
    if owner not in layers:
        raise TableError(f"a part table splits `src/{owner}/`, which is no row of the layer table")
    uses_column = header.index("uses")
    parts = [Part(BACKQUOTED.findall(row[0])) for row in rows]
    by_pattern = {pattern: part for part in parts for pattern in part.patterns}
    for part, row in zip(parts, rows):
        if not part.patterns:
            raise TableError(f"a row of the part table of `src/{owner}/` names no pattern: {row[0]}")
        for used in BACKQUOTED.findall(strip_parentheses(row[uses_column])):
            if used not in by_pattern:
                raise TableError(f"the part table of `src/{owner}/` lists `{used}`, which is no part of it")
            part.uses.add(id(by_pattern[used]))
    return owner, parts


def read_tables(architecture):
    layers = None
    part_tables = {}
    for header, rows in tables(architecture.read_text(encoding="utf-8")):
        if "uses" not in header:
            continue
        if header[0] == "folder":
            if layers is not None:
                raise TableError("ARCHITECTURE.md has two layer tables")
            layers = parse_layer_table(header, rows)
        elif BACKQUOTED.search(header[0]):
            if layers is None:
                raise TableError("a part table comes before the layer table")
            owner, parts = parse_part_table(header, rows, layers)
            part_tables[owner] = parts
    if layers is None:
        raise TableError('ARCHITECTURE.md has no layer table (a table whose first column is "folder")')
    return layers, part_tables


def glob_regex(pattern):
    return re.compile("".join("[^/]*" if c == "*" else "[^/]" if c == "?" else re.escape(c) for c in pattern) + "$")


def part_of(relative, parts):
    """The part whose longest pattern matches a path relative to the layer's folder."""
    best, best_length = None, -1
    for part in parts:
        for pattern in part.patterns:
            hit = relative.startswith(pattern) if pattern.endswith("/") else glob_regex(pattern).match(relative)
            if hit and len(pattern) > best_length:
                best, best_length = part, len(pattern)
    return best


def resolve(src, including, quote, target):
    candidates = [src / target]
    if quote == '"':
        candidates.insert(0, including.parent / target)
    for candidate in candidates:
        path = Path(os.path.normpath(candidate))
        if path.is_file() and path.is_relative_to(src):
            return path
    return None


def pattern_text(part):
    return ", ".join(f"`{p}`" for p in part.patterns)


def check(root):
    """Returns (faults, number of project includes checked)."""
    root = Path(root)
    src = root / "src"
    try:
        layers, part_tables = read_tables(root / "ARCHITECTURE.md")
    except TableError as error:
        return [f"ARCHITECTURE.md: {error}"], 0

    faults = []
    for folder in sorted(p.name for p in src.iterdir() if p.is_dir()):
        if folder not in layers:
            faults.append(f"src/{folder}/: no row of the layer table in ARCHITECTURE.md holds it")
    for name, layer in layers.items():
        if layer.in_src and not (src / name).is_dir():
            faults.append(f"ARCHITECTURE.md: the layer table lists src/{name}/, which does not exist")

    files = sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())

    def locate(path):
        relative = path.relative_to(src).as_posix()
        layer, _, inside = relative.partition("/")
        parts = part_tables.get(layer)
        return layer, (part_of(inside, parts) if parts else None)

    used_parts = set()
    for path in files:
        layer, part = locate(path)
        if layer in part_tables:
            if part is None:
                faults.append(f"{path.relative_to(root)}: no row of the part table of src/{layer}/ holds it")
            else:
                used_parts.add(id(part))
    for layer, parts in part_tables.items():
        for part in parts:
            if id(part) not in used_parts:
                faults.append(f"ARCHITECTURE.md: the part {pattern_text(part)} of src/{layer}/ matches no file")

    checked = 0
    for path in files:
        layer, part = locate(path)
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = resolve(src, path, match.group(1), match.group(2))
            if target is None:
                continue
            checked += 1
            where = f"{path.relative_to(root)}:{number}: includes {match.group(2)}"
            target_layer, target_part = locate(target)
            if target_layer != layer:
                # A folder without a row is reported above; each of its includes would only repeat that.
                if layer in layers and target_layer not in layers[layer].uses:
                    allowed = ", ".join(sorted(layers[layer].uses)) or "no other layer"
                    faults.append(f"{where}: {layer} may not include {target_layer} (its row uses: {allowed})")
            elif part is not None and target_part is not None and part is not target_part:
                if id(target_part) not in part.uses:
                    faults.append(
                        f"{where}: in src/{layer}/, {pattern_text(part)} may not include {pattern_text(target_part)}"
                    )
    return faults, checked


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[2]
    faults, checked = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) or row(s) disagree with the layer tables of ARCHITECTURE.md")
        return 1
    print(f"{checked} project includes under src/ agree with the layer tables of ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
