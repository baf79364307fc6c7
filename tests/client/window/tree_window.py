#!/usr/bin/python3
"""Drives the real browser window under Xvfb: the pointer and the keys go
through xdotool, what the window shows is read through AT-SPI.

    tree_window.py PID PASSWORD DATABASE REMARK [SHOT]

Logs in to the demo connection (its database DATABASE) from its node, opens the demo database and
its tables folder, opens a table's columns, and checks each step by the
nodes the tree shows. Then, from the tree's pop-up menu, creates the
remarks store, gives the table the remark REMARK in its properties window
(the caller checks what was stored), browses the table with conditions,
and runs a statement with Ctrl+E from the command editor; the rows the grid
shows are checked against what the mariadb client answers (on the socket
KELVO_STACK_DB_SOCKET as KELVO_STACK_DB_USER with PASSWORD). Then in the
table products: an UPDATE run with Ctrl+E and the rows it reports, a cell
edited in the browsed grid, a new row and the identity value it gets, a
delete answered No and then Yes; each checked by what the client reads
back. Last, Cancel stops a slow statement. With SHOT, screenshots of the
screen at the end (SHOT.png), with the properties window open
(SHOT.props.png), after the browse (SHOT.browse.png) and after the new row
(SHOT.edit.png).
Exit status 0 when every step showed what it should."""
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PID, PASSWORD, DATABASE, REMARK = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
SHOT = sys.argv[5] if len(sys.argv) > 5 else ""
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


def dialog(button):
    """The dialog on the screen that has the push button `button`."""
    a = app()
    for i in range(a.childCount):
        d = a.getChildAtIndex(i)
        if d.getRoleName() == "dialog" and showing(d) and in_dialog(d, "push button", button):
            return d
    return None


def in_dialog(d, role, name):
    """The control of `role` named `name` in the dialog d (a caption's "&"
    is not part of its accessible name)."""
    for acc in walk(d):
        if acc.getRoleName() == role and acc.name == name.replace("&", "") and showing(acc):
            return acc
    return None


def close_tip():
    """The tip of the day comes up over the window at its first start."""
    tip = dialog("下一条提示(&N)")
    if tip:
        click(in_dialog(tip, "push button", "确定"), in_tree=False)
        wait_for("the tip of the day to close", lambda: dialog("下一条提示(&N)") is None, 10)


def shot(path):
    close_tip()
    time.sleep(0.5)
    subprocess.run(["import", "-window", "root", path], check=True)
    print("screenshot: " + path, flush=True)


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


def text_of(acc):
    return acc.queryText().getText(0, -1)


def mariadb(sql):
    """The rows the mariadb client answers to sql in the demo database."""
    out = subprocess.run(["mariadb", "--no-defaults", "--default-character-set=utf8mb4", "-N", "-B",
                          "--socket=" + os.environ["KELVO_STACK_DB_SOCKET"], "-u" + os.environ["KELVO_STACK_DB_USER"],
                          "-e", sql, DATABASE], env=dict(os.environ, MYSQL_PWD=PASSWORD),
                         check=True, capture_output=True, text=True).stdout
    return [line.split("\t") for line in out.splitlines()]


def grid():
    """The result grid's column titles and rows; the empty line at the end
    that takes a new row is left out."""
    for acc in walk(app()):
        if acc.getRoleName() == "table" and showing(acc):
            t = acc.queryTable()
            titles = [t.getColumnHeader(c).name for c in range(t.nColumns)]
            rows = [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)] for r in range(t.nRows)]
            if rows and not any(rows[-1]):
                rows.pop()
            return titles, rows
    return None


def grid_shows(titles, rows):
    return lambda: grid() == (titles, rows)


# A pop-up menu is a window of its own that the application's accessible
# does not list: its items are found from the item that takes the focus.
focused = []
pyatspi.Registry.registerEventListener(lambda ev: ev.detail1 and focused.append(ev.source),
                                       "object:state-changed:focused")


def popup(acc):
    """Opens the pop-up menu of the tree node acc from the keyboard."""
    click(acc)
    focused.clear()
    key("Menu")
    xdo("key", "Down")
    wait_for("the pop-up menu", lambda: [f for f in focused if f.getRoleName() == "menu item"])


def menu_item(text):
    for f in reversed(focused):
        for acc in walk(f.parent):
            if acc.getRoleName() == "menu item" and acc.name == text.replace("&", "") and showing(acc):
                return acc
    return None


def choose(*path):
    """Clicks the items of the open pop-up menu along path (a submenu opens
    from its item)."""
    for text in path:
        item = wait_for("the menu item " + text, lambda: menu_item(text))
        if not item.getState().contains(pyatspi.STATE_ENABLED):
            fail("the menu item %s is off" % text)
        click(item, in_tree=False)


