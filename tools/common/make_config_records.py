#!/usr/bin/env python3
"""Writes a block of configuration records, the settings resource of the tools.

usage: make_config_records.py <output> <kind>:<key>=<value> ...
  kind "string": a NUL-terminated string (UTF-8); kind "int16": a 16-bit number.
Records are written in the order given.
"""
import struct
import sys

TYPES = {"string": 3, "int16": 0}


def record(entry):
    kind, _, rest = entry.partition(":")
    key, equals, value = rest.partition("=")
    if kind not in TYPES or not equals or not key:
        raise SystemExit("bad record %r: expected <string|int16>:<key>=<value>" % entry)
    name = key.encode("ascii")
    if len(name) > 255 or b"\0" in name:
        raise SystemExit("bad key %r" % key)
    if kind == "string":
        data = value.encode("utf-8") + b"\0"
    else:
        data = struct.pack("<H", int(value, 0))
    return name + b"\0" + struct.pack("<II", TYPES[kind], len(data)) + data


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    block = b"".join(record(entry) for entry in sys.argv[2:])
    with open(sys.argv[1], "wb") as out:
        out.write(block)


if __name__ == "__main__":
    main()
