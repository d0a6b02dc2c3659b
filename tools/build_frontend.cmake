# Runs `npm run build` in the front-end folder; fails with a clear message instead of embedding stale files.
if(NOT NPM)
    message(FATAL_ERROR "npm was not found: install nodejs (scripts/setup.sh) to build the front end")
endif()
if(NOT EXISTS ${FRONTEND}/node_modules)
    message(FATAL_ERROR "${FRONTEND}/node_modules is missing: run scripts/setup.sh (npm ci) first")
endif()
file(REMOVE ${STAMP})
set(ENV{VITE_SERVICE_HOST} "${SERVICE_HOST}")
set(ENV{VITE_CONSOLE_HOST} "${CONSOLE_HOST}")
# Each build folder gets its own output, so builds in several folders of one tree do not race on frontend/dist.
execute_process(COMMAND ${NPM} run build -- --outDir ${OUT} --emptyOutDir WORKING_DIRECTORY ${FRONTEND}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the front end does not build (npm run build in ${FRONTEND} failed)")
endif()
file(TOUCH ${STAMP})
