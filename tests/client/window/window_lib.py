"""What the real-window tests share: the browser under Xvfb is driven with
xdotool and read through AT-SPI. A test calls setup() first with the
window's process and what it runs against.

The texts the window shows come from its dictionary: text(form, key, ...)
reads them from the shipped dictionary of the window's language, so that one
test reads the window in either language."""
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PID = 0
SHOT = ""
DATABASE = ""
PASSWORD = ""
LANG_DIR = ""
LANG_ID = 2052
# A word the message pane shows from the first connect on, in the window's
# language: it tells the pane from the other texts.
MARKER = "连接到"
_dicts = {}


def setup(pid, shot="", database="", password="", lang_dir="", lang_id=2052):
    global PID, SHOT, DATABASE, PASSWORD, LANG_DIR, LANG_ID, MARKER
    PID, SHOT, DATABASE, PASSWORD, LANG_DIR, LANG_ID = pid, shot, database, password, lang_dir, lang_id
    MARKER = text("Main", "_ConnTo", "连接到", title="KelvoMain")
    listen()


# ---- the dictionaries ----

def _dictionary(title):
    path = os.path.join(LANG_DIR, "%s_%d.ml" % (title, LANG_ID))
    if path not in _dicts:
        sets, current = {}, None
        with open(path, encoding="utf-8") as f:
            for line in f.read().splitlines():
                m = re.match(r"^\{(.*)\}\s*$", line)
                if m:
                    current = sets.setdefault(m.group(1).lower(), {})
                    continue
                m = re.match(r"^\[(.*?)\]=(.*)$", line)
                if m and current is not None:
                    current[m.group(1).lower()] = m.group(2)
        _dicts[path] = sets
    return _dicts[path]


def text(form, key, default, title="Kelvo"):
    """The window's text of key in the set form (the default when the
    dictionary has none, as the window does)."""
    return _dictionary(title).get(form.lower(), {}).get(key.lower(), default)


def plain(caption):
    """A caption as its accessible name: without the accelerator's "&"."""
    return caption.replace("&", "")


# ---- running ----

def fail(msg):
    print("FAIL: " + msg, flush=True)
    if SHOT:
        subprocess.run(["import", "-window", "root", SHOT + ".fail.png"])
    try:
        desk = pyatspi.Registry.getDesktop(0)
        for i in range(desk.childCount):
            a = desk.getChildAtIndex(i)
            print("  application: %s pid %s" % (a.name, a.get_process_id()), flush=True)
            if a.get_process_id() == PID:
                for n, acc in enumerate(walk(a)):
                    if n > 60:
                        break
                    print("    %s: %s %s" % (acc.getRoleName(), acc.name, showing(acc)), flush=True)
    except Exception as e:
        print("  (no accessibility tree: %s)" % e, flush=True)
    sys.exit(1)


def step(msg):
    print("== " + msg, flush=True)


