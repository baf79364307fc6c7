#!/usr/bin/python3
"""A newcomer's first session in the real browser window, in one language:
the window as it first opens (no window state stored), a new connection
made with the connection dialog and opened by clicking its node, every node
down to the columns of the table customers read in full without widening
anything, a statement and an UPDATE, a find with F3, a disconnect and a
reconnect that keeps the script, and the exit.

    first_session.py PID LANG_ID PASSWORD DATABASE [SHOT]

LANG_ID is the window's language (1033 English, 2052 Chinese): the texts
looked for come from the shipped dictionaries of that language
(KELVO_BIN_DIR/Lang). In English no text of the window holds a Chinese
character (the database's data aside); in either language the message
boxes' buttons are in the window's language. With SHOT, screenshots:
SHOT.start.png (the window as it opens), SHOT.tree.png (the tree opened to
the columns) and SHOT.end.png. Exit status 0 when every step showed what it
should."""
import os
import re
import subprocess
import sys
import time

import pyatspi

import window_lib as lib
from window_lib import (app, box_buttons, choose, click, command_editor, dialog, extents, fail, grid_shows, in_dialog,
                        key, mariadb, node, nodes, password_box, popup, pump, run_statement, shot, showing, since, step,
                        text, text_of, tree, tree_ready, typed, wait_for, walk, xdo)

PID, LANG_ID, PASSWORD, DATABASE = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
SHOT = sys.argv[5] if len(sys.argv) > 5 else ""
lib.setup(PID, SHOT, DATABASE, PASSWORD, os.path.join(os.environ["KELVO_BIN_DIR"], "Lang"), LANG_ID)
ENGLISH = LANG_ID == 1033
CHINESE = re.compile("[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff00-\uffef]")
URL, HANDKEY, USER = os.environ["KELVO_STACK_URL"], os.environ["KELVO_STACK_HANDKEY"], os.environ["KELVO_STACK_DB_USER"]
HOST = re.search(r"host=([^;]*)", os.environ["KELVO_STACK_DEMO_CONN"]).group(1)


def main_text(key_, default):
    return text("Main", key_, default)


def model_text(key_, default):
    return text("Main", key_, default, title="KelvoMain")


def box_in_language(buttons, what):
    """Qt's own button texts speak the window's language."""
    names = [b.name for b in buttons]
    chinese = all(CHINESE.search(n) for n in names)
    if ENGLISH == chinese or not names:
        fail("the buttons of %s read %r" % (what, names))
    print("%s: buttons %r" % (what, names), flush=True)


def menu_command(menu, item):
    """Chooses item in the main menu's menu with the pointer."""
    name = lib.plain(text("frmMain", menu + "_Caption", ""))
    bar = wait_for("the menu bar", lambda: [a for a in walk(app()) if a.getRoleName() == "menu bar"], 10)[0]
    top = wait_for("the menu " + name, lambda: [a for a in walk(bar) if a.getRoleName() == "menu item"
                                               and a.name == name and showing(a)], 10)[0]
    want = lib.plain(text("frmMain", item + "_Caption", ""))

    def shown():
        return [a for a in walk(top) if a.getRoleName() == "menu item" and a.name == want and showing(a)]

    # Opened again when a busy machine let the click go by.
    entry = None
    for _ in range(3):
        click(top, in_tree=False)
        end = time.time() + 10
        while entry is None and time.time() < end:
            found = shown()
            entry = found[0] if found else None
            pump(0.2)
        if entry is not None:
            break
        xdo("key", "Escape")
        time.sleep(0.5)
    if entry is None:
        fail("the menu item %s did not show" % want)
    if not entry.getState().contains(pyatspi.STATE_ENABLED):
        fail("the menu item %s is off" % want)
    click(entry, in_tree=False)


def frame():
    for acc in walk(app()):
        if acc.getRoleName() == "frame" and showing(acc):
            return acc
    return None


# ---- the window as it opens ----

step("the window as a newcomer first sees it")
wait_for("the window's accessible tree", tree, 60)
# The tip of the day comes at the first start, once the window stands.
next_tip = text("frmTip", "cmdNextTip_Caption", "下一条提示(&N)")
for _ in range(75):
    if dialog(next_tip):
        break
    pump(0.2)
lib.close_tip()
f = extents(wait_for("the main window", frame))
if f.width < 1100 or f.height < 680:
    fail("the window opens %dx%d on a 1280x800 screen" % (f.width, f.height))
print("window: %dx%d at %d,%d" % (f.width, f.height, f.x, f.y), flush=True)
if SHOT:
    shot(SHOT + ".start.png")

