"""End-to-end harness for the desktop program: stand-in service, DevTools driver, window system helpers."""
