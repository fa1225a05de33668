"""Tries the installed package's entries in real file managers, on the
display and session bus that scripts/check-file-managers.sh gives it: in a
folder of the file manager's own, a right-click on a text file must show
"Encrypt with MorvekCoDec" once and no decrypt entry, on a coded file
"Decrypt with MorvekCoDec" once; choosing either writes its output and ends
in a box, and two files selected end in one box that names both. First,
without a file manager, the progress window of a long encrypt must name its
bar "Encrypting" for a screen reader, and its Cancel must end the program
with no output left. The menus, bars and boxes are read through the
accessibility bus, the clicks are xdotool's. Prints a line per file manager;
one that cannot be started on this display is reported as such and passed
over; the exit status is 1 when any check failed, or when no file manager
could be started at all.

Usage: check-file-managers.py [--logs FOLDER] [--screenshot FILE] [FILE MANAGER...]"""

import argparse
import os
import shutil
import subprocess
import sys
import threading
import time

import pyatspi
from gi.repository import GLib

ENCRYPT = "Encrypt with MorvekCoDec"
DECRYPT = "Decrypt with MorvekCoDec"
START_TIMEOUT = 40
STEP_TIMEOUT = 20


class Failure(Exception):
    pass


class CouldNotStart(Exception):
    pass


def settings(schema, key, value):
    return ["gsettings", "set", schema, key, value]


def pcmanfm_qt_settings(home):
    # PCManFM-Qt keeps its settings in a file of its own; the detailed list
    # gives every file a row of its own on the screen.
    folder = os.path.join(home, ".config", "pcmanfm-qt", "default")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "settings.conf"), "w") as conf:
        conf.write("[FolderView]\nMode=detailed\n")
    return ["true"]


def dolphin_settings(home):
    # One view for every folder, the details view; KDE's cache of services
    # made before Dolphin starts, which would otherwise make it on the way.
    folder = os.path.join(home, ".config")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "dolphinrc"), "w") as conf:
        conf.write("[General]\nGlobalViewProps=true\n")
    folder = os.path.join(home, ".local", "share", "dolphin", "view_properties", "global")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, ".directory"), "w") as conf:
        conf.write("[Dolphin]\nVersion=4\nViewMode=1\n")
    return ["kbuildsycoca5", "--noincremental"]


# Name, the command that opens a folder, what makes the file manager show
# its files as a list of rows, whose places the accessibility bus tells, and
# how far into a row's name its text is sure to be (None: at the middle).
FILE_MANAGERS = {
    "Nemo": (["nemo", "--no-desktop"], lambda home: settings("org.nemo.preferences", "default-folder-viewer", "list-view"),
             15),
    "PCManFM-Qt": (["pcmanfm-qt"], pcmanfm_qt_settings, 15),
    # Dolphin's row spans the whole view, its icon's room before the name.
    "Dolphin": (["dolphin", "--new-window"], dolphin_settings, 150),
    "GNOME Files": (["nautilus", "--new-window"],
                    lambda home: settings("org.gnome.nautilus.preferences", "default-folder-viewer", "list-view"), 15),
}