# ---- a new connection ----

step("a new connection made in the connection dialog")
group = wait_for("the group Kelvo Demo", lambda: node("Kelvo Demo"))
click(group)
key("Right")
popup(group)
choose(text("frmMain", "pmuBrowDB_NewConn_Caption", "新建数据库连接..."))
ok = text("frmKelvoConnSet", "cmdOK_Caption", "确定")
options = text("frmKelvoConnSet", "cmdOptions_Caption", "选项(&O)->")
dlg = wait_for("the connection dialog", lambda: dialog(options))
name = in_dialog(dlg, "text", text("frmKelvoConnSet", "lblDBConnName_Caption", "名称:"))
conn_name = text_of(name)
if not conn_name.startswith("Kelvo Demo-"):
    fail("the new connection is offered the name %r" % conn_name)
click(in_dialog(dlg, "text", text("frmKelvoConnSet", "lblConnUrl_Caption", "脚本URL:")), in_tree=False)
typed(URL)
xdo("key", "Tab")
# The driver guessed from the URL ([PHP]MySQL) shows its parameters, host
# and database.


def parameters():
    for a in walk(dlg):
        if a.getRoleName() == "table" and showing(a):
            g = a.queryTable()
            if "host" in [g.getAccessibleAt(r, 0).name for r in range(g.nRows)]:
                return g
    return None


grid = wait_for("the parameters of [PHP]MySQL", parameters, 10)
for r in range(grid.nRows):
    param = grid.getAccessibleAt(r, 0).name
    value = {"host": HOST, "database": DATABASE}.get(param)
    if value is None:
        continue
    click(grid.getAccessibleAt(r, 1), in_tree=False)
    xdo("key", "F2")
    typed(value)
    xdo("key", "Return")
click(in_dialog(dlg, "push button", options), in_tree=False)
click(wait_for("the handshake box", lambda: in_dialog(dlg, "text", text("frmKelvoConnSet", "lblHandKey_Caption",
                                                                       "握手串:"))), in_tree=False)
typed(HANDKEY)
click(in_dialog(dlg, "push button", ok), in_tree=False)
# A handshake is set: the dialog says what it means first.
buttons = wait_for("the handshake note", box_buttons, 10)
box_in_language(buttons, "the handshake note")
click(buttons[0], in_tree=False)
wait_for("the connection dialog to close", lambda: dialog(options) is None, 10)

step("log in by clicking the new connection")
conn = wait_for("the node " + conn_name, lambda: node(conn_name))
click(conn)
login = wait_for("the login dialog", password_box, 20)
user = None
for acc in walk(app()):
    if acc.getRoleName() == "text" and acc.name == lib.plain(text("frmKelvoLogin", "lblUid_Caption", "用户名:")):
        user = acc
click(user, in_tree=False)
typed(USER)
click(login, in_tree=False)
xdo("type", "--delay", "20", PASSWORD)
xdo("key", "Return")

# ---- the tree to the columns ----

step("every node down to the columns of customers")
dbs = wait_for("the databases folder", lambda: node(main_text("_DBs", "数据库"), prefix=True), 60)
db = wait_for("the node " + DATABASE, lambda: node(DATABASE), 30)
click(db)
key("Right")
tables_text = model_text("_Tables", "表")
tables = wait_for("the tables folder", lambda: node(tables_text, prefix=True))
click(tables)
wait_for("the table count on the folder", lambda: node(tables_text + "(", prefix=True), 30)
key("Right")
owner = wait_for("the owner node", lambda: node("dbo(", prefix=True))
click(owner)
key("Right")
table = wait_for("the table customers", lambda: node("customers"))
click(table)
key("Right")
cols_text = model_text("_Cols", "列")
cols = wait_for("the columns folder", lambda: node(cols_text, prefix=True), 30)
click(cols)
key("Right")
names = wait_for("the columns of customers",
                 lambda: [n for n, _ in nodes() if n.split(" ")[0].split("(")[0] in ("id", "name", "email")], 30)
pump(1)
# Nothing widened: each node's row ends inside the tree (no name cut, no
# horizontal scrolling needed).
t = extents(tree())
for n, acc in nodes():
    e = extents(acc)
    if e.width > 0 and e.x + e.width > t.x + t.width + 1:
        fail("the node %r runs past the tree's edge (%d > %d)" % (n, e.x + e.width, t.x + t.width))
print("tree %d px wide; nodes: %s" % (t.width, " | ".join(n for n, _ in nodes())), flush=True)
if SHOT:
    shot(SHOT + ".tree.png")

# ---- statements ----

