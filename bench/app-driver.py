#!/usr/bin/env python3
"""Times Folby's answer to real key presses, read from the display.

Starts the real application on a data folder under a private Xvfb with openbox, presses
keys through XTEST and follows the main window's pixels: the X server reports each area
the application draws (DAMAGE), and the driver reads that area back (XGetImage) and
compares it with what was there. For each key it gives the time from the press to the
first change of the window's pixels, and to the last change before the window has been
still for --still milliseconds (so counts, section headers and the scroll bar are
included). A change is timed when the server's report of it arrives, so a paint is seen
as it lands and the server is not kept busy reading the whole window over and over
(which would hold up the application's own requests). A change that is no wider than the
text cursor (its blinking) is not counted, nor one inside a small area seen changing
while no key was pressed (a count the indexer updates), nor a small one within that area's
rows that reaches into it (the same count grown by a digit).

    bench/app-driver.py --data D [--folby build/app/folby] [--rounds N] [--steps N]
                        [--still MS] [--size WxH] [--words report,screen] [--log FILE]
                        [--early WORD] [--load N] [--pause S]

Keys are pressed once the application has read the library's names into memory (its
store says so in its log, asked for through QT_LOGGING_RULES) and the window is still:
keys typed before that are answered from the database, not from the names in memory.
With --load N, N busy loops run in the application's own session, so that they share its
group of the scheduler, while the X server, the window manager and the driver run in
sessions of their own, as a desktop's display server does.
With --early WORD, that word is typed first, as soon as the names are in memory, while
the start's scans may still run and redraw parts of the window; its rows say so. The small
areas that change on their own are learnt for a second before it is typed.
With --pause S, once the words are measured the field is emptied, the application left
idle for S seconds (it gives back what idle readers and heaps hold after a few), and the
first word typed once more, a key at a time.

Run it on a copy of an index: the application opens the library as its own and may change
it (enrichment, live changes). Only the Python standard library is used; libX11,
libXtst and libXdamage are loaded through ctypes, Xvfb, openbox and xdotool must be installed
(scripts/install-deps.sh).
"""

import argparse
import ctypes
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as they are read here.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("drawable", ctypes.c_ulong),
        ("damage", ctypes.c_ulong),
        ("level", ctypes.c_int),
        ("more", ctypes.c_int),
        ("timestamp", ctypes.c_ulong),
        ("area", XRectangle),
        ("geometry", XRectangle),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", XDamageNotifyEvent),
                ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
DAMAGE_REPORT_RAW_RECTANGLES = 0


class Display:
    """A connection to the X server: window pixels, and key presses through XTEST."""

    def __init__(self, name):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.xdamage = ctypes.CDLL("libXdamage.so.1")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
        x.XSetErrorHandler.argtypes = [ERROR_HANDLER]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        d = self.xdamage
        d.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int)]
        d.XDamageCreate.restype = ctypes.c_ulong
        d.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                            ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 3
        self.errors = 0

        def on_error(_display, _event):
            # A window that went away or was unmapped between two grabs: the grab is
            # empty and taken again.
            self.errors += 1
            return 0

        self._on_error = ERROR_HANDLER(on_error)
        x.XSetErrorHandler(self._on_error)
        self.dpy = x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError(f"can't open display {name}")

    def size(self, window):
        root = ctypes.c_ulong()
        xs = [ctypes.c_int() for _ in range(2)]
        us = [ctypes.c_uint() for _ in range(4)]
        if not self.x.XGetGeometry(self.dpy, window, ctypes.byref(root), *map(ctypes.byref, xs),
                                   *map(ctypes.byref, us)):
            return None
        return us[0].value, us[1].value

    def grab(self, window, width, height, x=0, y=0):
        """An area of the window as rows of bytes, or None if it can't be read."""
        image = self.x.XGetImage(self.dpy, window, x, y, width, height, 0xFFFFFFFF, 2)
        if not image:
            return None
        stride = image.contents.bytes_per_line
        bpp = max(1, image.contents.bits_per_pixel // 8)
        data = ctypes.string_at(image.contents.data, stride * height)
        self.x.XFree(image.contents.data)
        self.x.XFree(image)
        return [data[i * stride:i * stride + width * bpp] for i in range(height)], bpp

    def follow_damage(self, window):
        """Asks the server to report every area drawn in the window."""
        base, error = ctypes.c_int(), ctypes.c_int()
        if not self.xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(base),
                                                  ctypes.byref(error)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.damage_event = base.value  # XDamageNotify is the extension's first event
        self.xdamage.XDamageCreate(self.dpy, window, DAMAGE_REPORT_RAW_RECTANGLES)
        self.x.XFlush(self.dpy)

    def damage(self, timeout):
        """Waits up to timeout s for reports of drawn areas; returns the time the first
        report came and the areas [left, top, right, bottom] of all those pending, or
        (None, []) when none came."""
        x = self.x
        if not x.XPending(self.dpy):
            ready, _, _ = select.select([x.XConnectionNumber(self.dpy)], [], [],
                                        max(0.0, timeout))
            if not ready or not x.XPending(self.dpy):
                return None, []
        at = time.monotonic()
        areas = []
        event = XEvent()
        while x.XPending(self.dpy):
            x.XNextEvent(self.dpy, ctypes.byref(event))
            if event.type == self.damage_event:
                a = event.damage.area
                areas.append([a.x, a.y, a.x + a.width - 1, a.y + a.height - 1])
        return at, areas

    def point(self, window, x, y):
        """Moves the pointer to (x, y) in the window, through XTEST."""
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        root = self.x.XDefaultRootWindow(self.dpy)
        self.x.XTranslateCoordinates(self.dpy, window, root, x, y, ctypes.byref(rx),
                                     ctypes.byref(ry), ctypes.byref(child))
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, rx.value, ry.value, 0)
        self.x.XFlush(self.dpy)

    def click(self):
        """Presses and releases the first button where the pointer is, through XTEST."""
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x.XFlush(self.dpy)

    def key(self, names):
        """Presses and releases a key with its modifiers, e.g. ["Control_L", "a"]."""
        codes = []
        for name in names:
            code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
            if not code:
                raise RuntimeError(f"no key code for {name}")
            codes.append(code)
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)


