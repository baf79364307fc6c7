#!/usr/bin/python3
"""kelvo-cli's interactive prompt on a pseudo-terminal, against the private
gateway stack: a select shown as a boxed table, a statement over several
lines, an error that leaves the prompt running, a statement with a password
kept out of the history file, Ctrl+C dropping a half-typed line, then \\q;
the next session recalls the history (Ctrl+P) and Ctrl+D leaves.

usage: test_cli_prompt_pty.py KELVO_CLI   (KELVO_STACK_ENV names stack.env;
KELVO_STACK_WEB=fpm picks the nginx + php-fpm front)
"""
import os
import pty
import select
import shlex
import stat
import subprocess
import sys
import tempfile
import termios
import time


def stack_env():
    values = {}
    with open(os.environ["KELVO_STACK_ENV"], encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#") or "=" not in line:
                continue
            name, value = line.split("=", 1)
            parts = shlex.split(value)
            values[name] = parts[0] if parts else ""
    return values


def root_sql(env, sql):
    subprocess.run(["mariadb", "--no-defaults", "--socket=" + env["KELVO_STACK_DB_SOCKET"], "--user=root",
                    "--default-character-set=utf8mb4", "--batch"], input=sql.encode(), check=True,
                   env=dict(os.environ, MYSQL_PWD=env["KELVO_STACK_DB_ROOT_PWD"]))


class Session:
    """kelvo-cli with a pseudo-terminal as its standard input, output and error."""

    def __init__(self, argv, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(argv[0], argv, env)
        self.seen = b""

    def expect(self, text, timeout=30):
        want = text.encode()
        deadline = time.time() + timeout
        while want not in self.seen:
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError("no %r in the output:\n%s" % (text, self.seen.decode(errors="replace")))
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError("the program ended before %r:\n%s" % (text, self.seen.decode(errors="replace")))
                self.seen += chunk
        at = self.seen.index(want) + len(want)
        before, self.seen = self.seen[:at], self.seen[at:]
        return before.decode(errors="replace")

    def send(self, text, timeout=30, editor=True):
        # Keys typed before the line editor has the terminal in its own mode
        # go through the kernel's line editing (a Ctrl+D there can be lost):
        # wait until canonical input is off, as for a person at the keyboard.
        # editor=False: keys for a running statement, such as Ctrl+C, wait
        # until the editor has given the terminal back.
        deadline = time.time() + timeout
        while bool(termios.tcgetattr(self.fd)[3] & termios.ICANON) == editor:
            if time.time() > deadline:
                raise AssertionError("the terminal mode never changed")
            time.sleep(0.01)
        os.write(self.fd, text.encode())

    def wait(self, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            # Keep reading so that the program is never blocked on a full terminal.
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.seen += os.read(self.fd, 4096)
                except OSError:
                    pass
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, 9)
        raise AssertionError("the program did not end:\n" + self.seen.decode(errors="replace"))


def check(cond, what, text=""):
    if not cond:
        raise AssertionError(what + ("\n" + text if text else ""))


def main():
    cli = sys.argv[1]
    env = stack_env()
    front = os.environ.get("KELVO_STACK_WEB", "")
    url = env["KELVO_STACK_FPM_URL"] if front == "fpm" else env["KELVO_STACK_URL"]
    # The stack's user may use the kelvo_it_ databases; each front's run
    # has its own.
    db = "kelvo_it_" + (front + "_" if front else "") + "prompt_%d" % os.getpid()
    root_sql(env, "DROP DATABASE IF EXISTS `%s`; CREATE DATABASE `%s` CHARACTER SET utf8mb4;" % (db, db))
    root_sql(env, "USE `%s`; CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), note VARCHAR(20));"
                  "INSERT INTO t VALUES (1, '中文', NULL), (22, 'ab😀', 'x');" % db)
    try:
        with tempfile.TemporaryDirectory() as home:
            data = os.path.join(home, "data")
            child_env = {"HOME": home, "PATH": "/usr/bin:/bin", "TERM": "dumb", "LANG": "C.UTF-8",
                         "KELVO_PWD": env["KELVO_STACK_DB_PWD"], "KELVO_HANDKEY": env["KELVO_STACK_HANDKEY"]}
            argv = [cli, "--url", url, "--driver", env["KELVO_STACK_DRIVER"], "--data-path", data, "--conn",
                    "host=127.0.0.1:%s;database=%s;uid=%s;" % (env["KELVO_STACK_DB_PORT"], db,
                                                              env["KELVO_STACK_DB_USER"])]
            s = Session(argv, child_env)
            s.expect("kelvo> ")

            # A select: the boxed table, numbers on the right, NULL, wide characters.
            s.send("select id, name, note from t order by id;\n")
            out = s.expect("rows in set")
            for line in ["+----+------+------+", "| id | name | note |", "|  1 | 中文 | NULL |",
                         "| 22 | ab😀 | x    |"]:
                check(line in out, "table line missing: " + line, out)
            check(out.endswith("2 rows in set"), "summary", out)
            s.expect("kelvo> ")

            # A statement over three lines, a ";" inside quotes on the way.
            s.send("select 'a;b' as x,\n")
            s.expect("    -> ")
            s.send("  'it''s' as y\n")
            s.expect("    -> ")
            s.send(";\n")
            out = s.expect("1 row in set")
            check("| a;b | it's |" in out, "multi-line result", out)
            s.expect("kelvo> ")

            # An error is printed and the prompt goes on.
            s.send("selec 1;\n")
            out = s.expect("kelvo> ")
            check("ERROR: " in out and "1064" in out, "error text", out)

            # A statement that changes rows, and one with a password.
            s.send("update t set note = 'y' where id = 22;\n")
            out = s.expect("kelvo> ")
            check("Query OK, 1 row affected" in out, "rows affected", out)
            s.send("select 'IDENTIFIED BY hunter2' as z;\n")
            s.expect("1 row in set")
            s.expect("kelvo> ")

            # Ctrl+C at the prompt drops the line being typed.
            s.send("select 'dropped\x03")
            s.expect("kelvo> ")
            s.send("select 'kept' as k;\n")
            out = s.expect("1 row in set")
            check("| kept |" in out and "dropped" not in out.split("kept")[-1], "the line after Ctrl+C", out)
            s.expect("kelvo> ")

            s.send("\\q\n")
            s.expect("Bye")
            code = s.wait()
            check(code == 0, "exit code after \\q: %d" % code)

            history = os.path.join(data, "kelvo-cli.history")
            check(os.path.exists(history), "no history file " + history)
            mode = stat.S_IMODE(os.stat(history).st_mode)
            check(mode == 0o600, "history file mode %o" % mode)
            with open(history, "rb") as f:
                text = f.read().decode(errors="replace")
            check("update" in text, "statement missing from the history", text)
            check("hunter2" not in text, "a password statement in the history", text)

            # The history comes back in the next session: Ctrl+P recalls the
            # last statement kept, and Enter runs it.
            s = Session(argv, child_env)
            s.expect("kelvo> ")
            s.send("\x10\n")
            out = s.expect("1 row in set")
            check("select 'kept' as k;" in out and "| kept |" in out, "recalled statement", out)
            s.expect("kelvo> ")
            # Ctrl+D leaves.
            s.send("\x04")
            code = s.wait()
            check(code == 0, "exit code after Ctrl+D: %d" % code)
    finally:
        root_sql(env, "DROP DATABASE IF EXISTS `%s`;" % db)
    print("ok")


if __name__ == "__main__":
    main()