step("a statement and an UPDATE from the command editor")
editor = wait_for("the command editor", command_editor)
ed = extents(editor)
if ed.height < f.height * 0.2:
    fail("the command editor is %d px high in a window %d px high" % (ed.height, f.height))
print("command editor: %dx%d" % (ed.width, ed.height), flush=True)


count = mariadb("SELECT COUNT(*) AS n FROM customers")
run_statement("SELECT COUNT(*) AS n FROM customers")
wait_for("the count %r" % count, grid_shows(["n"], count), 60)
said = run_statement("UPDATE products SET stock = stock + 1 WHERE code LIKE 'TEA-%'")
affected = main_text("_RowsAffected", "影响行数") + ":2"
done = main_text("_ExecOK", "执行命令成功")
wait_for("'%s' and '%s'" % (affected, done), lambda: affected in since(said) and done in since(said), 60)
wait_for("the tree to take input again", tree_ready, 60)

step("find with F3")
statement = "SELECT name FROM customers WHERE name LIKE '%a%'"
click(editor, in_tree=False)
typed(statement)
menu_command("mnuEdit", "mnuEdit_Find")
find_box = wait_for("the find window", lambda: [a for a in walk(app()) if a.getRoleName() == "text" and showing(a)
                                                and a.name == lib.plain(text("frmReplace", "lblFind_Caption",
                                                                             "查找内容:"))])[0]
click(find_box, in_tree=False)
typed("name")
xdo("key", "Escape")
click(editor, in_tree=False)
xdo("key", "ctrl+Home")
hits = []
for _ in range(2):
    xdo("key", "F3")
    pump(0.5)
    hits.append(tuple(editor.queryText().getSelection(0)))
first = statement.find("name")
if hits != [(first, first + 4), (statement.find("name", first + 1), statement.find("name", first + 1) + 4)]:
    fail("F3 selected %r in %r" % (hits, statement))
print("F3 selected %r" % hits, flush=True)

# ---- disconnect and reconnect ----

step("disconnect, then reconnect with the script kept")
popup(conn)
choose(text("frmMain", "pmuBrowDB_DisConn_Caption", "断开连接"))
wait_for("the connection's subtree gone", lambda: node(main_text("_DBs", "数据库"), prefix=True) is None, 10)
if command_editor() is not None:
    fail("the command editor still stands after the last connection closed")
# A click on the closed connection opens it again.
click(wait_for("the node " + conn_name, lambda: node(conn_name)))
# The password of this session is offered again: typed over.
click(wait_for("the login dialog", password_box, 20), in_tree=False)
typed(PASSWORD)
xdo("key", "Return")
wait_for("the databases folder again", lambda: node(main_text("_DBs", "数据库"), prefix=True), 60)
editor = wait_for("the command editor again", command_editor)
if text_of(editor) != statement:
    fail("after the reconnect the editor holds %r" % text_of(editor))

# ---- English means English ----

if ENGLISH:
    step("no window text holds a Chinese character")
    remark = main_text("_Remark", "备注") + ":"
    # The names of databases are data too: other tests make databases with
    # Chinese names (all named kelvo_…) on the shared stack while this runs.
    databases = {row[0] for row in mariadb("SHOW DATABASES")}
    found = []
    for acc in walk(app()):
        role = acc.getRoleName()
        if role == "table cell":
            continue  # the database's data
        texts = [acc.name or "", acc.description or ""]
        if role in ("text", "label", "status bar") and acc is not editor:
            try:
                texts.append(text_of(acc))
            except Exception:
                pass
        for s in texts:
            # The selected object's remark is the database's data too; the
            # language menu names each language in its own language.
            if role == "menu item" and s.startswith("中文("):
                continue
            if s in databases or s.startswith("kelvo_"):
                continue
            if CHINESE.search(s) and not s.startswith(remark):
                found.append("%s: %s" % (role, s))
    if found:
        fail("Chinese in the English window:\n  " + "\n  ".join(sorted(set(found))))

if SHOT:
    shot(SHOT + ".end.png")

# ---- the exit ----

step("exit: the changed script is offered for saving")
menu_command("mnuFile", "mnuFile_Exit")
buttons = wait_for("the save question", box_buttons, 10)
box_in_language(buttons, "the save question")
no = [b for b in buttons if b.name in ("No", "否(N)", "否")]
if not no:
    fail("no No button: %r" % [b.name for b in buttons])
click(no[0], in_tree=False)
end = time.time() + 20
while time.time() < end and subprocess.run(["kill", "-0", str(PID)], capture_output=True).returncode == 0:
    time.sleep(0.2)
print("PASS", flush=True)
