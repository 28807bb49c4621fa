#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# settings_dialog.py - reads and works xscreensaver-settings as a person
# does, through the desktop's accessibility interface (AT-SPI), on the
# display and session bus it is run in. Each step in turn:
#   list            prints the names the list of screensavers shows, "row: NAME"
#   select NAME     selects the row called NAME, and prints the preview's
#                   title, "title: TITLE"
#   open            presses Settings... and prints what its dialog shows:
#                   "choice: ITEM" for each item of each menu, "label: TEXT",
#                   "command: LINE" for the command line
#   choose ITEM     picks ITEM of the dialog's menu
#   save            presses the dialog's Save
# Each step waits up to 30 s for what it needs; one that finds nothing
# says so on standard error and ends with status 1.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def fail(message):
    print(f"settings_dialog: {message}", file=sys.stderr)
    sys.exit(1)


def nodes(accessible):
    """The accessible and all below it, depth first."""
    yield accessible
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            yield from nodes(child)


def waited(what, find):
    """What find() gives, once it gives something, within 30 s."""
    for _ in range(300):
        try:
            found = find()
        except gi.repository.GLib.Error:
            found = None
        if found:
            return found
        time.sleep(0.1)
    fail(f"no {what}")


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "xscreensaver-settings":
            return app
    return None


def window(role):
    app = application()
    if app is None:
        return None
    for i in range(app.get_child_count()):
        w = app.get_child_at_index(i)
        if w is not None and w.get_role_name() == role and w.get_state_set().contains(Atspi.StateType.SHOWING):
            return w
    return None


def main_window():
    return window("frame")


def dialog():
    w = window("dialog")
    return w if w is not None and w.get_name().endswith(" Settings") else None


def cells():
    w = main_window()
    if w is None:
        return None
    tables = [n for n in nodes(w) if n.get_role_name() == "table"]
    return [n for n in nodes(tables[0]) if n.get_role_name() == "table cell"] if tables else None


def press(where, name):
    button = waited(f"button {name}", lambda: next(
        (n for n in nodes(where()) if n.get_role_name() == "push button" and n.get_name() == name), None))
    button.do_action(0)


def main(steps):
    while steps:
        step = steps.pop(0)
        if step == "list":
            for cell in waited("list of screensavers", cells):
                print(f"list: {cell.get_name()}")
        elif step == "select":
            name = steps.pop(0)
            rows = waited("list of screensavers", cells)
            row = next((i for i, cell in enumerate(rows) if cell.get_name() == name), None)
            if row is None:
                fail(f"no row {name} in the list")
            table = rows[row].get_parent()
            table.select_child(rows[row].get_index_in_parent())
            title = waited(f"frame for {name}", lambda: next(
                (n.get_name() for n in nodes(main_window()) if n.get_role_name() == "panel" and n.get_name() == name),
                None))
            print(f"title: {title}")
        elif step == "open":
            press(main_window, "Settings...")
            d = waited("settings dialog", dialog)
            time.sleep(0.5)   # its widgets are made as it opens
            for n in nodes(d):
                role = n.get_role_name()
                if role == "menu item" and n.get_name():
                    print(f"choice: {n.get_name()}")
                elif role == "label" and n.get_name():
                    print(f"label: {n.get_name()}")
                elif role == "text" and n.get_parent().get_role_name() == "panel":
                    print(f"command: {Atspi.Text.get_text(n, 0, Atspi.Text.get_character_count(n))}")
        elif step == "choose":
            item = steps.pop(0)
            menu = waited("menu of the dialog", lambda: next(
                (n for n in nodes(dialog()) if n.get_role_name() == "combo box"
                 and any(m.get_name() == item for m in nodes(n) if m.get_role_name() == "menu item")), None))
            items = [m for m in nodes(menu) if m.get_role_name() == "menu item"]
            menu.select_child([m.get_name() for m in items].index(item))
            waited(f"{item} chosen", lambda: menu.get_name() == item)
        elif step == "save":
            press(dialog, "Save")
            waited("the dialog closed", lambda: dialog() is None)
        else:
            fail(f"no step {step}")


main(sys.argv[1:])
