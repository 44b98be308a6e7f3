"""A misbehaving kernel for the bridge's tests. Each request's "code" names
what to do; "reply" answers properly."""
import json
import os
import signal
import subprocess
import sys
import time

out = sys.stdout.buffer
GOOD = b'{"output":"ok","variables":[],"scalars":{},"plots":[],"duration":0}'


def send(data):
    out.write(data)
    out.flush()


if os.environ.get("FAKE_IGNORE_TERM"):
    signal.signal(signal.SIGTERM, signal.SIG_IGN)

for line in sys.stdin.buffer:
    code = json.loads(line)["code"]
    command, _, argument = code.partition(" ")
    if command == "reply":
        send(GOOD + b"\n")
    elif command == "echo":  # the request itself comes back as the output
        send(json.dumps({"output": code[5:], "variables": [], "scalars": {}, "plots": [],
                         "duration": 0, "request": json.loads(line)}).encode() + b"\n")
    elif command == "chunks":  # one reply in small pieces
        for i in range(0, len(GOOD), 7):
            send(GOOD[i:i + 7])
            time.sleep(0.01)
        send(b"\n")
    elif command == "two":  # two replies at once: the second answers the next request
        send(GOOD.replace(b'"ok"', b'"first"') + b"\n" + GOOD.replace(b'"ok"', b'"second"') + b"\n")
    elif command == "three":
        send(b"a\nb\nc\n")
    elif command == "garbage":
        send(b"this is not json\n")
    elif command == "empty":
        send(b"\n")
    elif command == "pending":  # that many bytes without a line feed, then one
        count = int(argument)
        block = b"x" * 1_000_000
        while count > 0:
            send(block[:min(count, len(block))])
            count -= len(block)
        time.sleep(0.5)
        send(b"\n")
    elif command == "stderr":  # only the error stream: no reply
        sys.stderr.write("noise\n")
        sys.stderr.flush()
    elif command == "exit":
        sys.exit(0)
    elif command == "half":  # part of a reply, then the end
        send(GOOD[:10])
        sys.exit(0)
    elif command == "sleep":
        time.sleep(float(argument))
        send(GOOD + b"\n")
    elif command == "deaf":  # stops reading its input
        time.sleep(60)
    elif command == "child":  # a grandchild in the kernel's group that ignores SIGTERM
        child = subprocess.Popen([sys.executable, "-c",
                                  "import signal,time; signal.signal(signal.SIGTERM, signal.SIG_IGN); time.sleep(60)"],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        send(json.dumps({"output": str(child.pid), "variables": [], "scalars": {}, "plots": [],
                         "duration": 0}).encode() + b"\n")
    elif command == "raw":  # the argument, as given, is the reply line
        send(argument.encode() + b"\n")
