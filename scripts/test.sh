#!/usr/bin/env bash
# Sets up, builds and runs every test: C++ through CTest, the front end through Vitest,
# and the browser tests in Debian's Chromium. Ends with one line "N passed, N failed".
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh || { echo "0 passed, 1 failed"; exit 1; }

build="$here/build-test"
results="$build/results"
mkdir -p "$results"
rm -f "$results/ctest.xml" "$results/vitest.json" "$results/browser.json"
jobs="$(nproc)"
passed=0
failed=0

# A compiler warning in the project's own code fails the build (ORVANE_WARNINGS_AS_ERRORS).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WARNINGS_AS_ERRORS=ON \
    -DORVANE_SERVICE_HOST=api.orvane.test -DORVANE_CONSOLE_HOST=console.orvane.test -DORVANE_DEVTOOLS=ON >"$results/configure.log" 2>&1 \
    || { cat "$results/configure.log"; echo "0 passed, 1 failed"; exit 1; }
# First the build that scripts/run.sh makes: the command alone, through the same function. The end-to-end test
# run_command then starts that file the way run.sh does.
source "$here/scripts/lib/program.sh"
if ! orvane_build_command "$build" "$jobs" >"$results/command-build.log" 2>&1; then
    tail -n 80 "$results/command-build.log"
    echo "test: scripts/run.sh would not start the program: building $ORVANE_COMMAND_TARGET alone failed"
    echo "0 passed, 1 failed"
    exit 1
fi
if ! cmake --build "$build" -j "$jobs" >"$results/build.log" 2>&1; then
    tail -n 80 "$results/build.log"
    # Other jobs' output may push the cause out of the tail.
    echo "test: the build failed; its errors:"
    grep -E '(error|Error):' "$results/build.log" | head -n 40
    echo "0 passed, 1 failed"
    exit 1
fi

# C++: unit, integration and end-to-end tests.
(cd "$build" && ctest -j "$jobs" -LE stress --output-on-failure --timeout 900 --output-junit "$results/ctest.xml") 2>&1 | tee "$results/ctest.log"
ctest_status=${PIPESTATUS[0]}
if [ -f "$results/ctest.xml" ]; then
    read -r p f < <(python3 - "$results/ctest.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
statuses = [case.get("status") for case in cases]
print(statuses.count("run"), statuses.count("fail"))
PY
)
    passed=$((passed + p))
    failed=$((failed + f))
    # A run that failed without a failing case on record (a crash of ctest itself) still counts.
    if [ "$ctest_status" -ne 0 ] && [ "$f" -eq 0 ]; then failed=$((failed + 1)); fi
else
    failed=$((failed + 1))
fi

# Front end: Vitest (unit and component tests), then the browser tests of the built pages.
count_vitest() {
    local file="$1"
    if [ -f "$file" ]; then
        read -r p f < <(node -e 'const r=require(process.argv[1]);console.log(r.numPassedTests,r.numFailedTests+(r.numRuntimeErrorTestSuites||0))' "$file")
        passed=$((passed + p))
        failed=$((failed + f))
    else
        failed=$((failed + 1))
    fi
}
if [ -f frontend/package.json ]; then
    (cd frontend && npx vitest run --reporter=default --reporter=json --outputFile="$results/vitest.json")
    count_vitest "$results/vitest.json"
    if grep -q '"test:browser"' frontend/package.json; then
        (cd frontend && npm run --silent test:browser -- --reporter=default --reporter=json --outputFile="$results/browser.json")
        count_vitest "$results/browser.json"
    fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