def wait_for(what, probe, timeout=STEP_TIMEOUT):
    """The first true value of probe() within timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = probe()
        except Exception:
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"no {what} within {timeout} s")
        time.sleep(0.25)


def marks_showing(node):
    """Whether node's program marks what is on the screen as showing, which
    GTK 4 does for no element below a window."""
    app = node.getApplication()
    return not (app.toolkitName == "GTK" and app.toolkitVersion.startswith("4."))


def descendants(node, everything=None, depth=0):
    """Every accessible below node that its program shows."""
    if everything is None:
        everything = not marks_showing(node)
    for index in range(node.childCount):
        try:
            child = node.getChildAtIndex(index)
            if child is None or not (everything or child.getState().contains(pyatspi.STATE_SHOWING)):
                continue
        except Exception:
            continue
        yield child
        if depth < 40:
            yield from descendants(child, everything, depth + 1)


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    return [desktop.getChildAtIndex(index) for index in range(desktop.childCount)]


def nodes_named(name, roles, roots):
    return [node for root in roots if root is not None
            for node in descendants(root) if node.name == name and node.getRole() in roles]


def point_in(node, from_left=None):
    """A point of node on the screen: its centre, or from_left pixels into
    it at half its height (a row's name, which some file managers take for
    the file only where its text is)."""
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if extents.width <= 0 or extents.height <= 0:
        return None
    x = extents.x + (extents.width // 2 if from_left is None else min(from_left, extents.width // 2))
    return x, extents.y + extents.height // 2


def click(point, button=1, modifier=None):
    x, y = point
    command = ["xdotool", "mousemove", "--sync", str(x), str(y), "sleep", "0.2"]
    if modifier:
        command += ["keydown", modifier]
    command += ["click", str(button)]
    if modifier:
        command += ["keyup", modifier]
    subprocess.run(command, check=True)


FILE_ROLES = {pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_LABEL,
              pyatspi.ROLE_ICON}
WINDOW_ROLES = {pyatspi.ROLE_APPLICATION, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG}
ITEM_ROLES = {pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_MENU_ITEM}


def file_row(app, name, from_left):
    """Where the file manager shows the file `name`."""
    for node in nodes_named(name, FILE_ROLES, [app]):
        point = point_in(node, from_left)
        if point:
            return point
    return None


def inside(point, node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x <= point[0] < extents.x + extents.width and extents.y <= point[1] < extents.y + extents.height


def serve_focused_menu():
    """Prints "ready", then the names of the items of the first menu whose
    item gets the focus, a line each, and "end"; then reads the name of the
    item to choose, chooses it through the accessibility bus and prints
    "chosen". Run in a process of its own: a Qt program's menu is no child
    of its application on the bus, only the source of focus events, and
    once a process listens for events, the bus's library no longer sees the
    applications that start later. Positions of GTK 4's menu items are not
    the screen's, so the item is chosen by its action, not by a click."""
    def on_focus(event):
        if not event.detail1 or event.source.getRole() not in ITEM_ROLES:
            return
        # The menu: the item's highest ancestor below its window (GTK 4's
        # menus have a part for each group of items).
        menu = event.source.parent
        while menu.parent.getRole() not in WINDOW_ROLES:
            menu = menu.parent
        shown = []
        for node in descendants(menu):
            point = point_in(node) if node.getRole() in ITEM_ROLES and node.name else None
            # GTK 4 has a part of an item under the item's name too, on the
            # same place.
            if point and not any(item.name == node.name and inside(point, item) for item in shown):
                shown.append(node)
                print(node.name)
        print("end", flush=True)
        name = sys.stdin.readline().rstrip("\n")
        chosen = [node for node in shown if node.name == name]
        if len(chosen) == 1 and chosen[0].queryAction().doAction(0):
            print("chosen", flush=True)
        pyatspi.Registry.stop()
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add_seconds(STEP_TIMEOUT, pyatspi.Registry.stop)
    print("ready", flush=True)
    pyatspi.Registry.start()


def choose_in_menu(app, name, from_left, item, missing, screenshot=None):
    """Right-clicks the file `name`, checks that the menu shows `item` once
    and no item named `missing`, saves the screen to screenshot if given,
    and chooses `item`. Down gives the menu's first item the focus."""
    watcher = subprocess.Popen([sys.executable, __file__, "--serve-focused-menu"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    # The watcher's answers are read as they come; one that hangs is ended.
    deadline = threading.Timer(2 * STEP_TIMEOUT, watcher.kill)
    deadline.start()
    try:
        if watcher.stdout.readline() != "ready\n":
            raise Failure("the menu's watcher did not start")
        click(wait_for(f"row of {name}", lambda: file_row(app, name, from_left)), button=3)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "Down"], check=True)
        items = []
        for line in watcher.stdout:
            if line == "end\n":
                break
            items.append(line.rstrip("\n"))
        else:
            raise Failure(f"no menu for {name}")
        if items.count(item) != 1:
            raise Failure(f"the menu of {name} shows '{item}' {items.count(item)} times; its items: {', '.join(items)}")
        if missing in items:
            raise Failure(f"the menu of {name} shows '{missing}' too")
        if screenshot:
            subprocess.run(["import", "-window", "root", screenshot], check=True)
        watcher.stdin.write(item + "\n")
        watcher.stdin.flush()
        if watcher.stdout.readline() != "chosen\n":
            raise Failure(f"'{item}' could not be chosen")
    finally:
        deadline.cancel()
        if watcher.poll() is None:
            watcher.kill()
        watcher.wait()


