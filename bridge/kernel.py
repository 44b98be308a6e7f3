"""KX-57 Python kernel.

Reads one JSON request per line on standard input, runs its code in one
namespace that lives as long as this process, and writes one compact JSON
reply line per request on standard output. Nothing else ever reaches the
protocol stream: the real descriptors 0 and 1 point at /dev/null, so user
code, C extensions and subprocesses cannot break the framing.
"""

import base64
import builtins
import io
import itertools
import json
import linecache
import math
import os
import reprlib
import select
import signal
import sys
import time
import traceback
import types
import warnings
import weakref

# Limits that keep every result storable in a notebook cell. Those the
# application knows too are held to its own by tests/bridge/KernelLimitsTest.cpp.
OUTPUT_LIMIT = 1_000_000          # bytes of a cell's output, error text included
ERROR_LIMIT = 100_000             # bytes of the error text
PLOT_LIMIT = 2_000_000            # bytes of one image
PLOT_COUNT = 4                    # images per cell
REPLY_LIMIT = 15_000_000          # bytes of a reply line, below the bridge's guard
VARIABLE_COUNT = 1000             # rows of the variable list
VALUE_TEXT = 120                  # characters of a value's short text
CELL_SOURCES_KEPT = 64            # cells whose source stays available to tracebacks

KERNEL_FILE = os.path.abspath(__file__)

TRUNCATED = "\n[output truncated: a cell keeps at most {:,} bytes]\n".format(OUTPUT_LIMIT)
ERROR_TRUNCATED = "\n[error text truncated]\n"


def _take_protocol_fds():
    """Private duplicates of stdin and stdout for the protocol; the real
    descriptors are pointed at /dev/null."""
    protocol_in = os.dup(0)
    protocol_out = os.dup(1)
    null = os.open(os.devnull, os.O_RDWR)
    os.dup2(null, 0)
    os.dup2(null, 1)
    if null > 2:
        os.close(null)
    return protocol_in, protocol_out


def _clean(text):
    """Text that encodes as UTF-8 (lone surrogates become "?")."""
    try:
        text.encode("utf-8")
        return text
    except UnicodeEncodeError:
        return text.encode("utf-8", "replace").decode("utf-8")


def _utf8_prefix(text, limit):
    data = text.encode("utf-8")
    if len(data) <= limit:
        return text
    return data[:limit].decode("utf-8", "ignore")


class _Capture(io.TextIOBase):
    """Collects what the cell prints, up to a byte budget; the rest is
    dropped so that a runaway print loop cannot exhaust memory."""

    def __init__(self, budget):
        self._parts = []
        self._size = 0
        self._budget = budget
        self.truncated = False
        self.closed_for_run = False

    def writable(self):
        return True

    @property
    def encoding(self):
        return "utf-8"

    def isatty(self):
        return False

    def write(self, text):
        if not isinstance(text, str):
            raise TypeError("write() argument must be str, not " + type(text).__name__)
        if self.closed_for_run or self.truncated:
            return len(text)
        text = _clean(text)
        size = len(text.encode("utf-8"))
        if self._size + size > self._budget:
            room = self._budget - self._size
            self._parts.append(_utf8_prefix(text, room))
            self._size = self._budget
            self.truncated = True
        else:
            self._parts.append(text)
            self._size += size
        return len(text)

    def flush(self):
        pass

    def text(self):
        return "".join(self._parts)


class _Discard(io.TextIOBase):
    def writable(self):
        return True

    def write(self, text):
        return len(text)


# Values up to these sizes get the short text they always had; past them the
# text is built from a bounded part of the value, never from all of it.
SORTED_MEMBERS = 1000             # members of a dict or set that are sorted for display
WHOLE_TEXT = 100_000              # bytes or characters of a value whose full repr is taken
REPR_SECONDS = 0.05               # a value's own __repr__ gets this long ...
LISTING_SECONDS = 0.25            # ... out of this much for the whole variable list


def _unshown(value):
    return "<%s instance at %#x>" % (type(value).__name__, id(value))