def wait_for(what, fn, timeout=30.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            v = fn()
        except Exception:  # the accessible tree changes under us
            v = None
        if v:
            return v
        pump(0.2)
    fail("timed out waiting for " + what)


def pump(seconds):
    """Waits, handing the AT-SPI events that come in meanwhile to their
    listeners."""
    ctx = GLib.MainContext.default()
    end = time.time() + seconds
    while True:
        while ctx.iteration(False):
            pass
        if time.time() >= end:
            return
        time.sleep(0.05)


# ---- the accessible tree ----

def app():
    desk = pyatspi.Registry.getDesktop(0)
    for i in range(desk.childCount):
        a = desk.getChildAtIndex(i)
        try:
            if a is not None and a.get_process_id() == PID:
                return a
        except Exception:
            pass
    return None


def walk(acc, depth=0):
    if acc is None or depth > 40:
        return
    yield acc
    try:
        n = acc.childCount
    except Exception:
        return
    for i in range(n):
        try:
            c = acc.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(c, depth + 1)


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def text_of(acc):
    return acc.queryText().getText(0, -1)


def extents(acc):
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def tree():
    a = app()
    for acc in walk(a):
        if acc.getRoleName() in ("tree", "tree table") and showing(acc):
            return acc
    return None


def nodes():
    """The texts of the tree's visible nodes with their accessibles."""
    t = tree()
    out = []
    for acc in walk(t):
        if acc is t:
            continue
        role = acc.getRoleName()
        if role in ("tree item", "table cell", "list item") and acc.name:
            out.append((acc.name, acc))
    return out


def node(name, prefix=False):
    for n, acc in nodes():
        if n == name or (prefix and n.startswith(name)):
            return acc
    return None


def dialog(button):
    """The dialog on the screen that has the push button `button`."""
    a = app()
    for i in range(a.childCount):
        d = a.getChildAtIndex(i)
        if d.getRoleName() == "dialog" and showing(d) and in_dialog(d, "push button", button):
            return d
    return None


def in_dialog(d, role, name):
    """The control of `role` named `name` in the dialog d (a caption's
    accelerator is not part of its accessible name)."""
    for acc in walk(d):
        if acc.getRoleName() == role and acc.name == plain(name) and showing(acc):
            return acc
    return None


# ---- the pointer and the keys ----

def center(acc, in_tree=True):
    e = extents(acc)
    if not in_tree:
        return e.x + e.width // 2, e.y + e.height // 2
    # A deep node's text may run past the tree's right edge: click inside
    # what the tree shows.
    t = extents(tree())
    return min(e.x + e.width // 2, t.x + t.width - 24), e.y + e.height // 2


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def tree_ready():
    """The window is not busy: while the model reads, the tree is off."""
    t = tree()
    return t is not None and t.getState().contains(pyatspi.STATE_ENABLED)


def click(acc, in_tree=True):
    if in_tree:
        wait_for("the tree to take input again", tree_ready, 60)
    x, y = center(acc, in_tree)
    xdo("mousemove", "--sync", str(x), str(y))
    xdo("click", "1")
    time.sleep(0.3)


def key(*keys):
    wait_for("the tree to take input again", tree_ready, 60)
    xdo("key", *keys)
    time.sleep(0.3)


def typed(what):
    """Types what over what the focused field holds. xdotool types a
    character the keyboard map lacks by mapping it to a spare key for the
    moment: the pauses around each let the window read that map before the
    next character changes it (longer on a busy machine, where the keys
    also pass through the accessibility bus)."""
    xdo("key", "ctrl+a")
    for part in re.findall(r"[\x00-\x7f]+|[^\x00-\x7f]", what):
        if not part.isascii():
            time.sleep(0.4)
        xdo("type", "--delay", "20", part)
        if not part.isascii():
            time.sleep(0.8)


# ---- pop-up menus ----

# A pop-up menu is a window of its own that the application's accessible
# does not list: its items are found from the item that takes the focus.
focused = []


def _on_focus(ev):
    if ev.detail1:
        focused.append(ev.source)


def listen():
    """Registers the focus listener, again if it was. The window's
    accessibility bridge learns of listeners from the registry: the list it
    reads as it starts, then the registry's signal for each new one. A
    listener registered in between (this script starts with the window) is
    never told to it, and the window then sends no focus events at all;
    registering again tells it."""
    try:
        pyatspi.Registry.deregisterEventListener(_on_focus, "object:state-changed:focused")
    except Exception:
        pass
    pyatspi.Registry.registerEventListener(_on_focus, "object:state-changed:focused")


def focus_main():
    """Gives the main window the keyboard. Without a window manager nobody
    hands it back when a window over it (the tip of the day) closes."""
    title = text("Main", "_ProductName", "Kelvo浏览器")
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(PID), "--name", "^%s$" % re.escape(title)],
                         capture_output=True, text=True).stdout.split()
    for w in ids:
        subprocess.run(["xdotool", "windowfocus", "--sync", w])
    time.sleep(0.3)


def popup(acc):
    """Opens the pop-up menu of the tree node acc: with the right mouse
    button (the pointer then rests on its first item), or from the keyboard
    (the context-menu key); each again when the window missed it (a key can
    get lost on its way through the accessibility bus)."""
    click(acc)
    for attempt in range(4):
        # A tip of the day that came late stands over the tree.
        close_tip()
        listen()
        focused.clear()
        if attempt % 2 == 0:
            x, y = center(acc)
            xdo("mousemove", "--sync", str(x), str(y))
            xdo("click", "3")
            time.sleep(0.5)
            xdo("mousemove_relative", "--sync", "24", "10")
        else:
            focus_main()
            key("Menu")
            xdo("key", "Down")
        end = time.time() + 8
        while time.time() < end:
            if [f for f in focused if f.getRoleName() == "menu item"]:
                return
            pump(0.2)
        xdo("key", "Escape")
        time.sleep(0.5)
    fail("the pop-up menu did not open")


def menu_item(name):
    for f in reversed(focused):
        for acc in walk(f.parent):
            if acc.getRoleName() == "menu item" and acc.name == plain(name) and showing(acc):
                return acc
    return None