def first_difference(a, b):
    # The first index where two rows of equal length differ (they do differ).
    lo, hi = 0, len(a)
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if a[lo:mid] != b[lo:mid]:
            hi = mid
        else:
            lo = mid
    return lo


def last_difference(a, b):
    lo, hi = 0, len(a)
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if a[mid:hi] != b[mid:hi]:
            lo = mid
        else:
            hi = mid
    return lo


def changed_boxes(old, new, bpp, ys=None):
    """The changed areas between two grabs as [left, top, right, bottom], one for each run
    of changed rows (runs less than 8 rows apart are one). ys: the rows' places, when old
    and new hold only some of the rows."""
    boxes = []
    for y, a, b in zip(ys if ys is not None else range(len(old)), old, new):
        if a == b:
            continue
        first = first_difference(a, b) // bpp
        last = last_difference(a, b) // bpp
        if boxes and y - boxes[-1][3] < 8:
            box = boxes[-1]
            box[0], box[2], box[3] = min(box[0], first), max(box[2], last), y
        else:
            boxes.append([first, y, last, y])
    return boxes


CARET_WIDTH = 3  # a change no wider than this is the text cursor blinking
TALL_CHANGE = 40  # rows: taller than the text cursor and any area learnt as background
VERBOSE = os.environ.get("FOLBY_DRIVER_VERBOSE") == "1"  # every change, on stderr


