"""Tries the installed package's entries in real file managers, on the
display and session bus that scripts/check-file-managers.sh gives it: in a
folder of the file manager's own, a right-click on a text file must show
"Encrypt with MorvekCoDec" once and no decrypt entry, on a coded file
"Decrypt with MorvekCoDec" once (in Thunar, both under "Send To"); choosing
either writes its output and ends in a box, two files selected end in one
box that names both, and so do all the files of the folder, among them
names with spaces, quotes, a dollar, a backtick, a leading dash, Cyrillic
letters, an emoji and a newline, each of which must reach the program
intact. A double-click on a coded file decrypts it; one on a text file
starts nothing of the package's. First, without a file manager, the
progress window of a long encrypt must name its bar "Encrypting" for a
screen reader, tell its value in percent, and its Cancel must end the
program with no output left. The menus, bars and boxes are read through
the accessibility bus, the clicks are xdotool's. Prints a line per file
manager; one that cannot be started on this display is reported as such
and passed over; the exit status is 1 when any check failed, or when no
file manager could be started at all.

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


# Names that a file manager must hand over as they are: spaces, quotes,
# what a shell would expand, a leading dash, letters and signs beyond ASCII,
# and a newline. They get their outputs only in the last step, so that
# their rows stay where they are until then, wherever they sort.
ODD_NAMES = ["with  spaces.txt", "it's.txt", 'say "hi".txt', "$HOME.txt", "`date`.txt", "-rf.txt", "отчёт.txt",
             "🎉.txt", "two\nlines.txt"]


def settings(schema, key, value):
    return ["gsettings", "set", schema, key, value]


def settings_file(home, program, name, text):
    # A file manager that keeps its settings in a file of its own, in its
    # default profile: written here, so the command to run does nothing.
    folder = os.path.join(home, ".config", program, "default")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w") as conf:
        conf.write(text)
    return ["true"]


def pcmanfm_qt_settings(home):
    # The detailed list gives every file a row of its own on the screen.
    return settings_file(home, "pcmanfm-qt", "settings.conf", "[FolderView]\nMode=detailed\n")


def pcmanfm_settings(home):
    # The detailed list, as for PCManFM-Qt.
    return settings_file(home, "pcmanfm", "pcmanfm.conf", "[ui]\nview_mode=list\n")


def thunar_settings(home):
    # Thunar's settings channel as its settings store keeps it: the
    # detailed list.
    folder = os.path.join(home, ".config", "xfce4", "xfconf", "xfce-perchannel-xml")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "thunar.xml"), "w") as conf:
        conf.write('<?xml version="1.0" encoding="UTF-8"?>\n<channel name="thunar" version="1.0">\n'
                   '  <property name="default-view" type="string" value="ThunarDetailsView"/>\n</channel>\n')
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


class FileManager:
    """How to try one file manager: the command that opens a folder, what
    makes it show its files as a list of rows, whose places the
    accessibility bus tells, how far into a row's name its text is sure to
    be (None: at the middle), the submenus that hold the entries, whether
    its menu lists the applications of a file's type under their own names,
    what its environment needs beyond the session's, and whether a file is
    opened by Return on its selected row rather than by a double-click."""

    def __init__(self, command, prepare, from_left=15, submenus=(), lists_applications=False, environment=None,
                 opens_by_key=False):
        self.command = command
        self.prepare = prepare
        self.from_left = from_left
        self.submenus = list(submenus)
        self.lists_applications = lists_applications
        self.environment = environment or {}
        self.opens_by_key = opens_by_key


FILE_MANAGERS = {
    "Nemo": FileManager(["nemo", "--no-desktop"],
                        lambda home: settings("org.nemo.preferences", "default-folder-viewer", "list-view")),
    "Caja": FileManager(["caja", "--no-desktop", "--browser"],
                        lambda home: settings("org.mate.caja.preferences", "default-folder-viewer", "list-view")),
    "Thunar": FileManager(["thunar"], thunar_settings, submenus=["Send To"]),
    # GTK 2 programs join the accessibility bus through these modules.
    "PCManFM": FileManager(["pcmanfm"], pcmanfm_settings, lists_applications=True,
                           environment={"GTK_MODULES": "gail:atk-bridge"}),
    "PCManFM-Qt": FileManager(["pcmanfm-qt"], pcmanfm_qt_settings),
    # Dolphin's row spans the whole view, its icon's room before the name.
    "Dolphin": FileManager(["dolphin", "--new-window"], dolphin_settings, from_left=150),
    # GTK 4's list takes xdotool's two clicks for two single ones; Return
    # on the selected row opens the file as a double-click does.
    "GNOME Files": FileManager(["nautilus", "--new-window"],
                               lambda home: settings("org.gnome.nautilus.preferences", "default-folder-viewer",
                                                     "list-view"), opens_by_key=True),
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
    # A row that has just gone, or is about to, has no place on the screen.
    if extents.width <= 0 or extents.height <= 0 or extents.x < 0 or extents.y < 0:
        return None
    x = extents.x + (extents.width // 2 if from_left is None else min(from_left, extents.width // 2))
    return x, extents.y + extents.height // 2


def click(point, button=1, modifier=None, repeat=1):
    x, y = point
    # No --sync: xdotool then waits for a move, and a pointer already there
    # never moves.
    command = ["xdotool", "mousemove", str(x), str(y), "sleep", "0.2"]
    if modifier:
        command += ["keydown", modifier]
    command += ["click", "--repeat", str(repeat), str(button)]
    if modifier:
        command += ["keyup", modifier]
    subprocess.run(command, check=True)


FILE_ROLES = {pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_LABEL,
              pyatspi.ROLE_ICON}
WINDOW_ROLES = {pyatspi.ROLE_APPLICATION, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG}
# A menu's items; an item that opens a submenu is a menu itself.
ITEM_ROLES = {pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_MENU}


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
    item gets the focus, a line each, and "end"; then reads what to do:
    "open NAME" prints where the item NAME is ("at X Y WIDTH"), for the
    pointer to open its submenu, and serves the submenu likewise once one of
    its items gets the focus; "choose NAME" chooses the last item NAME
    (PCManFM lists a type's applications before the actions, under their
    own names) and prints "chosen". Run in a process of its own: a Qt
    program's menu is no child of its application on the bus, only the
    source of focus events, and once a process listens for events, the
    bus's library no longer sees the applications that start later.
    Positions of GTK 4's menu items are not the screen's, so an item is
    chosen by its action, not by a click."""
    # The names of the items served so far, and their menus, while a
    # submenu is awaited.
    served = {"names": None, "parents": []}

    def on_focus(event):
        if not event.detail1 or event.source.getRole() not in ITEM_ROLES:
            return
        if served["names"] is None:
            # The menu: the item's highest ancestor below its window (GTK
            # 4's menus have a part for each group of items).
            menu = event.source.parent
            while menu.parent.getRole() not in WINDOW_ROLES:
                menu = menu.parent
        elif not event.source.name or event.source.name in served["names"] or any(
                event.source.parent == parent for parent in served["parents"]):
            return
        else:
            menu = event.source.parent
        shown = menu_items_shown(menu)
        for node in shown:
            print(node.name)
        print("end", flush=True)
        what, _, name = sys.stdin.readline().rstrip("\n").partition(" ")
        chosen = [node for node in shown if node.name == name]
        if what == "open" and chosen:
            extents = chosen[-1].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(f"at {extents.x + extents.width // 2} {extents.y + extents.height // 2} {extents.width}", flush=True)
            served.update(names=[node.name for node in shown], parents=[node.parent for node in shown])
            return
        if chosen and chosen[-1].queryAction().doAction(0):
            print("chosen", flush=True)
        pyatspi.Registry.stop()
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused", "object:state-changed:selected")
    GLib.timeout_add_seconds(2 * STEP_TIMEOUT, pyatspi.Registry.stop)
    print("ready", flush=True)
    pyatspi.Registry.start()