class _TooSlow(BaseException):
    """Raised into a __repr__ that runs past its time; not an Exception, so
    that the value's own code cannot swallow it."""


class _ReprClock:
    """Bounds the time that Python-level __repr__ code may take, with
    SIGALRM; whatever timer and handler the cells set are put back."""

    def __enter__(self):
        self._spent = 0.0
        self._active = False
        try:
            self._handler = signal.signal(signal.SIGALRM, self._expired)
            self._timer = signal.setitimer(signal.ITIMER_REAL, 0)
            self._started = time.monotonic()
            self._active = True
        except (ValueError, OSError):  # not the main thread
            pass
        return self

    def _expired(self, signum, frame):
        raise _TooSlow()

    def run(self, function, value):
        if not self._active:
            return function(value)
        budget = max(0.001, min(REPR_SECONDS, LISTING_SECONDS - self._spent))
        started = time.monotonic()
        signal.setitimer(signal.ITIMER_REAL, budget)
        try:
            return function(value)
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            self._spent += time.monotonic() - started

    def __exit__(self, *failure):
        if self._active:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, self._handler)
            remaining, interval = self._timer
            if remaining > 0 or interval > 0:
                left = remaining - (time.monotonic() - self._started)
                signal.setitimer(signal.ITIMER_REAL, left if left > 0 else 1e-6, interval)
        return False


class _SlowValues:
    """The values whose __repr__ ran past its time once, by identity, for as
    long as each lives. The timer stops Python code, but not a call into C
    code (a key derivation, a huge copy), which runs to its end each time:
    such a value is not asked again."""

    def __init__(self):
        self._entries = {}  # id -> weak reference, or the value itself when it takes none

    def __contains__(self, value):
        entry = self._entries.get(id(value))
        if entry is None:
            return False
        kind, held = entry
        return (held() if kind == "weak" else held) is value

    def add(self, value):
        key = id(value)
        try:
            def forget(reference, key=key):
                if self._entries.get(key, (None, None))[1] is reference:
                    del self._entries[key]
            self._entries[key] = ("weak", weakref.ref(value, forget))
        except TypeError:
            self._entries[key] = ("strong", value)

    def keep_only(self, values):
        """Values held strongly are let go once the namespace no longer holds them."""
        alive = {id(value) for value in values}
        for key in [key for key, (kind, _) in self._entries.items() if kind == "strong" and key not in alive]:
            del self._entries[key]


