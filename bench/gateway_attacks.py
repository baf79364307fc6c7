#!/usr/bin/python3
"""The attacks on the gateways' bounds, repeatable, against a running stack.

    bench/gateway_attacks.py STACK_DIR [--front php|fpm|jsp] [--scripts DIR] [--only 1,2,...]

STACK_DIR is a stack started by scripts/stack/kelvo_stack.sh (with --fpm
and --tomcat for those fronts). Each attack runs on a copy of the gateway
from DIR (default build/bin/Script) placed in the front's web root, so that
it has its own failure counts and kept results; the copies are removed at
the end. Every attack needs only loopback and a bounded number of requests.
It prints one figure per attack:

  1  kept results: six results of 64 MB in one statement text, and 5000
     results without rows in another (an account with no table rights):
     bytes and files kept after each, and the seconds they took
  2  continuations: 40 wrong passwords on a copy with a limit of 3, then
     the right one: guesses answered without a lockout, rows returned
  3  a silent port: logins to a port that accepts and never answers
     (ConnTimeout 3, CmdTimeout 120, the client's default), as many at once as the front has
     workers and two more: seconds each held its worker, and the wait of
     an ordinary request sent meanwhile
  4  kept links: 60 user names logging in to a server that takes every
     login: connections still open to it afterwards
  5  behind a proxy on this computer: three wrong handshakes of one client
     (X-Forwarded-For), then the right handshake of another, on a copy
     with a limit of 3, without and with the trusted-proxy setting
  8  many addresses: one wrong handshake from each of 2000 loopback
     addresses (127.1.x.y): files and bytes of the failure counts, seconds
"""
import argparse
import hashlib
import os
import re
import shlex
import shutil
import socket
import struct
import subprocess
import threading
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))


def load_env(stack_dir):
    env = {}
    for line in open(os.path.join(stack_dir, "stack.env"), encoding="utf-8"):
        k, _, v = line.rstrip("\n").partition("=")
        if k:
            env[k] = shlex.split(v)[0] if v else ""
    return env


class Front:
    def __init__(self, env, front, scripts):
        self.env, self.front, self.scripts = env, front, scripts
        pre = {"php": "KELVO_STACK_", "fpm": "KELVO_STACK_FPM_", "jsp": "KELVO_STACK_JSP_"}[front]
        self.url, self.root = env[pre + "URL"], env[pre + "WEB_ROOT"]
        self.tmp = {"php": env["KELVO_STACK_DIR"] + "/tmp", "fpm": env.get("KELVO_STACK_FPM_TMP", ""),
                    "jsp": env.get("KELVO_STACK_JSP_TMP", "")}[front]
        self.jsp = front == "jsp"
        self.file = "kelvo_mysql.jsp" if self.jsp else "kelvo_mysql.php"
        self.copies = []
        self.urls = []

    def copy(self, name, limit=30, consts=None):
        text = open(os.path.join(self.scripts, self.file), encoding="utf-8").read()
        key = self.env["KELVO_STACK_HANDKEY"]
        if self.jsp:
            text = text.replace('final String HAND_KEY = "";', 'final String HAND_KEY = "%s";' % key)
            text = text.replace("final int MAX_CONN_ERR = 30;", "final int MAX_CONN_ERR = %d;" % limit)
        else:
            text = text.replace('define ("HAND_KEY","")', 'define ("HAND_KEY","%s")' % key)
            text = text.replace('define ("MAX_CONN_ERR",30)', 'define ("MAX_CONN_ERR",%d)' % limit)
        for c, v in (consts or {}).items():
            pat = r"(final \w+ %s = )[^;]*;" % c if self.jsp else r'(define\("%s", )[^;]*\);' % c
            text, n = re.subn(pat, lambda m: m.group(1) + v + (";" if self.jsp else ");"), text)
            if n == 0:
                print("   (this gateway has no setting %s)" % c)
        folder = "attack-%s-%d" % (name, os.getpid())
        d = os.path.join(self.root, folder)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, self.file), "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(d, 0o755)
        os.chmod(os.path.join(d, self.file), 0o644)
        self.copies.append(d)
        url = self.url[:self.url.rfind("/") + 1] + folder + "/" + self.file
        self.urls.append(url)
        post(url, {"Opt": "T"})  # a JSP page compiles on its first request
        return url

    def state(self, url):
        path = self.root + url[url.find("/", url.find("://") + 3):]
        h = hashlib.sha1(path.encode()).hexdigest()[:16]
        for n in os.listdir(self.tmp):
            if n.startswith("kelvo-gw-") and n.endswith("-" + h):
                return os.path.join(self.tmp, n)
        return None

    def conn(self, port=None):
        p = port or self.env["KELVO_STACK_DB_PORT"]
        return ("jdbc:mysql://127.0.0.1:%s" if self.jsp else "127.0.0.1:%s") % p

    def cleanup(self):
        for u in self.urls:
            s = self.state(u)
            if s:
                shutil.rmtree(s, ignore_errors=True)
        for d in self.copies:
            shutil.rmtree(d, ignore_errors=True)