def choose(*path):
    """Clicks the items of the open pop-up menu along path (a submenu opens
    from its item)."""
    for name in path:
        item = wait_for("the menu item " + name, lambda: menu_item(name))
        if not item.getState().contains(pyatspi.STATE_ENABLED):
            fail("the menu item %s is off" % name)
        click(item, in_tree=False)


# ---- the windows ----

def password_box():
    for acc in walk(app()):
        if acc.getRoleName() == "password text" and showing(acc):
            return acc
    return None


def command_editor():
    """The command editor: the one text on the main window that takes
    input."""
    for acc in walk(app()):
        if acc.getRoleName() == "text" and showing(acc) and acc.getState().contains(pyatspi.STATE_EDITABLE):
            return acc
    return None


def messages():
    """What the message pane says (the text that holds MARKER)."""
    for acc in walk(app()):
        if acc.getRoleName() == "text" and MARKER in text_of(acc):
            return text_of(acc)
    return ""


def since(said):
    """What the message pane said after it held `said` characters."""
    m = messages()
    return m[said:] if len(m) >= said else m


def run_statement(statement):
    """Types statement into the command editor and runs it with Ctrl+E;
    returns the length of the message pane before."""
    editor = wait_for("the command editor", command_editor)
    click(editor, in_tree=False)
    typed(statement)
    wait_for("the statement typed", lambda: text_of(editor) == statement, 10)
    said = len(messages())
    xdo("key", "ctrl+e")
    return said


def grid_table():
    for acc in walk(app()):
        if acc.getRoleName() == "table" and showing(acc):
            return acc
    return None


def grid():
    """The result grid's column titles and rows; the empty line at the end
    that takes a new row is left out."""
    g = grid_table()
    if g is None:
        return None
    t = g.queryTable()
    titles = [t.getColumnHeader(c).name for c in range(t.nColumns)]
    rows = [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)] for r in range(t.nRows)]
    if rows and not any(rows[-1]):
        rows.pop()
    return titles, rows


def grid_shows(titles, rows):
    return lambda: grid() == (titles, rows)


def grid_cell(row, title):
    """The accessible of the grid's cell in row (from 0) under title."""
    t = grid_table().queryTable()
    titles = [t.getColumnHeader(c).name for c in range(t.nColumns)]
    return t.getAccessibleAt(row, titles.index(title))


def grid_row_of(title, value):
    titles, rows = grid()
    for i, r in enumerate(rows):
        if r[titles.index(title)] == value:
            return i
    return None


def _boxes(roles):
    """The buttons that each box on the screen (of one of roles) shows."""
    a = app()
    for i in range(a.childCount):
        d = a.getChildAtIndex(i)
        if d.getRoleName() in roles and showing(d):
            yield [acc for acc in walk(d) if acc.getRoleName() == "push button" and showing(acc)]


def box_buttons():
    """The buttons of the message box on the screen (none: None)."""
    return next((buttons for buttons in _boxes(("alert",)) if buttons), None)


def question(yes_names, no_names):
    """The question box on the screen and its Yes and No buttons."""
    for shown in _boxes(("dialog", "alert")):
        buttons = {acc.name: acc for acc in shown}
        yes = [buttons[n] for n in yes_names if n in buttons]
        no = [buttons[n] for n in no_names if n in buttons]
        if yes and no:
            return yes[0], no[0]
    return None


def close_tip():
    """The tip of the day comes up over the window at its first start."""
    next_tip = text("frmTip", "cmdNextTip_Caption", "下一条提示(&N)")
    tip = dialog(next_tip)
    if tip:
        click(in_dialog(tip, "push button", text("frmTip", "cmdOK_Caption", "确定")), in_tree=False)
        wait_for("the tip of the day to close", lambda: dialog(next_tip) is None, 10)
        focus_main()


def shot(path):
    close_tip()
    time.sleep(0.5)
    subprocess.run(["import", "-window", "root", path], check=True)
    print("screenshot: " + path, flush=True)


# ---- the database ----

def mariadb(sql):
    """The rows the mariadb client answers to sql in the test's database."""
    out = subprocess.run(["mariadb", "--no-defaults", "--default-character-set=utf8mb4", "-N", "-B",
                          "--socket=" + os.environ["KELVO_STACK_DB_SOCKET"], "-u" + os.environ["KELVO_STACK_DB_USER"],
                          "-e", sql, DATABASE], env=dict(os.environ, MYSQL_PWD=PASSWORD),
                         check=True, capture_output=True, text=True).stdout
    return [line.split("\t") for line in out.splitlines()]
