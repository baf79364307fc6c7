#!/usr/bin/python3
"""Drives the real browser window under Xvfb: the pointer and the keys go
through xdotool, what the window shows is read through AT-SPI.

    tree_window.py PID PASSWORD DATABASE [SHOT]

Logs in to the demo connection (its database DATABASE) from its node, opens the demo database and
its tables folder, opens a table's columns, and checks each step by the
nodes the tree shows. With SHOT, a screenshot of the screen at the end.
Exit status 0 when every step showed what it should."""
import subprocess
import sys
import time

import pyatspi

PID, PASSWORD, DATABASE = int(sys.argv[1]), sys.argv[2], sys.argv[3]
SHOT = sys.argv[4] if len(sys.argv) > 4 else ""
CONN = "kelvo_demo (MariaDB)"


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
        time.sleep(0.2)
    fail("timed out waiting for " + what)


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


def node(text, prefix=False):
    for name, acc in nodes():
        if name == text or (prefix and name.startswith(text)):
            return acc
    return None


def center(acc, in_tree=True):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if not in_tree:
        return e.x + e.width // 2, e.y + e.height // 2
    # A deep node's text may run past the narrow tree's right edge: click
    # inside what the tree shows.
    t = tree().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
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


step("the window and its tree")
wait_for("the window's accessible tree", tree, 60)


def tip_ok():
    for acc in walk(app()):
        if acc.getRoleName() == "push button" and acc.name == "确定" and showing(acc):
            return acc
    return None


# Room for the deep nodes: the user drags the splitter to the right.
t = tree().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
xdo("mousemove", "--sync", str(t.x + t.width + 2), str(t.y + 300))
xdo("mousedown", "1")
xdo("mousemove", "--sync", str(t.x + t.width + 120), str(t.y + 300))
xdo("mousemove", "--sync", str(t.x + 420), str(t.y + 300))
xdo("mouseup", "1")
time.sleep(0.5)

group = wait_for("the group Kelvo Demo", lambda: node("Kelvo Demo"))
click(group)
key("Right")
conn = wait_for("the node " + CONN, lambda: node(CONN))

step("log in from the connection's node")
click(conn)


def password_box():
    a = app()
    for acc in walk(a):
        if acc.getRoleName() == "password text" and showing(acc):
            return acc
    return None


box = wait_for("the login dialog's password box", password_box)
click(box, in_tree=False)
xdo("type", "--delay", "20", PASSWORD)
xdo("key", "Return")
dbs = wait_for("the databases folder", lambda: node("数据库", prefix=True), 60)
db = wait_for("the node " + DATABASE, lambda: node(DATABASE), 30)

step("open the database and its tables folder")
click(db)
key("Right")
tables = wait_for("the tables folder", lambda: node("表", prefix=True))
click(tables)
wait_for("the table count on the folder", lambda: node("表(", prefix=True), 30)
key("Right")
# MySQL lists the tables below their owner.
owner = wait_for("the owner node", lambda: node("dbo(", prefix=True))
click(owner)
key("Right")
table = wait_for("the table customers", lambda: node("customers"))

step("open the table's columns")
click(table)
# Enter loads the selected node as a click does (nothing more when the
# click loaded it already).
key("Return")
key("Right")
cols = wait_for("the columns folder", lambda: node("列", prefix=True), 30)
click(cols)
key("Right")
names = wait_for("the columns of customers",
                 lambda: [n for n, _ in nodes() if n.split(" ")[0].split("(")[0] in ("id", "name", "email")], 30)
shown = sorted({n.split(" ")[0].split("(")[0] for n in names})
if shown != ["email", "id", "name"]:
    fail("columns shown: %r" % names)
print("columns shown: " + ", ".join(names), flush=True)
if SHOT:
    # The tip of the day stands over the window since the first start.
    if tip_ok():
        click(tip_ok(), in_tree=False)
    time.sleep(0.5)
    subprocess.run(["import", "-window", "root", SHOT], check=True)
    print("screenshot: " + SHOT, flush=True)
print("PASS", flush=True)