class Watcher:
    """The main window's pixels as last read, kept up to date from the server's reports
    of the areas drawn."""

    def __init__(self, display, window, still_ms):
        self.display = display
        self.window = window
        self.still = still_ms / 1000.0
        self.nothing = 2.0
        self.width, self.height = display.size(window)
        display.follow_damage(window)
        self.image = None
        while self.image is None:
            grabbed = display.grab(window, self.width, self.height)
            self.image = grabbed[0] if grabbed else None
            self.bpp = grabbed[1] if grabbed else 4
        self.reads = []  # seconds each read of a drawn area took
        self.background = []  # small areas that change with no key pressed

    def update(self, timeout):
        """Waits up to timeout s for drawing; returns the time its report came and the
        changes it made as (top, rows before, rows after, left): the area is read back
        at once and compared with what was there. (None, []) when nothing was drawn."""
        at, areas = self.display.damage(timeout)
        if at is None:
            return None, []
        changes = []
        for left, top, right, bottom in merged(areas, self.width, self.height):
            start = time.monotonic()
            grabbed = self.display.grab(self.window, right - left + 1, bottom - top + 1,
                                        left, top)
            self.reads.append(time.monotonic() - start)
            if grabbed is None:
                continue  # the window went away or is being resized: read it later
            rows = grabbed[0]
            b = self.bpp
            before = [row[left * b:(right + 1) * b] for row in self.image[top:bottom + 1]]
            if rows == before:
                continue
            changes.append((top, before, rows, left))
            for i, row in enumerate(rows):
                old = self.image[top + i]
                self.image[top + i] = old[:left * b] + row + old[(right + 1) * b:]
        return at, changes

    def boxes(self, change):
        top, before, after, left = change
        boxes = changed_boxes(before, after, self.bpp, range(top, top + len(before)))
        return [[box[0] + left, box[1], box[2] + left, box[3]] for box in boxes]

    def learn_background(self, seconds):
        """Watches the window without input: small areas that change (a count the
        indexer updates, a spinner) are left out of the keys' changes."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            _, changes = self.update(end - time.monotonic())
            for change in changes:
                for box in self.boxes(change):
                    if box[2] - box[0] < 200 and box[3] - box[1] < 24 and not self.ignored(box):
                        # Widened along its line: the next number may be longer.
                        self.background.append(
                            [box[0] - 60, box[1] - 2, box[2] + 60, box[3] + 2])
        return self.background

    def ignored(self, box):
        if box[2] - box[0] + 1 <= CARET_WIDTH:
            return True
        # Within a learnt area's rows and reaching into it: the same count or status, grown
        # by a digit or a word since it was learnt.
        small = box[2] - box[0] < 200 and box[3] - box[1] < 24
        return any(b[1] <= box[1] and box[3] <= b[3]
                   and (b[0] <= box[0] and box[2] <= b[2]
                        or small and box[0] <= b[2] and b[0] <= box[2])
                   for b in self.background)

    def counts(self, change):
        """Whether a change counts, decided quickly enough to wait for the next report at
        once: a change over more rows than a caret or a learnt background area is tall
        counts without looking where it lies in its rows (measure confirms it later)."""
        top, before, after, left = change
        if sum(1 for a, b in zip(before, after) if a != b) > TALL_CHANGE:
            return True
        return any(not self.ignored(box) for box in self.boxes(change))

    def settle(self, timeout=60.0):
        """Waits until the window is still; returns whether it became still in time."""
        _, ok = self.measure(None, timeout)
        return ok

    def measure(self, keys, timeout=5.0):
        """Presses keys (or calls an action; None: nothing) and returns ((first, last) in ms
        or None when nothing changed, whether the window became still in timeout s)."""
        self.update(0)  # drawing from before the press
        t0 = time.monotonic()
        if callable(keys):
            keys()
        elif keys:
            self.display.key(keys)
        # Where a change lies in its rows is worked out once the window is still, so that
        # no report waits behind the comparison of a large change.
        changes = []  # (time its report came, change)
        quiet_since = None
        while True:
            now = time.monotonic()
            if quiet_since is None:
                until = t0 + (self.nothing if keys else self.still)
            else:
                until = quiet_since + self.still
            until = min(until, t0 + timeout)
            if now >= until:
                break
            at, found = self.update(until - now)
            for change in found:
                changes.append((at, change))
                # Stillness counts from the first change: a key that waits behind a busy
                # GUI thread is not taken for one that changes nothing (no change in 2 s).
                if self.counts(change):
                    quiet_since = at
        end = time.monotonic()
        if VERBOSE:
            # CLOCK_MONOTONIC, the clock of `perf record -k CLOCK_MONOTONIC`.
            name = "+".join(keys) if isinstance(keys, list) else "(none)" if keys is None \
                else "(click)"
            print(f"press {name} at {t0:.6f}", file=sys.stderr)
        first = last = None
        for at, change in changes:
            boxes = self.boxes(change)
            if VERBOSE:
                print(f"  +{(at - t0) * 1000:.1f} ms: changed {boxes}", file=sys.stderr)
            if any(not self.ignored(box) for box in boxes):
                if first is None:
                    first = at
                last = at
        if first is None:
            return None, end - t0 < timeout
        return ((first - t0) * 1000.0, (last - t0) * 1000.0), end - last >= self.still


def merged(areas, width, height):
    """The drawn areas, clipped to the window, as one area per band of rows that overlap
    or touch: few reads of the server, none much larger than what was drawn."""
    clipped = sorted([max(0, a[0]), max(0, a[1]), min(width - 1, a[2]), min(height - 1, a[3])]
                     for a in areas)
    clipped = sorted((a for a in clipped if a[0] <= a[2] and a[1] <= a[3]), key=lambda a: a[1])
    bands = []
    for a in clipped:
        if bands and a[1] <= bands[-1][3] + 1:
            band = bands[-1]
            band[0], band[2], band[3] = min(band[0], a[0]), max(band[2], a[2]), max(band[3], a[3])
        else:
            bands.append(list(a))
    return bands


def percentile(values, p):
    values = sorted(values)
    if not values:
        return float("nan")
    k = (len(values) - 1) * p / 100.0
    lo = int(k)
    hi = min(lo + 1, len(values) - 1)
    return values[lo] + (values[hi] - values[lo]) * (k - lo)


def wait_for(condition, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise RuntimeError(f"timed out waiting for {what}")


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def start_session(size, logs, processes, apart=False):
    for tool in ("Xvfb", "openbox", "xdotool", "xprop"):
        if not shutil.which(tool):
            raise RuntimeError(f"{tool} is missing (scripts/install-deps.sh installs it)")
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,), start_new_session=apart,
                            stdout=open(os.path.join(logs, "xvfb.log"), "w"),
                            stderr=subprocess.STDOUT)
    processes.append(xvfb)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("no X server")
        number += chunk
    os.close(read_end)
    display = ":" + number.decode().strip()
    env = dict(os.environ, DISPLAY=display)
    wait_for(lambda: run(["xprop", "-root"], env=env).returncode == 0, 10, "the X server")
    wm = subprocess.Popen(["openbox"], env=env, stdout=open(os.path.join(logs, "openbox.log"), "w"),
                          stderr=subprocess.STDOUT, start_new_session=apart)
    processes.append(wm)
    wait_for(lambda: "window id" in run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                        env=env).stdout, 30, "the window manager")
    return display, env


def report_row(name, samples):
    # samples: (first, last) or None, and whether the window became still.
    firsts = [s[0][0] for s in samples if s[0]]
    lasts = [s[0][1] for s in samples if s[0] and s[1]]
    unchanged = sum(1 for s in samples if not s[0])
    restless = sum(1 for s in samples if not s[1])
    return (f"| {name} | {len(samples)} | {percentile(firsts, 50):.0f} / {percentile(firsts, 95):.0f}"
            f" | {percentile(lasts, 50):.0f} / {percentile(lasts, 95):.0f} | {unchanged} | {restless} |")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--data", required=True, help="the data folder (a copy of an index)")
    parser.add_argument("--folby", default=os.path.join(here, "..", "build", "app", "folby"))
    parser.add_argument("--rounds", type=int, default=5, help="times each word is typed")
    parser.add_argument("--steps", type=int, default=40, help="↓ and PageDown presses each")
    parser.add_argument("--still", type=float, default=300, help="ms without change = done")
    parser.add_argument("--size", default="1600x1000", help="the screen's size")
    parser.add_argument("--words", default="report,screen")
    parser.add_argument("--sidebar-item", default="85,349",
                        help="where the sidebar's Documents are, in the window (x,y)")
    parser.add_argument("--cell", default="381,344", help="where the list's first file is")
    parser.add_argument("--log", help="keep the application's output in this file")
    parser.add_argument("--load", type=int, default=0,
                        help="busy loops run in the application's own session (its group of"
                        " the scheduler); the X server, the window manager and the driver"
                        " run apart, as a desktop's display server does")
    parser.add_argument("--early", help="a word typed as soon as the names are in memory,"
                        " before the window is still")
    parser.add_argument("--pause", type=float, default=0,
                        help="seconds the application is left idle, the field empty, before"
                        " the first of the words is typed once more")
    parser.add_argument("--motion", action="store_true",
                        help="keep animations (spinners never let the window be still)")
    args = parser.parse_args()

    logs = tempfile.mkdtemp(prefix="folby-driver-")
    processes = []
    folby = None
    try:
        display_name, env = start_session(args.size, logs, processes, apart=args.load > 0)
        env.update(FOLBY_DATA_DIR=os.path.abspath(args.data), QT_QPA_PLATFORM="xcb")
        if not args.motion:
            env["FOLBY_REDUCE_MOTION"] = "1"
        # The store's one line saying the names are in memory.
        rules = env.get("QT_LOGGING_RULES", "")
        env["QT_LOGGING_RULES"] = (rules + ";" if rules else "") + "folby.store.debug=true"
        log_path = args.log or os.path.join(logs, "folby.log")
        started = time.monotonic()
        command = [args.folby]
        if args.load:
            # A shell in a session of its own starts the loops and becomes the application:
            # they share the session, and so the scheduler's group, and its process group.
            command = ["sh", "-c", f"for i in $(seq {args.load}); do"
                       " (while :; do :; done) & done; exec \"$0\"", args.folby]
        folby = subprocess.Popen(command, env=env, stdout=open(log_path, "w"),
                                 stderr=subprocess.STDOUT, start_new_session=args.load > 0)
        processes.append(folby)

        def names_in_memory():
            if folby.poll() is not None:
                raise RuntimeError(f"the application exited ({folby.returncode}) before"
                                   " its names were in memory")
            with open(log_path, errors="replace") as log:
                return "Names in memory read in" in log.read()

        def main_window():
            out = run(["xdotool", "search", "--onlyvisible", "--name", "^Folby$"], env=env).stdout
            return int(out.split()[0]) if out.split() else None

        window = wait_for(main_window, 120, "the main window")
        run(["xdotool", "windowactivate", "--sync", str(window)], env=env)
        try:
            wait_for(names_in_memory, 300, "the names in memory")
            print(f"start → names in memory: {(time.monotonic() - started):.1f} s")
        except RuntimeError as e:
            if folby.poll() is not None:
                raise
            print(e, file=sys.stderr)
        display = Display(display_name)
        watcher = Watcher(display, window, args.still)
        rows = []
        if args.early:
            watcher.learn_background(1.0)
            print(f"start → the early word's first key: {(time.monotonic() - started):.1f} s")
            samples = [watcher.measure([ch]) for ch in args.early]
            for i, sample in enumerate(samples):
                rows.append(report_row(f'at start: "{args.early[:i]}" → "{args.early[i]}"',
                                       [sample]))
            rows.append(report_row(f'at start: "{args.early}", every key', samples))
            watcher.background = []  # learnt again once the window is still
        if not watcher.settle():
            print("the window never became still after start", file=sys.stderr)
        print(f"start → window still: {(time.monotonic() - started):.1f} s"
              f" (window {watcher.width}×{watcher.height})")
        watcher.learn_background(3.0)

        def clear():
            watcher.measure(["Control_L", "a"])
            return watcher.measure(["BackSpace"])

        emptied = []  # Backspace emptying the field: Home drawn again
        for word in args.words.split(","):
            per_key = [[] for _ in word]
            # A first round unmeasured: the files' thumbnails are made and cached.
            for round in range(args.rounds + 1):
                cleared = clear()
                if round:
                    emptied.append(cleared)
                for i, ch in enumerate(word):
                    result, still = watcher.measure([ch])
                    if round:
                        per_key[i].append((result, still))
                if not round:
                    watcher.learn_background(3.0)
            for i in range(len(word)):
                rows.append(report_row(f'"{word[:i]}" → "{word[i]}"', per_key[i]))
            rows.append(report_row(f'"{word}", every key', [s for k in per_key for s in k]))
        rows.append(report_row("Backspace emptying the field (Home)", emptied))
        if args.pause:
            # Long enough, the application gives back what idle readers and heaps hold.
            word = args.words.split(",")[0]
            clear()
            time.sleep(args.pause)
            samples = [watcher.measure([ch]) for ch in word]
            for i, sample in enumerate(samples):
                rows.append(report_row(f'after {args.pause:.0f} s idle: "{word[:i]}" → "{word[i]}"',
                                       [sample]))

        # The documents in the sidebar, then the list's first file clicked: the grid has
        # the focus. The places are those of the window's first size. The pointer is
        # moved there first and the window let be still (a row lit under it), so that
        # the click alone is timed.
        def click(at):
            x, y = (int(v) for v in at.split(","))
            display.point(window, x, y)
            watcher.settle()
            return watcher.measure(display.click)

        clear()
        rows.append(report_row("click on the sidebar's Documents", [click(args.sidebar_item)]))
        watcher.learn_background(3.0)
        click(args.cell)
        for name, key in (("↓", "Down"), ("PageDown", "Next")):
            samples = []
            for _ in range(args.steps):
                samples.append(watcher.measure([key]))
            rows.append(report_row(f"{name} in the documents", samples))

        if watcher.background:
            print("left out, as they changed with no key pressed: areas (x0, y0, x1, y1)",
                  ", ".join(str(tuple(b)) for b in watcher.background))
        if watcher.reads:
            read = statistics.median(watcher.reads) * 1000.0
            print(f"one read of a drawn area: {read:.1f} ms median")
        print()
        print("| key | presses | key → first change p50 / p95 (ms)"
              f" | key → last change (then still {args.still:.0f} ms) p50 / p95 (ms)"
              " | presses that changed nothing in 2 s | never still in 5 s |")
        print("|---|---|---|---|---|---|")
        for row in rows:
            print(row)
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            if args.load and process is folby:
                try:
                    os.killpg(folby.pid, 9)  # the loops left in its process group
                except ProcessLookupError:
                    pass
        shutil.rmtree(logs, ignore_errors=True)


if __name__ == "__main__":
    main()
