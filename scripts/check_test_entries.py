#!/usr/bin/env python3
"""Fails when two ctest entries of a build tree share a name: ctest gives the properties set for a
name (environment, time limit, labels) to every entry of that name.

Usage: check_test_entries.py <ctest> <build dir>
"""
import collections
import json
import subprocess
import sys


def main():
    ctest, build_dir = sys.argv[1:3]
    listing = subprocess.run([ctest, "--test-dir", build_dir, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    names = collections.Counter(test["name"] for test in json.loads(listing)["tests"])
    shared = sorted(name for name, count in names.items() if count > 1)
    for name in shared:
        print(f"{names[name]} ctest entries are named {name}")
    print(f"{len(names)} entry names, {len(shared)} shared")
    return 1 if shared else 0


if __name__ == "__main__":
    sys.exit(main())
