# End-to-end flows of the whole program: the local bridge from sign-in to a forwarded job, the bridge commands'
# guard, and the updater against signed releases. The page benchmark runs on demand: `cmake --build <dir> --target
# orvane-pages-bench`.
if(TARGET orvane_command)
    orvane_e2e_test(bridge_flow test_bridge_flow.py ARGS $<TARGET_FILE:orvane_command> TIMEOUT 600)
    orvane_e2e_test(bridge_guard test_bridge_guard.py ARGS $<TARGET_FILE:orvane_command>)
    # Notifications, file dialogs, revealing files, the console grant's port and page downloads, against stand-ins
    # for the desktop's notification server and file manager on the session bus.
    orvane_e2e_test(framework_services test_framework_services.py ARGS $<TARGET_FILE:orvane_command>)
    # Signs releases with the minisign tool (scripts/debian-packages.txt) under a key made at test time.
    orvane_e2e_test(updater_flow test_updater_flow.py ARGS $<TARGET_FILE:orvane_command> ${ORVANE_UPDATER_PUBKEY}
                    TIMEOUT 600)
    # A run killed during a download and an update, and a link at a profile's service-worker folder: the next start
    # clears what the killed run left and removes the link, not what it points at.
    orvane_e2e_test(leftovers test_leftovers.py ARGS $<TARGET_FILE:orvane_command> ${ORVANE_UPDATER_PUBKEY})

    add_custom_target(orvane-pages-bench
        COMMAND ${CMAKE_COMMAND} -E env ${E2E_ENV} ${E2E_RUNNER} ${E2E_PYTHON}
                ${PROJECT_SOURCE_DIR}/bench/app/pages_bench.py $<TARGET_FILE:orvane_command>
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        DEPENDS orvane_command
        USES_TERMINAL
        COMMENT "First paint of the splash, Quick Ask and Local Bridge pages in the real program")
endif()

# The Debian package, built by CPack from this build tree, then validated, installed into a scratch root and run.
if(TARGET orvane_command)
    orvane_e2e_test(package test_package.py ARGS ${PROJECT_BINARY_DIR} TIMEOUT 600)
endif()