def boxes():
    return [node for app in applications() if app is not None and app.name == "morvekcodec-filemanager"
            for node in descendants(app) if node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_ALERT)
            and node.name in ("Information", "Error")]


def close_box(expected_names):
    """Waits for the program's one box, checks that its text names every
    file of expected_names, and presses its OK button."""
    box = wait_for("box of morvekcodec-filemanager", lambda: boxes())
    if len(box) != 1:
        raise Failure(f"{len(box)} boxes are shown")
    box = box[0]
    text = " ".join(node.name or "" for node in descendants(box) if node.getRole() == pyatspi.ROLE_LABEL)
    for name in expected_names:
        if name not in text:
            raise Failure(f"the box '{text}' does not name {name}")
    if box.name != "Information":
        raise Failure(f"an error box: '{text}'")
    ok = [node for node in descendants(box) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == "OK"]
    if len(ok) != 1:
        raise Failure("the box has no OK button")
    ok[0].queryAction().doAction(0)
    wait_for("box to close", lambda: not boxes())


def written(folder, name):
    path = os.path.join(folder, name)
    return wait_for(f"file {name}", lambda: os.path.isfile(path) and os.path.getsize(path) > 0)


def stop(process):
    """Ends the file manager and what it started in its session."""
    try:
        os.killpg(process.pid, 15)
    except ProcessLookupError:
        pass
    process.wait(timeout=STEP_TIMEOUT)


def start_file_manager(command, log, from_left, failure_screen):
    """Starts the file manager and returns its process and its application
    on the accessibility bus, once that shows the folder's files. A Qt 5
    program now and then never appears on the bus; it gets a second start."""
    for _ in range(2):
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            return process, wait_for("window", lambda: next(
                (app for app in applications() if app is not None and file_row(app, "notes.txt", from_left)), None),
                timeout=START_TIMEOUT)
        except Failure as failure:
            reason = str(failure)
            if process.poll() is not None:
                reason += f"; it ended with status {process.returncode}"
            subprocess.run(["import", "-window", "root", failure_screen])
            stop(process)
    raise CouldNotStart(f"{reason}, twice; see {log.name} and {failure_screen}")


def settled(app, name, from_left):
    """Waits until the file manager shows the new file `name`, and a moment
    more, so that the rows have stopped moving before the next click."""
    wait_for(f"row of {name}", lambda: file_row(app, name, from_left))
    time.sleep(1)


