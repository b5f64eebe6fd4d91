#!/usr/bin/python3
"""What an operator reads from the server process: the serving banner as a URL (IPv6 in brackets),
a bad setting named as it was written (the VELMORA_* variable of server.env, or the flag), why a
listen failed, an economy file's unknown key by its name, and SIGHUP reopening the access log
while the server serves on.

    operator_messages.py VELMORA_SERVER
"""
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

server = sys.argv[1]
failures = []


def fail(why):
    failures.append(why)
    print("FAIL:", why)


def refused(args, env=None, expect_status=2):
    """Runs a server that must refuse to start; returns its standard error."""
    run = subprocess.run([server, *args], env=dict(os.environ, **(env or {})), stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, timeout=60)
    if run.returncode != expect_status:
        fail("%s %s: status %d, not %d (%s)" % (env or "", args, run.returncode, expect_status, run.stderr.strip()))
    return run.stderr


def start(args, tmp):
    proc = subprocess.Popen([server, "--database", "sqlite:" + os.path.join(tmp, "v.db"), *args],
                            stderr=subprocess.PIPE, text=True)
    banner = proc.stderr.readline()
    m = re.search(r"serving (https?://\S+) with", banner)
    if not m:
        proc.kill()
        raise SystemExit("no serving banner: %r" % banner)
    return proc, m.group(1)


def get(url):
    with urllib.request.urlopen(url + "/healthz", timeout=30) as reply:
        return reply.read()


with tempfile.TemporaryDirectory() as tmp:
    db = ["--database", "sqlite:" + os.path.join(tmp, "v.db")]

    # Settings: each error names what the operator wrote, in one line.
    for env, args, named, not_named in [
        ({"VELMORA_THREADS": "abc"}, [], "VELMORA_THREADS", "--threads"),
        ({"VELMORA_LISTEN": "8787"}, [], "VELMORA_LISTEN", "--listen"),
        ({}, ["--threads", "abc"], "--threads", "VELMORA_THREADS"),
    ]:
        err = refused(db + args, env)
        if named not in err or not_named in err or err.count("\n") != 1:
            fail("%s %s: the error does not name %s alone in one line: %r" % (env, args, named, err))

    # An economy file with a misspelt key is refused by its name.
    economy = os.path.join(tmp, "economy.json")
    with open(economy, "w") as f:
        f.write('{"inital_tc": 500}')
    err = refused(db + ["--economy", economy, "--listen", "127.0.0.1:0"])
    if '"inital_tc"' not in err or "initial_tc" not in err:
        fail("the unknown economy key is not named with the known ones: %r" % err)

    # A port another process holds: the reason is given.
    holder = socket.socket()
    holder.bind(("127.0.0.1", 0))
    holder.listen()
    port = holder.getsockname()[1]
    err = refused(db + ["--listen", "127.0.0.1:%d" % port], expect_status=1)
    if "cannot listen on 127.0.0.1:%d: " % port not in err or "in use" not in err:
        fail("a busy port is not reported with its reason: %r" % err)
    holder.close()

    # IPv6: the banner is a URL with the address in brackets, and it answers.
    try:
        probe = socket.socket(socket.AF_INET6)
        probe.bind(("::1", 0))
        probe.close()
        have_ipv6 = True
    except OSError:
        have_ipv6 = False
        print("skip: no IPv6 loopback here")
    if have_ipv6:
        proc, url = start(["--listen", "[::1]:0", "--access-log", ""], tmp)
        try:
            if not re.fullmatch(r"http://\[::1\]:\d+", url):
                fail("the IPv6 banner is not a URL: %r" % url)
            else:
                get(url)
        finally:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=60)

    # SIGHUP after logrotate moved the log: the server serves on and writes to a new file.
    log = os.path.join(tmp, "access.log")
    proc, url = start(["--listen", "127.0.0.1:0", "--access-log", log], tmp)
    try:
        get(url)
        os.rename(log, log + ".1")
        proc.send_signal(signal.SIGHUP)
        # The start's other lines (the web client's folder, warnings) may come first.
        reopened = False
        for _ in range(10):
            line = proc.stderr.readline()
            if not line or "reopened the access log" in line:
                reopened = bool(line)
                break
        if not reopened:
            fail("no word of the reopened log after SIGHUP")
        time.sleep(0.2)
        if proc.poll() is not None:
            fail("SIGHUP stopped the server (status %s)" % proc.returncode)
        else:
            get(url)
            # Log lines reach their file through the server's log queue, a moment after the reply.
            def holds_request(path):
                for _ in range(50):
                    if os.path.exists(path) and "/healthz" in open(path).read():
                        return True
                    time.sleep(0.1)
                return False
            if not holds_request(log + ".1"):
                fail("the request before SIGHUP is not in the rotated file")
            if not holds_request(log):
                fail("the request after SIGHUP is not in the new access log")
    finally:
        proc.send_signal(signal.SIGTERM)
        code = proc.wait(timeout=60)
    if code != 0:
        fail("SIGTERM after SIGHUP: status %d" % code)

if failures:
    sys.exit(1)
print("ok: banner, setting errors, listen failures, economy keys and SIGHUP")
