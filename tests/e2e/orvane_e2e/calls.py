"""Page calls whose outcome a check knows: one that must be answered, one that must be refused with a text."""


def ok(page, command, args=None):
    """The value of a call that must succeed."""
    outcome, value = page.invoke(command, args)
    if outcome != "ok":
        raise AssertionError(f"{command} {args!r} failed: {value!r}")
    return value


def refused(page, command, args, expected):
    """The text of a call that must be refused with a text that contains `expected`."""
    outcome, value = page.invoke(command, args)
    assert outcome == "error" and isinstance(value, str) and expected in value, \
        f"{command} {args!r}: {outcome} {value!r}, expected a refusal with {expected!r}"
    return value
