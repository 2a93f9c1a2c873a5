#!/usr/bin/env python3
"""Makes a package's container the same whoever builds it.

cpack writes what the builder's process gives it: a .deb's ar members take
the mode of files made under the builder's umask, and a zip's entries the
builder's local time zone, user and group. This rewrites only that:
- .deb: each ar member's mode becomes 100644 (as dpkg-deb writes them);
- .zip: each entry is written anew, dated SOURCE_DATE_EPOCH in UTC as an
  MS-DOS time, with no extra field (no Unix times, user or group) and
  MS-DOS attributes, its bytes deflated at level 9.
"""
import os
import sys
import time
import zipfile

AR_MAGIC = b"!<arch>\n"
AR_HEADER = 60


def normalize_deb(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if not data.startswith(AR_MAGIC):
        sys.exit(f"{path}: not an ar archive")
    at = len(AR_MAGIC)
    while at < len(data):
        header = data[at:at + AR_HEADER]
        if len(header) < AR_HEADER or header[58:60] != b"`\n":
            sys.exit(f"{path}: a broken ar header at {at}")
        data[at + 40:at + 48] = b"100644  "
        size = int(header[48:58].decode("ascii").strip())
        at += AR_HEADER + size + (size % 2)
    with open(path, "wb") as f:
        f.write(data)


def normalize_zip(path, epoch):
    # MS-DOS times start in 1980 and count seconds by twos.
    when = time.gmtime(max(epoch, 315532800))[:6]
    entries = []
    with zipfile.ZipFile(path) as old:
        for info in old.infolist():
            entries.append((info.filename, old.read(info)))
    temporary = path + ".normalized"
    with zipfile.ZipFile(temporary, "w") as new:
        for name, content in entries:
            info = zipfile.ZipInfo(name, date_time=when)
            info.create_system = 0  # MS-DOS
            info.external_attr = 0x20  # the archive attribute, as Windows sets it
            info.compress_type = zipfile.ZIP_DEFLATED
            new.writestr(info, content, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(temporary, path)


def main():
    epoch_text = os.environ.get("SOURCE_DATE_EPOCH", "")
    for path in sys.argv[1:]:
        if path.endswith(".deb"):
            normalize_deb(path)
        elif path.endswith(".zip"):
            if not epoch_text.isdigit():
                sys.exit(f"{path}: no SOURCE_DATE_EPOCH to date the zip's entries")
            normalize_zip(path, int(epoch_text))


if __name__ == "__main__":
    main()
