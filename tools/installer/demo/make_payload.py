#!/usr/bin/env python3
"""Stages the install tree of the demo's installer and zips it with Info-ZIP zip (resource 103).

usage: make_payload.py <archive> <stage folder> [--tree <folder>] <name>=<file> ...
  --tree: a game folder whose files (links taken as their targets; the "Kestrel" link and the build
          system's own files left out) go first, when it exists; <name>=<file>: a file put under that
          name, keeping its mode.
"Kestrel.ini" with "FullPackageFlag" 1 is written when no file brings one.
"""
import os
import shutil
import subprocess
import sys


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        raise SystemExit(__doc__)
    archive, stage = os.path.abspath(args[0]), args[1]
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    rest = args[2:]
    if len(rest) >= 2 and rest[0] == "--tree":
        tree = rest[1]
        rest = rest[2:]
        if os.path.isdir(tree):
            for entry in sorted(os.listdir(tree)):
                if entry in ("Kestrel", "CMakeFiles", "Makefile") or entry.endswith((".cmake", ".stamp")):
                    continue
                source = os.path.join(tree, entry)
                if os.path.isdir(source):
                    shutil.copytree(source, os.path.join(stage, entry))
                else:
                    shutil.copy2(source, os.path.join(stage, entry))
    for entry in rest:
        name, equals, source = entry.partition("=")
        if not equals or not name:
            raise SystemExit("bad file %r: expected <name>=<file>" % entry)
        shutil.copy2(source, os.path.join(stage, name))
    ini = os.path.join(stage, "Kestrel.ini")
    if not os.path.exists(ini):
        with open(ini, "wb") as out:
            out.write(b"[Kestrel]\r\nFullPackageFlag=1\r\nGameTitle=Skyforge\r\n")
    if os.path.exists(archive):
        os.remove(archive)
    env = dict(os.environ, LC_ALL="C")
    subprocess.run(["zip", "-q", "-r", "-X", archive, "."], cwd=stage, check=True, env=env)


if __name__ == "__main__":
    main()