def post(url, fields, timeout=700, headers=None):
    body = urllib.parse.urlencode(fields).encode("gb18030")
    req = urllib.request.Request(url, data=body, headers=dict(headers or {}))
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return r.read().decode("gb18030", "replace")
    except Exception as e:  # a timeout or a broken answer is an answer here
        return "(%s)" % e


def fields(front, opt, sql="", user=None, pwd=None, **more):
    f = {"Opt": opt, "Driver": "MySQL", "ConnTimeout": "12", "CmdTimeout": "120", "Conn": front.conn(),
         "Uid": user or front.env["KELVO_STACK_DB_USER"], "Pwd": pwd if pwd is not None else front.env["KELVO_STACK_DB_PWD"],
         "SQL": sql, "RowsPerComm": "50", "BeginRS": "1", "MoveRows": "0", "IsNoHeadAndFields": "0",
         "HandKey": front.env["KELVO_STACK_HANDKEY"], "DB": "", "TotalSQL": "0", "IsTrans": "0"}
    f.update(more)
    return f


def root_sql(env, sql):
    subprocess.run(["mariadb", "--no-defaults", "--socket=" + env["KELVO_STACK_DB_SOCKET"], "-uroot", "-e", sql],
                   env=dict(os.environ, MYSQL_PWD=env["KELVO_STACK_DB_ROOT_PWD"]), check=True)


def kept(state):
    d = os.path.join(state or "", "results")
    files = [os.path.join(d, n) for n in os.listdir(d)] if os.path.isdir(d) else []
    return len(files), sum(os.stat(f).st_blocks * 512 for f in files)


def attack_kept(front):
    root_sql(front.env, "DROP USER IF EXISTS 'kelvo_norights'@'127.0.0.1';"
             "CREATE USER 'kelvo_norights'@'127.0.0.1' IDENTIFIED BY 'norights-pwd';")
    url = front.copy("kept")
    big = ("with recursive s(n) as (select 1 union all select n+1 from s where n<1100) "
           "select repeat('c',65000) from s;") * 6
    t = time.time()
    a = post(url, fields(front, "E", big, "kelvo_norights", "norights-pwd", RowsPerComm="1"))
    n, b = kept(front.state(url))
    print("1  6 results of 64 MB: %s; kept %d files, %.0f MB on disk (%.1f s)" %
          ("answered OK" if a.startswith("OK") else "failed: " + a[:100], n, b / 2**20, time.time() - t))
    t = time.time()
    a = post(url, fields(front, "E", "do 1;" * 5000, "kelvo_norights", "norights-pwd", RowsPerComm="1"))
    n, b = kept(front.state(url))
    print("1  5000 results without rows: %s; kept %d files, %.1f MB on disk (%.1f s)" %
          ("answered OK" if a.startswith("OK") else "failed: " + a[:100], n, b / 2**20, time.time() - t))
    root_sql(front.env, "DROP USER 'kelvo_norights'@'127.0.0.1';")


def attack_guess(front):
    url = front.copy("guess", limit=3)
    sql = "SELECT seq FROM seq_1_to_100; SELECT 1"
    post(url, fields(front, "E", sql, RowsPerComm="5", DB="kelvo_test"))
    free = 0
    for i in range(40):
        a = post(url, fields(front, "E", sql, pwd="guess-%d" % i, RowsPerComm="5", MoveRows="5", IsNoHeadAndFields="1",
                             DB="kelvo_test"))
        free += a != "~ConnErrTomore~"
    a = post(url, fields(front, "E", sql, RowsPerComm="5", MoveRows="5", IsNoHeadAndFields="1", DB="kelvo_test"))
    print("2  40 wrong passwords: %d answered without a lockout; the right one then: %s" %
          (free, "rows returned" if "<RowValue>" in a else a[:60]))