def menu_items_shown(menu):
    """The items of `menu` on the screen, each once."""
    shown = []
    for node in descendants(menu):
        point = point_in(node) if node.getRole() in ITEM_ROLES and node.name else None
        # GTK 4 has a part of an item under the item's name too, on the
        # same place.
        if point and not any(item.name == node.name and inside(point, item) for item in shown):
            shown.append(node)
    return shown


def choose_in_menu(app, name, manager, item, missing, screenshot=None):
    """Right-clicks the file `name`, opens the file manager's submenus of
    the entries, checks that the menu shows `item` once and no item named
    `missing`, saves the screen to screenshot if given, and chooses `item`.
    Down gives a menu's first item the focus."""
    watcher = subprocess.Popen([sys.executable, __file__, "--serve-focused-menu"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    # The watcher's answers are read as they come; one that hangs is ended.
    deadline = threading.Timer(2 * STEP_TIMEOUT, watcher.kill)
    deadline.start()

    def answer(command):
        watcher.stdin.write(command + "\n")
        watcher.stdin.flush()
        return watcher.stdout.readline().rstrip("\n")

    def menu_items(what):
        items = []
        for line in watcher.stdout:
            if line == "end\n":
                return items
            items.append(line.rstrip("\n"))
        raise Failure(f"no {what} for {name}")

    try:
        if watcher.stdout.readline() != "ready\n":
            raise Failure("the menu's watcher did not start")
        click(wait_for(f"row of {name}", lambda: file_row(app, name, manager.from_left)), button=3)
        # The pointer off the menu, where it would pick the item under it.
        subprocess.run(["xdotool", "mousemove", "0", "799"], check=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "Down"], check=True)
        items = menu_items("menu")
        for submenu in manager.submenus:
            if submenu not in items:
                raise Failure(f"the menu of {name} has no '{submenu}'; its items: {', '.join(items)}")
            where = answer(f"open {submenu}").split()
            if where[:1] != ["at"]:
                raise Failure(f"'{submenu}' is nowhere")
            # The pointer on the item opens its submenu, and straight to
            # the right it is on the submenu's first item.
            x, y, width = map(int, where[1:])
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "sleep", "0.5",
                            "mousemove", str(x + width // 2 + 30), str(y)], check=True)
            items = menu_items(f"'{submenu}' menu")
        # PCManFM lists the applications of a file's type in its menu under
        # their own names, the decrypt entry's among them for a coded file.
        times = 2 if item == DECRYPT and manager.lists_applications else 1
        if items.count(item) != times:
            raise Failure(f"the menu of {name} shows '{item}' {items.count(item)} times, not {times}; "
                          f"its items: {', '.join(items)}")
        if missing in items:
            raise Failure(f"the menu of {name} shows '{missing}' too")
        if screenshot:
            subprocess.run(["import", "-window", "root", screenshot], check=True)
        if answer(f"choose {item}") != "chosen":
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


def close_dialogs(app):
    """Closes the file manager's dialogs, by their button that closes."""
    for node in [app.getChildAtIndex(index) for index in range(app.childCount)]:
        if node is not None and node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
            buttons = [button for button in descendants(node) if button.getRole() == pyatspi.ROLE_PUSH_BUTTON
                       and button.name.replace("_", "") in ("Close", "Cancel", "OK")]
            if buttons:
                buttons[0].queryAction().doAction(0)
    time.sleep(1)


def written(folder, name):
    path = os.path.join(folder, name)
    return wait_for(f"file {name}", lambda: os.path.isfile(path) and os.path.getsize(path) > 0)


def coded_whole(folder, name):
    """Whether `name` + "_coded" is the whole coded form of the file `name`."""
    source = os.path.join(folder, name)
    output = source + "_coded"
    return (os.path.isfile(output) and os.path.getsize(output) == 4 + 48 * os.path.getsize(source)
            and subprocess.run(["morvekcodec-cli", "-q", "test", output]).returncode == 0)


def running_programs():
    """The package's file manager programs running."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if os.path.basename(cmdline.read().split(b"\0")[0]) == b"morvekcodec-filemanager":
                    found.append(pid)
        except OSError:
            pass
    return found


def stop(process):
    """Ends the file manager and what it started in its session."""
    try:
        os.killpg(process.pid, 15)
    except ProcessLookupError:
        pass
    process.wait(timeout=STEP_TIMEOUT)


def start_file_manager(command, environment, log, from_left, failure_screen):
    """Starts the file manager and returns its process and its application
    on the accessibility bus, once that shows the folder's files. A Qt 5
    program now and then never appears on the bus; it gets a second start."""
    for _ in range(2):
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, start_new_session=True,
                                   env=dict(os.environ, **environment))
        try:
            app = wait_for("window", lambda: next(
                (app for app in applications() if app is not None and file_row(app, "notes.txt", from_left)), None),
                timeout=START_TIMEOUT)
            # As large as the screen, so that every file's row is on it.
            subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid), "", "windowmove", "%@", "0", "0",
                            "windowsize", "%@", "1280", "800"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1)
            return process, app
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


def make_folder(label):
    """The folder a file manager is tried in: text files, among them the
    odd names, and a coded file."""
    folder = os.path.join(os.environ["HOME"], label.replace(" ", "-"))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name in ["notes.txt", "letter.txt"] + ODD_NAMES:
        with open(os.path.join(folder, name), "w") as text:
            text.write(f"the text of {name}\n")
    # The coded file sorts before the other files clicked, and each output
    # lands below the files still to be clicked, so that no row moves under
    # a click: some file managers tell a row's old place for a while after
    # the rows have moved.
    with open(os.path.join(folder, "agenda.txt"), "w") as text:
        text.write("a report\n")
    subprocess.run(["morvekcodec-cli", "-q", "encrypt", os.path.join(folder, "agenda.txt")], check=True)
    os.remove(os.path.join(folder, "agenda.txt"))
    return folder


def try_file_manager(label, manager, logs, screenshot, failure_screen):
    folder = make_folder(label)
    if not shutil.which(manager.command[0]):
        raise CouldNotStart(f"{manager.command[0]} is not installed")
    subprocess.run(manager.prepare(os.environ["HOME"]), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    log = open(os.path.join(logs, f"{label.replace(' ', '-')}.log"), "w")
    process = None
    from_left = manager.from_left

    def row(name):
        return wait_for(f"row of {name}", lambda: file_row(app, name, from_left))

    def open_file(point):
        """Opens the file whose row is at `point`, as a user would: a
        double-click, or a click and Return."""
        if manager.opens_by_key:
            click(point)
            time.sleep(1)
            subprocess.run(["xdotool", "key", "Return"], check=True)
        else:
            click(point, repeat=2)

    try:
        process, app = start_file_manager(manager.command + [folder], manager.environment, log, from_left,
                                          failure_screen)
        # Two text files selected: their menu, and one box.
        click(row("letter.txt"))
        click(row("notes.txt"), modifier="ctrl")
        choose_in_menu(app, "notes.txt", manager, ENCRYPT, DECRYPT)
        written(folder, "letter.txt_coded")
        written(folder, "notes.txt_coded")
        close_box(["letter.txt", "notes.txt"])
        time.sleep(1)
        if boxes():
            raise Failure("two files selected ended in more than one box")
        settled(app, "notes.txt_coded", from_left)

        # A text file's menu, and its entry chosen.
        os.remove(os.path.join(folder, "notes.txt_coded"))
        click(row("notes.txt"))
        choose_in_menu(app, "notes.txt", manager, ENCRYPT, DECRYPT)
        written(folder, "notes.txt_coded")
        close_box(["notes.txt"])
        settled(app, "notes.txt_coded", from_left)

        # A coded file's menu, and its entry chosen.
        choose_in_menu(app, "agenda.txt_coded", manager, DECRYPT, None, screenshot)
        written(folder, "agenda.txt_coded_decoded")
        close_box(["agenda.txt_coded"])

        # A double-click on the coded file decrypts it.
        os.remove(os.path.join(folder, "agenda.txt_coded_decoded"))
        time.sleep(1)
        open_file(row("agenda.txt_coded"))
        written(folder, "agenda.txt_coded_decoded")
        close_box(["agenda.txt_coded"])
        settled(app, "agenda.txt_coded_decoded", from_left)

        # A double-click on a text file starts nothing of the package's;
        # what the file manager shows instead (another application, or a
        # box that there is none) is closed.
        open_file(row("letter.txt"))
        time.sleep(3)
        if boxes() or running_programs():
            raise Failure("a double-click on a text file started morvekcodec-filemanager")
        close_dialogs(app)

        # Every file of the folder, the odd names among them, in one run.
        click(row("notes.txt"))
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        time.sleep(0.5)
        choose_in_menu(app, "notes.txt", manager, ENCRYPT, DECRYPT)
        close_box(ODD_NAMES)
        spoilt = [name for name in ODD_NAMES if not coded_whole(folder, name)]
        if spoilt:
            raise Failure(f"not coded whole through the file manager: {', '.join(map(repr, spoilt))}")
        time.sleep(1)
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
            # Its value as a screen reader tells it: in percent, as it shows.
            value = bar[0].queryValue()
            if (value.minimumValue, value.maximumValue) != (0, 100) or not 0 <= value.currentValue <= 100:
                raise Failure(f"the progress bar tells {value.currentValue} of {value.minimumValue} to "
                              f"{value.maximumValue}, not a percentage")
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
        # The screen as it was when a file manager failed, for a look afterwards.
        failure_screen = os.path.join(arguments.logs, f"{label.replace(' ', '-')}-failure.png")
        try:
            try_file_manager(label, FILE_MANAGERS[label], arguments.logs,
                             arguments.screenshot if index == 0 else None, failure_screen)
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
