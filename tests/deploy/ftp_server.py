#!/usr/bin/python3
"""The FTP server of the deployment tests: pyftpdlib on 127.0.0.1.

    ftp_server.py start DIR    starts it in the background and returns once
                               it answers; DIR/ftp.env holds its settings
    ftp_server.py stop DIR     stops it
    ftp_server.py serve DIR    (internal) runs the server in the foreground

One process serves three ports over one folder (DIR/root): plain FTP, FTP
with explicit TLS required on both channels (AUTH TLS), and FTP over
implicit TLS. The certificate is made for the run by openssl, signed by a
certificate authority of its own (DIR/ca.pem), which the client is told to
trust. Listings also hold "." and "..", as many servers send them.

Settings in ftp.env (shell syntax):
    KELVO_FTP_PORT, KELVO_FTPES_PORT, KELVO_FTPS_PORT, KELVO_FTP_USER,
    KELVO_FTP_PWD (holds "@", ":", "/" and "#"), KELVO_FTP_ROOT, KELVO_FTP_CA
"""
import os
import secrets
import signal
import socket
import subprocess
import sys
import time


def die(msg):
    sys.stderr.write("ftp_server.py: %s\n" % msg)
    sys.exit(1)


def read_env(d):
    env = {}
    with open(os.path.join(d, "ftp.env")) as f:
        for line in f:
            line = line.strip()
            if "=" in line and not line.startswith("#"):
                k, v = line.split("=", 1)
                env[k] = v.strip("'")
    return env


def make_certificates(d):
    ca_key, ca = os.path.join(d, "ca.key"), os.path.join(d, "ca.pem")
    key, csr, crt = (os.path.join(d, n) for n in ("server.key", "server.csr", "server.crt"))
    ext = os.path.join(d, "server.ext")
    run = lambda *a: subprocess.run(a, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
        "-days", "2", "-subj", "/CN=Kelvo test FTP CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
        "-out", crt, "-days", "2", "-extfile", ext)
    with open(os.path.join(d, "server.pem"), "w") as out:
        for p in (crt, key):
            with open(p) as f:
                out.write(f.read())


def serve(d):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.filesystems import AbstractedFS
    from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
    from pyftpdlib.servers import FTPServer

    env = read_env(d)
    if os.environ.get("KELVO_FTP_DEBUG"):
        import logging
        from pyftpdlib.log import config_logging
        config_logging(level=logging.DEBUG)

    class DotsFS(AbstractedFS):
        # "." and ".." in every listing, as many servers send them.
        def listdir(self, path):
            return [".", ".."] + super().listdir(path)

    auth = DummyAuthorizer()
    auth.add_user(env["KELVO_FTP_USER"], env["KELVO_FTP_PWD"], env["KELVO_FTP_ROOT"], perm="elradfmwMT")

    class Plain(FTPHandler):
        pass

    class DataTLS(TLS_DTPHandler):
        # libcurl starts TLS on a data connection as soon as it is open,
        # before it sends the command; pyftpdlib would take that early data
        # for a closed connection.
        def readable(self):
            if self._ssl_accepting or self._ssl_want_read:
                return True
            if not self.receive and not self._initialized:
                return False
            return self.receive

    class Explicit(TLS_FTPHandler):
        dtp_handler = DataTLS
        tls_control_required = True
        tls_data_required = True

    class Implicit(TLS_FTPHandler):
        dtp_handler = DataTLS
        tls_data_required = True

        def handle(self):
            # TLS from the first byte; the greeting follows the handshake.
            self.secure_connection(self.ssl_context)

        def handle_ssl_established(self):
            TLS_FTPHandler.handle(self)

    for h in (Plain, Explicit, Implicit):
        h.authorizer = auth
        h.abstracted_fs = DotsFS
        h.passive_ports = None
        h.banner = "Kelvo test FTP"
    from OpenSSL import SSL
    for h in (Explicit, Implicit):
        h.certfile = os.path.join(d, "server.pem")
        # pyftpdlib's data channel fails under TLS 1.3 (the client's session
        # ticket arrives after the handshake); TLS 1.2 is what it serves.
        h.ssl_options = h.ssl_options | SSL.OP_NO_TLSv1_3
        # The client resumes the control channel's session on the data
        # channel; OpenSSL refuses that without a session id context.
        h.get_ssl_context().set_session_id(b"kelvo-test-ftp")

    servers = [FTPServer(("127.0.0.1", int(env[k])), h)
               for k, h in (("KELVO_FTP_PORT", Plain), ("KELVO_FTPES_PORT", Explicit),
                            ("KELVO_FTPS_PORT", Implicit))]
    servers[0].serve_forever(handle_exit=True)


def free_ports(n):
    socks, ports = [], []
    for _ in range(n):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        socks.append(s)
        ports.append(s.getsockname()[1])
    for s in socks:
        s.close()
    return ports


def answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
            return s.recv(64).startswith(b"220")
    except OSError:
        return False


def start(d):
    os.makedirs(d, exist_ok=True)
    stop(d)
    os.chmod(d, 0o700)
    root = os.path.join(d, "root")
    os.makedirs(root, exist_ok=True)
    make_certificates(d)
    for attempt in range(3):
        p, pes, ps = free_ports(3)
        with open(os.path.join(d, "ftp.env"), "w") as f:
            f.write("KELVO_FTP_PORT=%d\nKELVO_FTPES_PORT=%d\nKELVO_FTPS_PORT=%d\n" % (p, pes, ps))
            f.write("KELVO_FTP_USER=deployer\n")
            f.write("KELVO_FTP_PWD='p@ss:w/o#rd-%s'\n" % secrets.token_hex(4))
            f.write("KELVO_FTP_ROOT='%s'\nKELVO_FTP_CA='%s'\n" % (root, os.path.join(d, "ca.pem")))
        log = open(os.path.join(d, "server.log"), "ab")
        proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", d], stdin=subprocess.DEVNULL,
                                stdout=log, stderr=log, start_new_session=True)
        with open(os.path.join(d, "server.pid"), "w") as f:
            f.write(str(proc.pid))
        for _ in range(200):
            if proc.poll() is not None:
                break
            if answers(p) and answers(pes):
                return
            time.sleep(0.05)
        stop(d)
    die("the FTP server did not start (see %s)" % os.path.join(d, "server.log"))


def stop(d):
    pidfile = os.path.join(d, "server.pid")
    try:
        with open(pidfile) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        return
    try:
        os.killpg(pid, signal.SIGTERM)
        for _ in range(100):
            os.kill(pid, 0)
            time.sleep(0.05)
        os.killpg(pid, signal.SIGKILL)
    except OSError:
        pass
    os.unlink(pidfile)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop", "serve"):
        die("usage: ftp_server.py start|stop DIR")
    {"start": start, "stop": stop, "serve": serve}[sys.argv[1]](os.path.abspath(sys.argv[2]))
