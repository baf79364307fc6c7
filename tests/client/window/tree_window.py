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
import sys
import time

import pyatspi

import window_lib as lib
from window_lib import (choose, click, command_editor, dialog, fail, grid, grid_cell, grid_row_of, grid_shows,
                        in_dialog, key, mariadb, messages, node, nodes, password_box, popup, pump, run_statement, shot,
                        showing, since, step, text_of, tree, tree_ready, typed, wait_for, walk, xdo, app, close_tip)

PID, PASSWORD, DATABASE, REMARK = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
SHOT = sys.argv[5] if len(sys.argv) > 5 else ""
CONN = "kelvo_demo (MariaDB)"
lib.setup(PID, SHOT, DATABASE, PASSWORD, os.path.join(os.environ.get("KELVO_BIN_DIR", ""), "Lang"), 2052)


step("the window and its tree")
wait_for("the window's accessible tree", tree, 60)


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


step("an UPDATE run with Ctrl+E reports the rows it changed")
teas = mariadb("SELECT stock FROM products WHERE code LIKE 'TEA-%' ORDER BY code")
said = run_statement("UPDATE products SET stock = stock + 7 WHERE code LIKE 'TEA-%'")
wait_for("the rows affected and success", lambda: "影响行数:2" in since(said) and "执行命令成功" in since(said), 60)
wait_for("the tree to take input again", tree_ready, 60)
now = mariadb("SELECT stock FROM products WHERE code LIKE 'TEA-%' ORDER BY code")
if now != [[str(int(r[0]) + 7)] for r in teas]:
    fail("the stock before %r, after %r" % (teas, now))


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
    """The question box on the screen and its Yes and No buttons (Qt's own
    texts, in Chinese)."""
    return lib.question(("是(Y)", "是"), ("否(N)", "否"))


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
