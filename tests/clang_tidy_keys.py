#!/usr/bin/python3
"""Prints a key and the path of every source under src/ in a compile database.

    tests/clang_tidy_keys.py BUILD-DIR ROOT

The key stands for everything clang-tidy's verdict on the file depends on: the
tool's version, the configuration, the compile flags and the preprocessed text
(the file and every header it includes), comments and line markers kept, since
NOLINT comments and their lines count. Paths under ROOT are written relative to
it, so that two checkouts of one commit give the same keys.
"""
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys


def main():
    build, root = sys.argv[1], os.path.realpath(sys.argv[2])
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as db:
        entries = [e for e in json.load(db) if e["file"].startswith(os.path.join(root, "src") + "/")]
    version = subprocess.run(["clang-tidy-14", "--version"], capture_output=True, text=True,
                             check=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as config:
        common = version.encode() + config.read()

    def key(entry):
        args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        flags = []
        skip = False
        for arg in args[1:]:
            if skip:
                skip = False
            elif arg == "-o":
                skip = True
            elif arg != "-c" and arg != entry["file"]:
                flags.append(arg)
        text = subprocess.run(["clang++-14", "-E", "-C", *flags, entry["file"]],
                              cwd=entry["directory"], capture_output=True, check=True).stdout
        digest = hashlib.sha256(common)
        digest.update(" ".join(flags).replace(root, "@ROOT@").encode())
        digest.update(text.replace(root.encode(), b"@ROOT@"))
        return digest.hexdigest(), os.path.relpath(entry["file"], root)

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for digest, path in sorted(pool.map(key, entries), key=lambda k: k[1]):
            print(digest, path)


if __name__ == "__main__":
    main()