def messages():
    """What the message pane says."""
    for acc in walk(app()):
        if acc.getRoleName() == "text" and "连接到" in text_of(acc):
            return text_of(acc)
    return ""


def command_editor():
    """The command editor: the one text on the main window that takes
    input."""
    for acc in walk(app()):
        if acc.getRoleName() == "text" and showing(acc) and acc.getState().contains(pyatspi.STATE_EDITABLE):
            return acc
    return None


def typed(text):
    """Types text over what the focused field holds. xdotool types a
    character the keyboard map lacks by mapping it to a spare key for the
    moment: the pause after each lets the window read that map before the
    next character changes it."""
    xdo("key", "ctrl+a")
    for part in re.findall(r"[\x00-\x7f]+|[^\x00-\x7f]", text):
        xdo("type", "--delay", "20", part)
        if not part.isascii():
            time.sleep(0.3)


close_tip()

step("create the remarks store from the database's pop-up menu")
popup(db)
said = len(messages())
choose("创建备注数据库")
wait_for("the remarks store", lambda: "成功" in messages()[said:].partition("正在创建备注数据库")[2], 60)
wait_for("the tree to take input again", tree_ready, 60)

step("the table's properties: a remark typed and saved")
popup(table)
choose("属性(&R)")
props = wait_for("the properties window", lambda: dialog("保存(&S)"))
name = in_dialog(props, "text", "对象名称:")
if name is None or text_of(name).split(".")[-1] != "customers":
    fail("the properties window names %r" % (name and text_of(name)))
remark = in_dialog(props, "text", "备注:")
click(remark, in_tree=False)
typed(REMARK)
wait_for("the remark typed", lambda: text_of(remark) == REMARK, 10)
if SHOT:
    shot(SHOT + ".props.png")
click(in_dialog(props, "push button", "保存(&S)"), in_tree=False)
# Saved, the window closes; an error would keep it open.
wait_for("the properties window to close", lambda: dialog("保存(&S)") is None, 30)

step("browse the table with conditions")
where = ["id > 1 -- skip the first", "AND id < 6"]
order = "id DESC"
popup(table)
choose("浏览(&B)", "表(视图)内容")
cond = wait_for("the browse conditions window", lambda: dialog("取消"))
click(in_dialog(cond, "text", "WHERE"), in_tree=False)
typed(where[0])
xdo("key", "Return")
xdo("type", "--delay", "20", where[1])
click(in_dialog(cond, "text", "ORDER BY"), in_tree=False)
typed(order)
# Ticked, the check hands the focus to the number of rows.
click(in_dialog(cond, "check box", "LIMIT"), in_tree=False)
typed("2")
click(in_dialog(cond, "push button", "确定"), in_tree=False)
wait_for("the browse conditions window to close", lambda: dialog("取消") is None, 30)
# The comment ends at its line: the second condition still counts.
expected = mariadb("SELECT * FROM customers WHERE %s\n%s ORDER BY %s LIMIT 2" % (where[0], where[1], order))
if len(expected) != 2:
    fail("the client answers %r" % expected)
wait_for("the browsed rows %r" % expected,
         grid_shows(["id", "name", "city", "email", "joined"], expected), 60)
if SHOT:
    shot(SHOT + ".browse.png")

step("a statement run with Ctrl+E from the command editor")
statement = "SELECT COUNT(*) AS n FROM customers"
editor = wait_for("the command editor", command_editor)
click(editor, in_tree=False)
typed(statement)
wait_for("the statement typed", lambda: text_of(editor) == statement, 10)
xdo("key", "ctrl+e")
count = mariadb(statement)
wait_for("the count %r" % count, grid_shows(["n"], count), 60)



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


step("an UPDATE run with Ctrl+E reports the rows it changed")
teas = mariadb("SELECT stock FROM products WHERE code LIKE 'TEA-%' ORDER BY code")
said = run_statement("UPDATE products SET stock = stock + 7 WHERE code LIKE 'TEA-%'")
wait_for("the rows affected and success", lambda: "影响行数:2" in since(said) and "执行命令成功" in since(said), 60)
wait_for("the tree to take input again", tree_ready, 60)
now = mariadb("SELECT stock FROM products WHERE code LIKE 'TEA-%' ORDER BY code")
if now != [[str(int(r[0]) + 7)] for r in teas]:
    fail("the stock before %r, after %r" % (teas, now))


def grid_table():
    for acc in walk(app()):
        if acc.getRoleName() == "table" and showing(acc):
            return acc
    return None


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