def try_file_manager(label, command, prepare, from_left, logs, screenshot, failure_screen):
    home = os.environ["HOME"]
    folder = os.path.join(home, label.replace(" ", "-"))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name in ("notes.txt", "letter.txt"):
        with open(os.path.join(folder, name), "w") as text:
            text.write(f"the text of {name}\n")
    # The coded file sorts first and each output lands below the files still
    # to be clicked, so that no row moves under a click: some file managers
    # tell a row's old place for a while after the rows have moved.
    with open(os.path.join(folder, "agenda.txt"), "w") as text:
        text.write("a report\n")
    subprocess.run(["morvekcodec-cli", "-q", "encrypt", os.path.join(folder, "agenda.txt")], check=True)
    os.remove(os.path.join(folder, "agenda.txt"))

    if not shutil.which(command[0]):
        raise CouldNotStart(f"{command[0]} is not installed")
    subprocess.run(prepare(home), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    log = open(os.path.join(logs, f"{label.replace(' ', '-')}.log"), "w")
    process = None
    try:
        process, app = start_file_manager(command + [folder], log, from_left, failure_screen)
        choose_in_menu(app, "notes.txt", from_left, ENCRYPT, DECRYPT)
        written(folder, "notes.txt_coded")
        close_box(["notes.txt"])
        settled(app, "notes.txt_coded", from_left)

        click(wait_for("row of letter.txt", lambda: file_row(app, "letter.txt", from_left)))
        click(wait_for("row of notes.txt", lambda: file_row(app, "notes.txt", from_left)), modifier="ctrl")
        choose_in_menu(app, "notes.txt", from_left, ENCRYPT, DECRYPT)
        written(folder, "letter.txt_coded")
        close_box(["letter.txt", "notes.txt"])
        time.sleep(1)
        if boxes():
            raise Failure("two files selected ended in more than one box")

        choose_in_menu(app, "agenda.txt_coded", from_left, DECRYPT, None, screenshot)
        written(folder, "agenda.txt_coded_decoded")
        close_box(["agenda.txt_coded"])
    except (Failure, CouldNotStart):
        subprocess.run(["import", "-window", "root", failure_screen])
        raise
    finally:
        if process:
            stop(process)
        log.close()


def check_progress_window(logs):
    """A long encrypt through the program itself: its progress bar is named
    as a screen reader reads it, and Cancel ends it with nothing left."""
    source = os.path.join(os.environ["HOME"], "long.bin")
    with open(source, "wb") as data:
        data.write(os.urandom(64 << 20))
    with open(os.path.join(logs, "progress-window.log"), "w") as log:
        process = subprocess.Popen(["morvekcodec-filemanager", "encrypt", source], stdout=log, stderr=subprocess.STDOUT)
        try:
            def bars():
                return [node for app in applications() if app is not None and app.name == "morvekcodec-filemanager"
                        for node in descendants(app) if node.getRole() == pyatspi.ROLE_PROGRESS_BAR]
            bar = wait_for("progress bar of morvekcodec-filemanager", bars)
            if len(bar) != 1 or bar[0].name != "Encrypting":
                raise Failure(f"the progress bars are named {[node.name for node in bar]}, not 'Encrypting'")
            window = bar[0].parent
            cancel = [node for node in descendants(window)
                      if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == "Cancel"]
            if len(cancel) != 1:
                raise Failure("the progress window has no Cancel button")
            cancel[0].queryAction().doAction(0)
            status = process.wait(timeout=STEP_TIMEOUT)
            if status != 1 or os.path.exists(source + "_coded"):
                raise Failure(f"after Cancel the program ended with {status}, the output "
                              f"{'left' if os.path.exists(source + '_coded') else 'gone'}")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            os.remove(source)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--serve-focused-menu", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--logs", default=".", help="the folder for the file managers' output")
    parser.add_argument("--screenshot", help="where to save the screen showing the first file manager's menu of a coded file")
    parser.add_argument("names", nargs="*", metavar="FILE MANAGER", help=", ".join(FILE_MANAGERS))
    arguments = parser.parse_args()
    if arguments.serve_focused_menu:
        serve_focused_menu()
        return 0
    unknown = set(arguments.names) - set(FILE_MANAGERS)
    if unknown:
        parser.error(f"no file manager {', '.join(sorted(unknown))}")
    # Accessibility on, as a screen reader turns it on: some programs ask the
    # bus before they offer their windows to it. (Asking the bus for its
    # applications before a Qt 5 program starts keeps that one off it.)
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"],
                   check=True, stdout=subprocess.DEVNULL)
    started = 0
    try:
        check_progress_window(arguments.logs)
        outcome, failed = "passed", False
    except (Failure, subprocess.SubprocessError, OSError) as reason:
        outcome, failed = f"FAILED: {reason}", True
    print(f"check-file-managers: the progress window: {outcome}", flush=True)
    for index, label in enumerate(arguments.names or FILE_MANAGERS):
        start = time.monotonic()
        command, prepare, from_left = FILE_MANAGERS[label]
        # The screen as it was when a file manager failed, for a look afterwards.
        failure_screen = os.path.join(arguments.logs, f"{label.replace(' ', '-')}-failure.png")
        try:
            try_file_manager(label, command, prepare, from_left, arguments.logs, arguments.screenshot if index == 0 else None,
                             failure_screen)
            outcome = "passed"
            started += 1
        except CouldNotStart as reason:
            outcome = f"could not start, passed over: {reason}"
        except (Failure, subprocess.SubprocessError, OSError) as reason:
            outcome, failed = f"FAILED: {reason}; the screen: {failure_screen}", True
            started += 1
        print(f"check-file-managers: {label}: {outcome} ({time.monotonic() - start:.0f} s)", flush=True)
    if started == 0:
        print("check-file-managers: no file manager could be started", flush=True)
    return 1 if failed or started == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