def listener(speak=None):
    """A loopback server that takes every connection and keeps it (handing it
    to speak in a thread of its own when given): the socket and the list of
    connections it took."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(256)
    conns = []

    def run():
        while True:
            try:
                c, _ = s.accept()
            except OSError:
                return
            conns.append(c)
            if speak:
                threading.Thread(target=speak, args=(c,), daemon=True).start()
    threading.Thread(target=run, daemon=True).start()
    return s, conns


def attack_silent(front):
    url = front.copy("silent", limit=1000)
    srv, _ = listener()
    n = {"php": 4, "fpm": 8, "jsp": 64}[front.front] + 2
    times = []

    def login():
        t = time.time()
        post(url, fields(front, "C", Conn=front.conn(srv.getsockname()[1]), ConnTimeout="3", CmdTimeout="120"))
        times.append(time.time() - t)
    threads = [threading.Thread(target=login) for _ in range(n)]
    for th in threads:
        th.start()
    time.sleep(1)
    t = time.time()
    ok = post(url, fields(front, "E", "SELECT 1")).startswith("OK")
    wait = time.time() - t
    for th in threads:
        th.join()
    srv.close()
    print("3  %d logins to a silent port: each held its worker %.1f-%.1f s; an ordinary request waited %.1f s (%s)" %
          (n, min(times), max(times), wait, "OK" if ok else "failed"))


def fake_mysql(conn):
    def packet(seq, body):
        conn.sendall(struct.pack("<I", len(body))[:3] + bytes([seq & 255]) + body)

    def read():
        h = conn.recv(4, socket.MSG_WAITALL)
        if len(h) < 4:
            return None
        n = h[0] | h[1] << 8 | h[2] << 16
        conn.recv(n, socket.MSG_WAITALL) if n else b""
        return h[3]
    try:
        g = (b"\x0a5.5.5-10.11.0-MariaDB\x00\x01\x00\x00\x00abcdefgh\x00\x0f\xa2\x2d\x02\x00\x0b\x00\x15"
             + b"\x00" * 10 + b"ijklmnopqrst\x00mysql_native_password\x00")
        packet(0, g)
        seq = read()
        if seq is None:
            return
        packet(seq + 1, b"\x00\x00\x00\x02\x00\x00\x00")
        while (seq := read()) is not None:
            packet(seq + 1, b"\xff\x48\x04#HY000not a database")
    except OSError:
        pass


def attack_links(front):
    url = front.copy("links", limit=1000)
    s, conns = listener(fake_mysql)
    for i in range(60):
        post(url, fields(front, "C", user="user%d" % i, pwd="x", Conn=front.conn(s.getsockname()[1]), ConnTimeout="5"))
    time.sleep(0.5)
    still = 0
    for c in conns:
        c.setblocking(False)
        try:
            still += c.recv(1, socket.MSG_PEEK) != b""
        except BlockingIOError:
            still += 1
        except OSError:
            pass
    s.close()
    print("4  60 user names at a server that takes every login: %d connections still open of %d made" %
          (still, len(conns)))


def attack_proxy(front):
    for name, consts in (("proxy-off", {}), ("proxy-on", {"KELVO_TRUSTED_PROXIES": '"127.0.0.1, ::1"'})):
        url = front.copy(name, limit=3, consts=consts)
        for _ in range(3):
            post(url, fields(front, "C", HandKey="wrong"), headers={"X-Forwarded-For": "203.0.113.5"})
        a = post(url, fields(front, "C"), headers={"X-Forwarded-For": "203.0.113.6"})
        print("5  %s: after 3 wrong handshakes of one client, another client's login: %s" %
              (name, "OK" if a.startswith("OK") else a[:40]))


def post_from(url, fields_, source):
    import http.client
    u = urllib.parse.urlparse(url)
    c = http.client.HTTPConnection(u.hostname, u.port, timeout=60, source_address=(source, 0))
    c.request("POST", u.path, urllib.parse.urlencode(fields_), {"Content-Type": "application/x-www-form-urlencoded"})
    a = c.getresponse().read()
    c.close()
    return a


def attack_addresses(front):
    url = front.copy("many", limit=3)
    sources = ["127.1.%d.%d" % (i // 250, i % 250 + 1) for i in range(2000)]
    t = time.time()
    threads = [threading.Thread(target=lambda part: [post_from(url, {"Opt": "P", "HandKey": "wrong"}, a) for a in part],
                                args=(sources[k::8],)) for k in range(8)]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    seconds = time.time() - t
    state = front.state(url) or ""
    files = nbytes = 0
    for sub in ("failures", "guard"):
        d = os.path.join(state, sub)
        for n in os.listdir(d) if os.path.isdir(d) else []:
            files += 1
            nbytes += os.stat(os.path.join(d, n)).st_blocks * 512
    print("8  2000 addresses with a wrong handshake: %d files, %.1f MB on disk (%.1f s)" % (files, nbytes / 2**20, seconds))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("stack_dir")
    ap.add_argument("--front", default="php", choices=["php", "fpm", "jsp"])
    ap.add_argument("--scripts", default=os.path.join(HERE, "..", "build", "bin", "Script"))
    ap.add_argument("--only", default="1,2,3,4,5")
    a = ap.parse_args()
    front = Front(load_env(a.stack_dir), a.front, a.scripts)
    attacks = {"1": attack_kept, "2": attack_guess, "3": attack_silent, "4": attack_links, "5": attack_proxy,
               "8": attack_addresses}
    print("front %s, gateway %s" % (a.front, os.path.join(a.scripts, front.file)))
    try:
        for k in a.only.split(","):
            attacks[k.strip()](front)
    finally:
        front.cleanup()


if __name__ == "__main__":
    main()