step("a cell edited in the browsed grid")
products = wait_for("the table products", lambda: node("products"))
popup(products)
choose("浏览(&B)", "表(视图)内容")
cond = wait_for("the browse conditions window", lambda: dialog("取消"))
click(in_dialog(cond, "push button", "确定"), in_tree=False)
wait_for("the browse conditions window to close", lambda: dialog("取消") is None, 30)
ptitles = ["id", "code", "title", "price", "stock", "note"]
wait_for("the products in the grid", lambda: grid() and grid()[0] == ptitles
         and len(grid()[1]) == len(mariadb("SELECT id FROM products")), 60)
edited = "O'Brien\\"
row = grid_row_of("code", "TEA-0002")
click(grid_cell(row, "title"), in_tree=False)
typed(edited)
xdo("key", "Down")
wait_for("the edited title stored", lambda: mariadb(
    "SELECT COUNT(*) FROM products WHERE code = 'TEA-0002' AND title = 'O''Brien\\\\'") == [["1"]], 30)
wait_for("the edited title shown", lambda: grid()[1][row][ptitles.index("title")] == edited, 10)

step("a new row gets the identity value the database assigns")
key("ctrl+n")
fresh = ["", "TST-0001", "新行 row", "1.50", "3", "note"]
click(wait_for("the new row at the top", lambda: not any(grid()[1][0]) and grid_cell(0, "code")), in_tree=False)
for i, v in enumerate(fresh[1:]):
    if i:
        xdo("key", "Tab")
    typed(v)
xdo("key", "Return")
added = wait_for("the new row stored", lambda: mariadb(
    "SELECT id, code, title, price, stock, note FROM products WHERE code = 'TST-0001'"), 30)
if added[0][0] != mariadb("SELECT MAX(id) FROM products")[0][0] or added[0][1:] != fresh[1:]:
    fail("the client answers %r for the new row" % added)
wait_for("the identity value %s in the grid" % added[0][0], lambda: grid()[1][0] == added[0], 30)
if SHOT:
    shot(SHOT + ".edit.png")

step("a delete asks first")


def question():
    """The question box on the screen and its Yes and No buttons."""
    a = app()
    for i in range(a.childCount):
        d = a.getChildAtIndex(i)
        if d.getRoleName() in ("dialog", "alert") and showing(d):
            buttons = {acc.name: acc for acc in walk(d) if acc.getRoleName() == "push button" and showing(acc)}
            yes = [buttons[n] for n in ("是(Y)", "是", "Yes") if n in buttons]
            no = [buttons[n] for n in ("否(N)", "否", "No") if n in buttons]
            if yes and no:
                return yes[0], no[0]
    return None


def delete_row(answer):
    row = grid_row_of("code", "TST-0001")
    click(grid_cell(row, "code"), in_tree=False)
    xdo("key", "ctrl+y")
    yes, no = wait_for("the question box", question, 30)
    click(yes if answer else no, in_tree=False)
    wait_for("the question box to close", lambda: question() is None, 30)


delete_row(False)
pump(1)
if mariadb("SELECT COUNT(*) FROM products WHERE code = 'TST-0001'") != [["1"]]:
    fail("the row is gone after No")
if grid_row_of("code", "TST-0001") is None:
    fail("the grid lost the row after No")
delete_row(True)
wait_for("the row deleted", lambda: mariadb("SELECT COUNT(*) FROM products WHERE code = 'TST-0001'") == [["0"]], 30)
wait_for("the row gone from the grid", lambda: grid_row_of("code", "TST-0001") is None, 30)

step("Cancel stops a slow statement")


def cancel_button():
    for acc in walk(app()):
        if acc.getRoleName() in ("push button", "toggle button") and showing(acc) and \
                "中止执行SQL语句" in (acc.name, acc.description):
            return acc
    return None


# Found while idle: a walk over the window takes long while it is busy.
button = wait_for("the Cancel button", cancel_button, 10)
said = run_statement("SELECT SLEEP(30)")
began = time.time()
wait_for("the window busy", lambda: not tree_ready(), 10)
wait_for("the Cancel button on", lambda: button.getState().contains(pyatspi.STATE_ENABLED), 10)
time.sleep(max(0.0, began + 1 - time.time()))
click(button, in_tree=False)
wait_for("the window ready again", tree_ready, 5)
print("ready again %.1f s after Ctrl+E" % (time.time() - began), flush=True)
wait_for("the cancel in the messages", lambda: "被取消!" in since(said), 5)

if SHOT:
    shot(SHOT + ".png")
print("PASS", flush=True)
