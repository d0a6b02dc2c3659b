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
    | `tools/` | build helpers | gui (`window.hpp`), brotli |
    | `src/app/` | main | gui, url (parsing, `url.hpp` only); base, tools |

    Some prose with a table that is not a layer table:

    | need | choice |
    |---|---|
    | JSON | nlohmann |

    | test folder | holds | uses |
    |---|---|---|
    | `tests/support/` | shared support | base, Qt 6 |
    | `tests/url/` | the URL tests | url, `tests/support/` (`temp.hpp`) (no Qt) |
    | `tests/gui/` | the framework's tests | gui, Qt 6 |
    | `bench/` | benchmarks | url, gui, Qt 6 |

    | part of `src/gui/` | holds | uses | open to other folders |
    |---|---|---|---|
    | `services/` | platform services | | no |
    | `detail/core/` | the core | `services/`, `*.hpp` | no |
    | `detail/facilities/` | the facilities | `detail/core/`, `*.hpp` | no |
    | `*.hpp` | public headers | | yes |
    | `*.cpp` | public bodies | `*.hpp`, `detail/core/`, `detail/facilities/` | no |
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
    "src/app/main.cpp": '#include "gui/window.hpp"\n#  include "url/url.hpp"\n#include "assets.hpp"\n',
    # Headers outside src/ are found through the include folders the CMake files give.
    "tools/CMakeLists.txt": "target_include_directories(assets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)\n",
    "tools/include/assets.hpp": '#pragma once\n#include "gui/window.hpp"\n',
    "tests/CMakeLists.txt": "target_include_directories(support PUBLIC\n    ${PROJECT_SOURCE_DIR}/tests)\n",
    "tests/support/temp.hpp": "#pragma once\n#include <QString>\n",
    "tests/url/url_test.cpp": '#include "url/url.hpp"\n#include "support/temp.hpp"\n',
    # A layer's own tests and benchmarks reach its closed parts.
    "tests/gui/host_test.cpp": '#include "gui/detail/core/host.hpp"\n#include <QWidget>\n',
    "bench/gui/host_bench.cpp": '#include "gui/detail/core/host.hpp"\n',
    "bench/url/url_bench.cpp": '#include "url/url.hpp"\n#include "gui/window.hpp"\n',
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
     "src/base/utf8.hpp:3: includes gui/window.hpp: base may not include gui (its row uses: no other folder)"),
    ("sibling_not_in_row", ARCHITECTURE, with_line("src/gui/window.cpp", '#include "url/url.hpp"'),
     "src/gui/window.cpp:3: includes url/url.hpp: gui may not include url (its row uses: base)"),
    ("relative_path_climbs_out", ARCHITECTURE, with_line("src/url/url.cpp", '#include "../app/main.cpp"'),
     "src/url/url.cpp:4: includes ../app/main.cpp: url may not include app"),
    ("angle_brackets_on_a_project_header", ARCHITECTURE, with_line("src/url/url.hpp", "#include <gui/window.hpp>"),
     "url may not include gui"),
    ("header_found_through_a_cmake_include_folder", ARCHITECTURE,
     with_line("src/base/utf8.hpp", '#include "assets.hpp"'), "base may not include tools"),
    ("core_includes_a_facility", ARCHITECTURE,
     with_line("src/gui/detail/core/host.hpp", '#include "gui/detail/facilities/tray.cpp"'),
     "in src/gui/, `detail/core/` may not include `detail/facilities/`"),
    ("public_header_includes_the_core", ARCHITECTURE,
     with_line("src/gui/window.hpp", '#include "gui/detail/core/host.hpp"'),
     "in src/gui/, `*.hpp` may not include `detail/core/`"),
    ("services_include_the_core", ARCHITECTURE,
     with_line("src/gui/services/tray.hpp", '#include "gui/detail/core/host.hpp"'),
     "`services/` may not include `detail/core/`"),
    ("another_layer_includes_a_closed_part", ARCHITECTURE,
     with_line("src/app/main.cpp", '#include "gui/detail/core/host.hpp"'),
     "src/app/main.cpp:4: includes gui/detail/core/host.hpp: the part `detail/core/` of src/gui/ is not open"),
    ("benchmark_of_another_layer_includes_a_closed_part", ARCHITECTURE,
     with_line("bench/url/url_bench.cpp", '#include "gui/services/tray.hpp"'),
     "the part `services/` of src/gui/ is not open"),
    ("file_outside_the_note", ARCHITECTURE, with_line("src/app/main.cpp", '#include "url/url.cpp"'),
     "src/app/main.cpp:4: includes url/url.cpp: of url, app may include only `url.hpp`"),
    ("tool_header_outside_its_note", ARCHITECTURE,
     with_line("tools/include/assets.hpp", '#include "gui/services/tray.hpp"'),
     "tools/include/assets.hpp:3: includes gui/services/tray.hpp: of gui, tools may include only `window.hpp`"),
    ("test_support_includes_a_folder_it_does_not_use", ARCHITECTURE,
     with_line("tests/support/temp.hpp", '#include "url/url.hpp"'),
     "tests/support/temp.hpp:3: includes url/url.hpp: tests/support may not include url (its row uses: base)"),
    ("qt_in_a_no_qt_layer", ARCHITECTURE, with_line("src/url/url.cpp", "#include <QString>"),
     'src/url/url.cpp:4: includes QString: src/url/ is marked "no Qt"'),
    ("qt_module_header_in_a_no_qt_test_folder", ARCHITECTURE,
     with_line("tests/url/url_test.cpp", "#include <QtCore/qobject.h>"), 'tests/url/ is marked "no Qt"'),
    ("file_in_no_part", ARCHITECTURE, with_line("src/gui/detail/saver.cpp", ""),
     "src/gui/detail/saver.cpp: no row of the part table of src/gui/ holds it"),
    ("folder_without_a_row", ARCHITECTURE, with_line("src/extra/thing.cpp", '#include "gui/window.hpp"'),
     "src/extra/: no row of the layer table"),
    ("test_file_without_a_row", ARCHITECTURE, with_line("tests/extra/thing_test.cpp", ""),
     "tests/extra/thing_test.cpp: no row of the folder tables"),
    ("row_without_a_folder", ARCHITECTURE.replace("| `src/app/`", "| `src/net/` | proxy | libproxy |\n| `src/app/`"),
     FILES, "the folder tables list src/net/, which does not exist"),
    ("part_matching_no_file",
     ARCHITECTURE.replace("| `*.hpp` | public", "| `detail/saver.*` | s | | no |\n| `*.hpp` | public"), FILES,
     "the part `detail/saver.*` of src/gui/ matches no file"),
    ("note_naming_no_file", ARCHITECTURE.replace("`url.hpp` only", "`uri.hpp` only"), FILES,
     "the row of src/app/ names `uri.hpp` of url, which matches no file"),
    ("row_uses_a_layer_above_it", ARCHITECTURE.replace("| base, libidn2 (no Qt) |", "| base, app |"), FILES,
     "the folder tables list url as using app, which is not above it"),
    ("no_qt_layer_uses_a_qt_layer", ARCHITECTURE.replace("url (parsing, `url.hpp` only); base, tools |",
                                                          "url (parsing, `url.hpp` only); base, tools (no Qt) |"),
     FILES, 'the layer table marks app "no Qt" but lets it use gui'),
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
        self.assertEqual(checked, 18)

    def test_each_fault_is_reported(self):
        for name, architecture, files, expected in CASES:
            with self.subTest(name):
                faults, _ = self.run_check(architecture, files)
                self.assertTrue(any(expected in fault for fault in faults), f"wanted {expected!r} in {faults}")


if __name__ == "__main__":
    unittest.main()
