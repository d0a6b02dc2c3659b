"""System-wide shortcuts through the desktop's GlobalShortcuts portal, as on a Wayland desktop: the program binds
both shortcuts in one session, described by what they do, and the portal's Activated toggles the floating MOXEN
window as the key grab does. A refused bind leaves the program running without shortcuts; of a partly granted bind
only the granted shortcut acts."""

import sys

from orvane_e2e import x11
from orvane_e2e.portal import CANCELLED, ShortcutsPortal
from orvane_e2e.program import Program
from orvane_e2e.testing import expect_equal, run_checks

Z, SPACE = "CTRL+SHIFT+z", "CTRL+SHIFT+space"


def check_start_up_does_not_wait_for_the_user_to_confirm(context):
    portal, program = context
    portal.wait_bind()
    program.wait_handed_over()  # while the portal holds its answer back
    expect_equal(len(portal.sessions), 1, "sessions")
    expect_equal(len(portal.binds), 1, "binds")


def check_both_shortcuts_are_bound_in_the_session_with_their_triggers(context):
    portal, _ = context
    portal.release_binds()
    sender, session, shortcuts, _ = portal.wait_bind()
    expect_equal(session, portal.sessions[0][1], "session of the bind")
    expect_equal(sorted(props["preferred_trigger"] for _, props in shortcuts), sorted([Z, SPACE]), "triggers")
    expect_equal([props["description"] for _, props in shortcuts], ["Call MOXEN", "Call MOXEN"], "descriptions")
    expect_equal(len({id_ for id_, _ in shortcuts}), 2, "distinct ids")


def check_activated_toggles_the_floating_window(context):
    portal, _ = context
    portal.press(Z)
    x11.wait_visible_count("^MOXEN$", 1)
    portal.press(SPACE)
    x11.wait_visible_count("^MOXEN$", 0)
    portal.press(SPACE)
    x11.wait_visible_count("^MOXEN$", 1)


def check_no_key_grab_beside_the_portal(context):
    with x11.KeyWitness() as witness:
        x11.key("ctrl+shift+z")
        witness.wait_keys(["z"])  # the press went to the focused window: nobody grabbed it
    expect_equal(len(x11.visible_windows("^MOXEN$")), 1, "visible floating windows after an X key press")


def check_refused_binds_leave_the_program_running_without_shortcuts(executable):
    with ShortcutsPortal(bind_answer=CANCELLED) as portal, Program(executable) as program:
        program.wait_handed_over()
        portal.wait_bind()
        portal.press(Z)
        x11.key("ctrl+shift+space")
        x11.xdotool("sleep", "0.7")
        expect_equal(x11.visible_windows("^MOXEN$"), [], "visible floating windows")
        x11.choose_tray_menu_item(1)  # "Call MOXEN": the program goes on
        x11.wait_visible_count("^MOXEN$", 1)


def check_a_partly_granted_bind_keeps_only_the_granted_shortcut(executable):
    with ShortcutsPortal(granted={SPACE}) as portal, Program(executable) as program:
        program.wait_handed_over()
        portal.wait_bind()
        portal.press(Z)
        portal.press(SPACE)
        x11.wait_visible_count("^MOXEN$", 1)
        x11.xdotool("sleep", "0.7")
        expect_equal(len(x11.visible_windows("^MOXEN$")), 1, "visible floating windows (one toggle)")


def main():
    executable = sys.argv[1]
    own_programs = ("check_refused_binds_leave_the_program_running_without_shortcuts",
                    "check_a_partly_granted_bind_keeps_only_the_granted_shortcut")
    refused = {name: globals().pop(name) for name in own_programs}
    with ShortcutsPortal(hold_binds=True) as portal, Program(executable) as program:
        failed = run_checks(globals(), (portal, program))
        if failed:
            print("---- program output ----\n" + program.app.output()[-6000:], flush=True)
    return failed | run_checks(refused, executable)


if __name__ == "__main__":
    sys.exit(main())
