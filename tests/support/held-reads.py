#!/usr/bin/python3
"""A folder seen through FUSE whose reads can be held, as a disk busy with another
program's writes holds them: a read issued there waits in the kernel until the disk
answers, and nothing the reader does can end it sooner.

    held-reads.py SOURCE MOUNTPOINT

Every call goes to SOURCE. Lines on standard input switch the holding:
    hold contents   reads of a file's bytes wait
    hold listings   listings of folders and the facts of entries wait
    release         nothing waits; waiting calls go on
Standard output says "mounted" once the folder can be used, "switched" once a line
has taken effect, and "held PATH" when a call starts to wait (once per path while held).
"""

import errno
import os
import sys
import threading

import fusepy


class HeldReads(fusepy.Operations):
    def __init__(self, source):
        self.source = source
        self.changed = threading.Condition()
        self.held = set()  # "contents", "listings"
        self.told = set()

    def real(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def wait(self, kind, path):
        with self.changed:
            if kind in self.held and path not in self.told:
                self.told.add(path)
                print("held", path, flush=True)
            self.changed.wait_for(lambda: kind not in self.held)

    def switch(self, line):
        words = line.split()
        with self.changed:
            if words[:1] == ["hold"] and len(words) == 2:
                self.held.add(words[1])
            elif words == ["release"]:
                self.held.clear()
                self.told.clear()
            self.changed.notify_all()

    def init(self, path):
        print("mounted", flush=True)

    # Facts and listings.
    def getattr(self, path, fh=None):
        if path != "/":
            self.wait("listings", path)
        try:
            st = os.lstat(self.real(path))
        except OSError as error:
            raise fusepy.FuseOSError(error.errno)
        return {key: getattr(st, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime",
            "st_ctime", "st_ino")}

    def readdir(self, path, fh):
        self.wait("listings", path)
        return [".", ".."] + os.listdir(self.real(path))

    def access(self, path, mode):
        if not os.access(self.real(path), mode):
            raise fusepy.FuseOSError(errno.EACCES)

    def getxattr(self, path, name, position=0):
        raise fusepy.FuseOSError(errno.ENODATA)

    def listxattr(self, path):
        return []

    # Contents.
    def open(self, path, flags):
        return os.open(self.real(path), flags & ~(os.O_CREAT | os.O_TRUNC))

    def read(self, path, size, offset, fh):
        self.wait("contents", path)
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)

    def statfs(self, path):
        st = os.statvfs(self.real(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
            "f_flag", "f_frsize", "f_namemax")}


def main():
    source, mountpoint = sys.argv[1], sys.argv[2]
    operations = HeldReads(source)

    def listen():
        for line in sys.stdin:
            operations.switch(line)
            print("switched", flush=True)
        # The test has gone: nothing waits any more.
        operations.switch("release")

    threading.Thread(target=listen, daemon=True).start()

    # Direct I/O: every read reaches this process, none is answered from a cache.
    fusepy.FUSE(operations, mountpoint, foreground=True, nothreads=False,
                direct_io=True, attr_timeout=0, entry_timeout=0, allow_other=False)


if __name__ == "__main__":
    main()
