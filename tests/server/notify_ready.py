#!/usr/bin/python3
"""The server tells a service manager it is ready only once its port answers, and that it stops on
SIGTERM, exiting 0. A stand-in for systemd: a datagram socket named by NOTIFY_SOCKET.

    notify_ready.py VELMORA_SERVER
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import urllib.request

server = sys.argv[1]
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "notify")
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sock.bind(path)
    sock.settimeout(60)
    env = dict(os.environ, NOTIFY_SOCKET=path)
    proc = subprocess.Popen([server, "--listen", "127.0.0.1:0", "--database", "sqlite:" + os.path.join(tmp, "v.db"),
                             "--access-log", ""], env=env, stderr=subprocess.PIPE, text=True)
    try:
        ready = sock.recv(4096).decode()
        fields = dict(line.split("=", 1) for line in ready.splitlines() if "=" in line)
        if fields.get("READY") != "1":
            sys.exit("first message was not READY=1: %r" % ready)
        port = fields.get("STATUS", "").rsplit(" ", 1)[-1]
        # Ready means the port is bound and the database open: /healthz answers at once.
        with urllib.request.urlopen("http://127.0.0.1:%s/healthz" % port, timeout=30) as reply:
            body = reply.read().decode()
        if '"ok": true' not in body.replace('"ok":true', '"ok": true'):
            sys.exit("/healthz answered %r" % body)
        proc.send_signal(signal.SIGTERM)
        stopping = sock.recv(4096).decode()
        if "STOPPING=1" not in stopping:
            sys.exit("no STOPPING=1 after SIGTERM: %r" % stopping)
        code = proc.wait(timeout=60)
        if code != 0:
            sys.exit("exit status %d after SIGTERM: %s" % (code, proc.stderr.read()))
    finally:
        if proc.poll() is None:
            proc.kill()
print("ok: READY=1 with port %s, /healthz answered, STOPPING=1 and status 0 on SIGTERM" % port)
