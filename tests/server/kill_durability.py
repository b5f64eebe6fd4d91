#!/usr/bin/python3
"""A confirmed action survives kill -9 of the server. The server executable runs on a database of its
own while one player sends actions as the game does (compact replies, each naming the revision it
holds); at a random moment the server is killed with SIGKILL and started again on the same database,
which must hold every action that had been answered, each key still giving its outcome.

    kill_durability.py VELMORA_SERVER sqlite|postgres

postgres uses the database named by VELMORA_TEST_POSTGRES (scripts/pg-test-cluster) and is skipped
(status 77) without it.
"""
import json
import os
import random
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

server, backend = sys.argv[1], sys.argv[2]
if backend == "postgres" and not os.environ.get("VELMORA_TEST_POSTGRES"):
    print("skipped: VELMORA_TEST_POSTGRES is not set")
    sys.exit(77)


def start(database, tmp):
    """The server on a free port, once it says it is ready; (process, port)."""
    path = os.path.join(tmp, "notify-%d" % random.getrandbits(32))
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sock.bind(path)
    sock.settimeout(60)
    env = dict(os.environ, NOTIFY_SOCKET=path)
    proc = subprocess.Popen([server, "--listen", "127.0.0.1:0", "--database", database, "--access-log", "",
                             "--argon2-memory-mib", "19", "--mutation-rate", "0"], env=env, stderr=subprocess.DEVNULL)
    ready = sock.recv(4096).decode()
    sock.close()
    fields = dict(line.split("=", 1) for line in ready.splitlines() if "=" in line)
    if fields.get("READY") != "1":
        proc.kill()
        sys.exit("first message was not READY=1: %r" % ready)
    return proc, int(fields.get("STATUS", "").rsplit(" ", 1)[-1])


def call(port, path, body=None, token=None, timeout=10):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), data=data, method="GET" if body is None else "POST")
    req.add_header("Content-Type", "application/json")
    if token:
        req.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(req, timeout=timeout) as reply:
            return reply.status, json.loads(reply.read().decode())
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read().decode() or "{}")


def photos(state):
    return state.get("counts", {}).get("photo", 0)


with tempfile.TemporaryDirectory() as tmp:
    database = os.environ["VELMORA_TEST_POSTGRES"] if backend == "postgres" else "sqlite:" + os.path.join(tmp, "v.db")
    proc, port = start(database, tmp)
    handle = "survivor%d" % random.getrandbits(20)
    status, reply = call(port, "/account/register", {"handle": handle, "password": "kill-nine-please"})
    if status != 200:
        proc.kill()
        sys.exit("registration failed: %d %r" % (status, reply))
    token = reply["token"]
    rounds = 8
    for round_no in range(rounds):
        confirmed = []  # (key, message) of every action answered before the kill
        stop = threading.Event()
        revision = [None]

        def play():
            while not stop.is_set():
                key = "%032x" % random.getrandbits(128)
                body = {"op": "photo", "args": {"id": "N01", "place": "龟房"}, "key": key, "have": revision[0]}
                try:
                    status, reply = call(port, "/action", body, token, timeout=5)
                except Exception:
                    return  # the server is gone: this action's outcome is unknown
                if status == 200 and reply.get("ok"):
                    confirmed.append((key, reply["message"]))
                    revision[0] = reply.get("revision")

        player = threading.Thread(target=play)
        player.start()
        time.sleep(random.uniform(0.2, 1.2))
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        stop.set()
        player.join()
        if not confirmed:
            sys.exit("round %d: no action was answered before the kill" % round_no)

        proc, port = start(database, tmp)
        status, me = call(port, "/me", token=token)
        if status != 200:
            proc.kill()
            sys.exit("round %d: /me after the restart answered %d %r" % (round_no, status, me))
        stored = photos(me["state"])
        # Each round's confirmed actions came after the previous round's: the count holds them all.
        wanted = sum(1 for _ in confirmed) + (0 if round_no == 0 else last_stored)
        if stored < wanted:
            proc.kill()
            sys.exit("round %d: %d photos stored, %d were confirmed" % (round_no, stored, wanted))
        for key, message in random.sample(confirmed, min(5, len(confirmed))):
            body = {"op": "photo", "args": {"id": "N01", "place": "龟房"}, "key": key}
            status, again = call(port, "/action", body, token)
            if status != 200 or again.get("message") != message:
                proc.kill()
                sys.exit("round %d: key %s answered %d %r after the restart" % (round_no, key, status, again))
        status, me = call(port, "/me", token=token)
        if photos(me["state"]) != stored:
            proc.kill()
            sys.exit("round %d: a repeated key was applied again" % round_no)
        last_stored = stored
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=60)
print("ok: %d kills, every confirmed action kept (%d photos)" % (rounds, last_stored))
