#!/usr/bin/env python3
"""The include check against small fake trees: each case breaks one thing and names the fault it must report."""

import tempfile
import textwrap
import unittest
from pathlib import Path

from check_includes import check

ARCHITECTURE = textwrap.dedent(
    """\
    # Architecture

    | folder | holds | uses |
    |---|---|---|
    | `src/base/` | helpers | libc (no Qt) |
    | `src/url/` | URLs | base, libidn2 (no Qt) |
    | `src/gui/` | the framework | base, Qt 6 |
    | `src/app/` | main | gui, url (parsing, `url.hpp` only); base |
    | `tools/` | build helpers | brotli |

    Some prose with a table that is not a layer table:

    | need | choice |
    |---|---|
    | JSON | nlohmann |

    | part of `src/gui/` | holds | uses |
    |---|---|---|
    | `services/` | platform services | |
    | `detail/core/` | the core | `services/`, `*.hpp` |
    | `detail/facilities/` | the facilities | `detail/core/`, `*.hpp` |
    | `*.hpp` | public headers | |
    | `*.cpp` | public bodies | `*.hpp`, `detail/core/`, `detail/facilities/` |
    """
)

FILES = {
    "src/base/utf8.hpp": "#pragma once\n#include <string>\n",
    "src/url/url.hpp": '#pragma once\n#include "base/utf8.hpp"\n',
    "src/url/url.cpp": '#include "url/url.hpp"\n#include "generated_tables.hpp"\n#include <idn2.h>\n',
    "src/gui/window.hpp": "#pragma once\n",
    "src/gui/window.cpp": '#include "gui/window.hpp"\n#include "gui/detail/core/host.hpp"\n',
    "src/gui/services/tray.hpp": "#pragma once\n",
    "src/gui/detail/core/host.hpp": '#pragma once\n#include "gui/window.hpp"\n#include "../../services/tray.hpp"\n',
    "src/gui/detail/facilities/tray.cpp": '#include "gui/detail/core/host.hpp"\n#include "base/utf8.hpp"\n',
    "src/app/main.cpp": '#include "gui/window.hpp"\n#  include "url/url.hpp"\n',
}


def build_tree(root, architecture, files):
    (root / "ARCHITECTURE.md").write_text(architecture)
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)


def with_line(path, line):
    files = dict(FILES)
    files[path] = files.get(path, "") + line + "\n"
    return files


CASES = [
    # (name, architecture, files, expected fault)
    ("lower_layer_includes_higher", ARCHITECTURE, with_line("src/base/utf8.hpp", '#include "gui/window.hpp"'),
     "src/base/utf8.hpp:3: includes gui/window.hpp: base may not include gui (its row uses: no other layer)"),
    ("sibling_not_in_row", ARCHITECTURE, with_line("src/gui/window.cpp", '#include "url/url.hpp"'),
     "src/gui/window.cpp:3: includes url/url.hpp: gui may not include url (its row uses: base)"),
    ("relative_path_climbs_out", ARCHITECTURE, with_line("src/url/url.cpp", '#include "../app/main.cpp"'),
     "src/url/url.cpp:4: includes ../app/main.cpp: url may not include app"),
    ("angle_brackets_on_a_project_header", ARCHITECTURE, with_line("src/url/url.hpp", "#include <gui/window.hpp>"),
     "url may not include gui"),
    ("core_includes_a_facility", ARCHITECTURE,
     with_line("src/gui/detail/core/host.hpp", '#include "gui/detail/facilities/tray.cpp"'),
     "in src/gui/, `detail/core/` may not include `detail/facilities/`"),
    ("public_header_includes_the_core", ARCHITECTURE,
     with_line("src/gui/window.hpp", '#include "gui/detail/core/host.hpp"'),
     "in src/gui/, `*.hpp` may not include `detail/core/`"),
    ("services_include_the_core", ARCHITECTURE,
     with_line("src/gui/services/tray.hpp", '#include "gui/detail/core/host.hpp"'),
     "`services/` may not include `detail/core/`"),
    ("file_in_no_part", ARCHITECTURE, with_line("src/gui/detail/saver.cpp", ""),
     "src/gui/detail/saver.cpp: no row of the part table of src/gui/ holds it"),
    ("folder_without_a_row", ARCHITECTURE, with_line("src/extra/thing.cpp", '#include "gui/window.hpp"'),
     "src/extra/: no row of the layer table"),
    ("row_without_a_folder", ARCHITECTURE.replace("| `src/app/`", "| `src/net/` | proxy | libproxy |\n| `src/app/`"),
     FILES, "the layer table lists src/net/, which does not exist"),
    ("part_matching_no_file",
     ARCHITECTURE.replace("| `*.hpp` | public", "| `detail/saver.*` | s | |\n| `*.hpp` | public"), FILES,
     "the part `detail/saver.*` of src/gui/ matches no file"),
    ("row_uses_a_layer_above_it", ARCHITECTURE.replace("| base, libidn2 (no Qt) |", "| base, app |"), FILES,
     "the layer table lists url as using app, which is not below it"),
    ("part_uses_an_unknown_pattern", ARCHITECTURE.replace("| `services/`, `*.hpp` |", "| `service/`, `*.hpp` |"),
     FILES, "the part table of `src/gui/` lists `service/`, which is no part of it"),
    ("no_layer_table", "# Architecture\n\nNo table.\n", FILES, "ARCHITECTURE.md has no layer table"),
]


class CheckIncludesTest(unittest.TestCase):
    def run_check(self, architecture, files):
        with tempfile.TemporaryDirectory() as directory:
            root = Path(directory)
            build_tree(root, architecture, files)
            return check(root)

    def test_a_tree_true_to_its_tables_passes(self):
        faults, checked = self.run_check(ARCHITECTURE, FILES)
        self.assertEqual(faults, [])
        # Generated headers and libraries are left alone; every project include is counted.
        self.assertEqual(checked, 10)

    def test_each_fault_is_reported(self):
        for name, architecture, files, expected in CASES:
            with self.subTest(name):
                faults, _ = self.run_check(architecture, files)
                self.assertTrue(any(expected in fault for fault in faults), f"wanted {expected!r} in {faults}")


if __name__ == "__main__":
    unittest.main()