class _ShortRepr(reprlib.Repr):
    """reprlib's short text (120 characters of any part), with the work per
    value bounded: reprlib alone takes the full repr of bytes, bytearrays and
    subclasses of the built-in containers, and sorts every member of a dict
    or set, which for a gigabyte of bytes means gigabytes of text."""

    def __init__(self):
        super().__init__()
        self.maxstring = VALUE_TEXT
        self.maxother = VALUE_TEXT
        self.maxlong = VALUE_TEXT
        self._written = 0
        self._calls = 0

    def short(self, value):
        self._written = 0
        self._calls = 0
        return self.repr(value)

    def repr1(self, x, level):
        # Once more than a row's worth of leaf text is written, nothing after
        # it can reach the row (it ends in "..." anyway): stop descending.
        if self._written > VALUE_TEXT:
            return ""
        calls = self._calls = self._calls + 1
        text = self._dispatch(x, level)
        if self._calls == calls:  # a leaf: all of its text is new
            self._written += len(text)
        return text

    def _dispatch(self, x, level):
        kind = type(x)
        if isinstance(x, (bytes, bytearray)) and len(x) > WHOLE_TEXT:
            return self._repr_bytes(x)
        if kind is not str and isinstance(x, str) and len(x) > WHOLE_TEXT:
            return self.repr_str(x, level)
        for base, method in _CONTAINERS:
            if kind is not base and isinstance(x, base) and len(x) > SORTED_MEMBERS:
                return getattr(self, method)(x, level)
        numpy = sys.modules.get("numpy")
        if numpy is not None and isinstance(x, numpy.ndarray) and x.size > 1000:
            # numpy's own summary, also when a cell raised its threshold.
            with numpy.printoptions(threshold=1000, edgeitems=3):
                return self.repr_instance(x, level)
        return super().repr1(x, level)

    def _repr_bytes(self, x):
        """The head and tail that repr_instance keeps, from slices."""
        head = max(0, (self.maxother - 3) // 2)
        tail = max(0, self.maxother - 3 - head)
        prefix, suffix = ("", "") if isinstance(x, bytes) else (type(x).__name__ + "(", ")")
        start = (prefix + repr(bytes(x[:head])))[:head]
        end = (repr(bytes(x[len(x) - tail:])) + suffix)[-tail:] if tail else ""
        return start + self.fillvalue + end

    def repr_set(self, x, level):
        if len(x) <= SORTED_MEMBERS:
            return super().repr_set(x, level)
        return self._repr_iterable(_Sized(x), level, "{", "}", self.maxset)

    def repr_frozenset(self, x, level):
        if len(x) <= SORTED_MEMBERS:
            return super().repr_frozenset(x, level)
        return self._repr_iterable(_Sized(x), level, "frozenset({", "})", self.maxfrozenset)

    def repr_dict(self, x, level):
        if len(x) <= SORTED_MEMBERS or level <= 0:
            return super().repr_dict(x, level)
        pieces = []
        for key, value in itertools.islice(dict.items(x), self.maxdict):
            pieces.append("%s: %s" % (self.repr1(key, level - 1), self.repr1(value, level - 1)))
        pieces.append(self.fillvalue)
        return "{%s}" % ", ".join(pieces)


class _Sized:
    """The first members of a large set in its own order, with its length."""

    def __init__(self, members):
        self._members = members
        self._length = len(members)

    def __len__(self):
        return self._length

    def __iter__(self):
        return iter(self._members)


_CONTAINERS = ((dict, "repr_dict"), (set, "repr_set"), (frozenset, "repr_frozenset"),
               (list, "repr_list"), (tuple, "repr_tuple"))


class Kernel:
    def __init__(self):
        self.namespace = {"__name__": "__main__", "__builtins__": builtins}
        self.run_number = 0
        self.sources = []
        self.repr = _ShortRepr()
        self.slow = _SlowValues()

    # -- one run -----------------------------------------------------------

    def handle(self, line):
        started = time.perf_counter()
        sent = {}
        try:
            request = self._decode(line)
        except ValueError as failure:
            return self._reply("", "Kernel request rejected: " + str(failure), sent, [], started, [])

        code, variables = request
        capture = _Capture(OUTPUT_LIMIT)
        calc = dict(variables)

        def send_to_calculator(name, value):
            """Send a finite number back to the calculator variable `name`."""
            if not isinstance(name, str) or _clean(name) != name:
                raise TypeError("send_to_calculator() needs the variable name as text")
            if isinstance(value, (bool, str, bytes)):
                raise TypeError("send_to_calculator() needs a number, not " + type(value).__name__)
            number = float(value)
            if not math.isfinite(number):
                raise ValueError("send_to_calculator() needs a finite number; %s was %r" % (name, number))
            sent[name] = number
            calc[name] = number

        self.namespace["calc"] = calc
        self.namespace["send_to_calculator"] = send_to_calculator

        error = None
        saved = sys.stdout, sys.stderr, sys.stdin
        sys.stdout = sys.stderr = capture
        try:
            self._execute(code)
        except BaseException as failure:  # SystemExit and KeyboardInterrupt included
            error = self._describe(failure)
        finally:
            plots, plot_note = self._collect_plots()
            capture.closed_for_run = True
            sys.stdout, sys.stderr, sys.stdin = saved
        return self._reply(capture, error, sent, plots, started, [plot_note] if plot_note else [])

    def _decode(self, line):
        try:
            text = line.decode("utf-8")
        except UnicodeDecodeError:
            raise ValueError("the request is not UTF-8 text") from None
        try:
            request = json.loads(text)
        except ValueError:
            raise ValueError("the request is not JSON") from None
        if not isinstance(request, dict):
            raise ValueError("the request is not a JSON object")
        code = request.get("code")
        variables = request.get("variables")
        if not isinstance(code, str):
            raise ValueError('"code" must be text')
        if not isinstance(variables, dict):
            raise ValueError('"variables" must be an object')
        values = {}
        for name, value in variables.items():
            if isinstance(value, bool) or not isinstance(value, (int, float)):
                raise ValueError('"variables" must map names to numbers')
            values[name] = float(value)
        return code, values

    def _execute(self, code):
        self.run_number += 1
        filename = "<cell %d>" % self.run_number
        # Tracebacks show the lines of the cell, also for functions that an
        # earlier cell defined.
        linecache.cache[filename] = (len(code), None, code.splitlines(True), filename)
        self.sources.append(filename)
        while len(self.sources) > CELL_SOURCES_KEPT:
            linecache.cache.pop(self.sources.pop(0), None)

        import ast
        tree = ast.parse(code, filename, "exec")
        last = None
        # The value of a last bare expression is shown, as in a notebook.
        if tree.body and isinstance(tree.body[-1], ast.Expr):
            last = ast.Expression(tree.body.pop().value)
        exec(compile(tree, filename, "exec"), self.namespace)
        if last is not None:
            value = eval(compile(last, filename, "eval"), self.namespace)
            if value is not None:
                print(repr(value))

    def _describe(self, failure):
        """The error as the user should see it: the traceback of the cell's
        own frames (and what they called), without the kernel's."""
        try:
            frames = [frame for frame in traceback.extract_tb(failure.__traceback__)
                      if frame.filename != KERNEL_FILE]
            text = "".join(traceback.format_exception_only(type(failure), failure))
            if frames and not isinstance(failure, SyntaxError):
                text = ("Traceback (most recent call last):\n"
                        + "".join(traceback.StackSummary.from_list(frames).format()) + text)
        except BaseException:
            text = type(failure).__name__
        return _clean(text.rstrip("\n"))

    # -- plots -------------------------------------------------------------

    def _collect_plots(self):
        """PNG images of the open Matplotlib figures, which are then closed.
        Only when the cell has loaded pyplot: importing it costs time."""
        pyplot = sys.modules.get("matplotlib.pyplot")
        if pyplot is None:
            return [], None
        plots = []
        notes = []
        try:
            numbers = pyplot.get_fignums()
        except Exception:
            return [], None
        for number in numbers:
            if len(plots) == PLOT_COUNT:
                notes.append("[%d more plot(s) omitted: a cell keeps at most %d.]"
                             % (len(numbers) - PLOT_COUNT, PLOT_COUNT))
                break
            try:
                image = self._render(pyplot.figure(number))
            except Exception as failure:
                notes.append("[A plot could not be drawn: %s]" % _clean(str(failure)))
                continue
            if image is None:
                notes.append("[A plot was omitted: its image is larger than {:,} bytes.]".format(PLOT_LIMIT))
            else:
                plots.append(base64.b64encode(image).decode("ascii"))
        try:
            pyplot.close("all")
        except Exception:
            pass
        return plots, ("\n".join(notes) if notes else None)

    def _render(self, figure):
        dpi = figure.dpi
        for _ in range(3):
            buffer = io.BytesIO()
            figure.savefig(buffer, format="png", dpi=dpi)
            image = buffer.getvalue()
            if len(image) <= PLOT_LIMIT:
                return image
            # Image size grows with the square of the resolution.
            dpi = max(10, dpi * math.sqrt(PLOT_LIMIT / len(image)) * 0.85)
        return None

    # -- reply -------------------------------------------------------------

    def _variables(self):
        rows = []
        names = sorted(name for name in self.namespace if isinstance(name, str))
        with _ReprClock() as clock:
            for name in names:
                if name.startswith("_") or name in ("calc", "send_to_calculator"):
                    continue
                value = self.namespace[name]
                if isinstance(value, types.ModuleType):
                    continue
                if len(rows) == VARIABLE_COUNT:
                    break
                if value in self.slow:
                    shown = _unshown(value)
                else:
                    try:
                        shown = clock.run(self.repr.short, value)
                    except _TooSlow:
                        shown = _unshown(value)
                        self.slow.add(value)
                    except BaseException:
                        shown = "<unavailable>"
                if len(shown) > VALUE_TEXT:
                    shown = shown[:VALUE_TEXT - 1] + "\u2026"
                rows.append({"name": _clean(name), "type": _clean(type(value).__name__), "value": _clean(shown)})
        self.slow.keep_only(self.namespace.values())
        return rows

    def _reply(self, capture, error, sent, plots, started, notes):
        if isinstance(capture, str):
            output, truncated = capture, False
        else:
            output, truncated = capture.text(), capture.truncated

        # Output and error together fit a cell, which stores the output, a
        # line break and the error text. Notes about omitted plots always
        # survive the cut.
        if error is not None and len(error.encode("utf-8")) > ERROR_LIMIT:
            error = _utf8_prefix(error, ERROR_LIMIT - len(ERROR_TRUNCATED)) + ERROR_TRUNCATED

        def compose(notes):
            tail = "".join(("" if i == 0 and (not output or output.endswith("\n")) else "\n") + note
                           for i, note in enumerate(notes))
            room = OUTPUT_LIMIT - len(tail.encode("utf-8")) \
                - (0 if error is None else len(error.encode("utf-8")) + 1)
            text = output
            if truncated or len(text.encode("utf-8")) > room:
                text = _utf8_prefix(text, room - len(TRUNCATED)) + TRUNCATED
                tail = tail.lstrip("\n")
            return text + tail

        reply = {
            "output": compose(notes),
            "error": error,
            "variables": self._variables(),
            "scalars": sent,
            "plots": plots,
            "duration": max(0.0, time.perf_counter() - started),
        }
        line = json.dumps(reply, ensure_ascii=False, allow_nan=False, separators=(",", ":")).encode("utf-8")
        # A reply never outgrows what the bridge accepts: plots go first,
        # then the variable list.
        while len(line) > REPLY_LIMIT and (reply["plots"] or reply["variables"]):
            if reply["plots"]:
                reply["plots"].pop()
                notes = notes + ["[A plot was omitted: the result is too large.]"]
                reply["output"] = compose(notes)
            else:
                reply["variables"] = []
            line = json.dumps(reply, ensure_ascii=False, allow_nan=False, separators=(",", ":")).encode("utf-8")
        return line + b"\n"


# -- the kernel's process tree ---------------------------------------------
#
# The process the application starts only keeps watch; a forked child runs
# the cells. A cell may busy the child's only thread in C code that never
# lets another Python thread run, so no thread of the child could be relied
# on to end anything. The keeper, idle and single-threaded, ends the child and
# everything it started, also what left the process group with setsid(), as
# soon as the application is gone (its socket closes or it dies), the
# application stops the kernel (SIGTERM) or the child ends.

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
# The grace stays below the bridge's own delay before it kills the keeper.
GRACE_SECONDS = 0.05              # between SIGTERM and SIGKILL to what the cells started
WATCH_SECONDS = 0.25              # how often the keeper looks at its parent without a pidfd


def _prctl(option, value):
    try:
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        return libc.prctl(option, ctypes.c_ulong(value), 0, 0, 0) == 0
    except Exception:
        return False


def _parents():
    """Process id to parent id, for every process in /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as stat:
                line = stat.read()
        except OSError:
            continue
        # pid (comm) state ppid ...; the name may hold spaces and parentheses.
        fields = line[line.rfind(b")") + 2:].split()
        if len(fields) > 1 and fields[0] != b"Z":
            parents[int(entry)] = int(fields[1])
    return parents


def _descendants(root):
    """Living processes below `root`, found through their parents: one whose
    parent is alive stays that parent's child, wherever its session is."""
    children = {}
    for pid, parent in _parents().items():
        children.setdefault(parent, []).append(pid)
    found = []
    waiting = list(children.get(root, ()))
    while waiting:
        pid = waiting.pop()
        found.append(pid)
        waiting.extend(children.get(pid, ()))
    return found


def _reap():
    """Collects every ended child; returns the (pid, status) pairs."""
    ended = []
    while True:
        try:
            pid, status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return ended
        if pid == 0:
            return ended
        ended.append((pid, status))


def _end_tree():
    """Ends every process below this one. The keeper is their subreaper, so
    one orphaned on the way comes back below it and a later pass finds it."""
    me = os.getpid()
    for pid in _descendants(me):
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    deadline = time.monotonic() + GRACE_SECONDS
    while _descendants(me) and time.monotonic() < deadline:
        _reap()
        time.sleep(0.005)
    for _ in range(1000):
        left = _descendants(me)
        if not left:
            break
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        _reap()
        time.sleep(0.001)
    _reap()


def _keep(protocol_in, protocol_out):
    """Forks the cell runner, which returns; this process keeps watch over it
    and never returns."""
    parent = os.getppid()
    _prctl(PR_SET_CHILD_SUBREAPER, 1)
    keeper = os.getpid()
    wake_read, wake_write = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
    stopping = []

    def stop(signum, frame):
        stopping.append(signum)

    handlers = {number: signal.signal(number, stop) for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)}
    handlers[signal.SIGCHLD] = signal.signal(signal.SIGCHLD, lambda signum, frame: None)
    signal.set_wakeup_fd(wake_write)

    worker = os.fork()
    if worker == 0:
        signal.set_wakeup_fd(-1)
        os.close(wake_read)
        os.close(wake_write)
        for number, handler in handlers.items():
            signal.signal(number, handler)
        # The runner dies with the keeper, whatever ends the keeper.
        _prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
        if os.getppid() != keeper:
            os._exit(1)
        return

    os.close(protocol_out)
    watched = select.poll()
    # The application's end of the socket closes with the application.
    watched.register(protocol_in, select.POLLRDHUP)
    watched.register(wake_read, select.POLLIN)
    parent_fd = -1
    try:
        parent_fd = os.pidfd_open(parent)
        watched.register(parent_fd, select.POLLIN)
    except (AttributeError, OSError):
        pass
    status = 0
    try:
        while not stopping:
            if os.getppid() != parent:
                break
            events = watched.poll(None if parent_fd >= 0 else WATCH_SECONDS * 1000)
            if any(fd in (protocol_in, parent_fd) and event for fd, event in events):
                break
            if any(fd == wake_read for fd, _ in events):
                try:
                    while os.read(wake_read, 512):
                        pass
                except BlockingIOError:
                    pass
            ended = dict(_reap())
            if worker in ended:
                status = os.waitstatus_to_exitcode(ended[worker])
                break
    finally:
        _end_tree()
    os._exit(status if 0 <= status < 256 else 1)


def main():
    protocol_in, protocol_out = _take_protocol_fds()
    _keep(protocol_in, protocol_out)
    requests = os.fdopen(protocol_in, "rb", buffering=1 << 16)
    replies = os.fdopen(protocol_out, "wb", buffering=0)
    sys.stdin = io.TextIOWrapper(open(os.devnull, "rb"))
    sys.stdout = sys.stderr = _Discard()
    # Figures are collected after each cell, so plt.show() has nothing to
    # open; its "non-interactive backend" warning would only be noise.
    warnings.filterwarnings("ignore", message=".*non-interactive.*cannot be shown", category=UserWarning)
    warnings.filterwarnings("ignore", message=".*non-GUI backend.*cannot show the figure", category=UserWarning)
    kernel = Kernel()
    while True:
        line = requests.readline()
        if not line:
            break
        if line.endswith(b"\n"):
            line = line[:-1]
        try:
            reply = kernel.handle(line)
        except BaseException as failure:  # a fault of the kernel itself still gets one reply
            reply = (json.dumps({"output": "", "error": "Kernel failure: " + _clean(repr(failure)),
                                 "variables": [], "scalars": {}, "plots": [], "duration": 0.0},
                                ensure_ascii=False, separators=(",", ":")) + "\n").encode("utf-8")
        try:
            replies.write(reply)
        except OSError:
            break


if __name__ == "__main__":
    main()
