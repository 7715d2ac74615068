#!/usr/bin/env python3
"""Checks the dependency direction of docs/ARCHITECTURE.md over a configured build tree.

Usage: check_layers.py <build dir>

Two checks, each naming every offence:
  links     every target's build dependencies, from CMake's file-based API (codemodel);
  includes  every #include of a tracked source that names a public header (<module>/include/...).
A target or a file may use its own layer and the layers below it, never one above. Exit code 1
on an offence or on a folder that no layer holds.
"""

import json
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]

# Two chains, lowest first. A folder belongs to the layer of its longest matching path; a path
# ending in "/" holds the folders below it, any other path that folder alone and its subfolders
# only where no longer path matches.
ENGINE = "engine"
APP = "app"
LAYERS = [
    (ENGINE, 0, "platform and the tests' main", ["platform/", "cmake"]),
    (ENGINE, 1, "frameworks", ["frameworks/"]),
    (ENGINE, 2, "compiler, graphics records, asset core", ["qxs", "qxc", "ngl", "ngl/include", "ngl/tests"]),
    (ENGINE, 3, "graphics back ends and their test host", ["ngl/", "frameworks/testfw/graphics/host"]),
    (ENGINE, 4, "scene engine and test bases", ["testbase", "scene5"]),
    (ENGINE, 5, "plug-ins", ["dx11tests"]),
    (APP, 0, "application records", ["app/records", "app/embedded"]),
    (APP, 1, "database", ["app/database"]),
    (APP, 2, "service", ["app/service"]),
    (APP, 3, "user interface", ["app/ui", "app"]),
]
# The application runs on the engine's layers up to the graphics back ends; it loads the scene
# engine, the test bases and the plug-ins only at run time.
APP_MAY_USE_ENGINE_UP_TO = 3


def layer_of(path):
    """The layer of a folder relative to the root, or None."""
    best = None
    best_length = -1
    for layer in LAYERS:
        for prefix in layer[3]:
            if prefix.endswith("/"):
                matches = path.startswith(prefix)
            else:
                matches = path == prefix or path.startswith(prefix + "/")
            # A bare path only holds what no deeper "x/" path of another layer claims.
            length = len(prefix) + (1 if prefix.endswith("/") else 0)
            if matches and length > best_length:
                best, best_length = layer, length
    return best


def allowed(user, used):
    if user[0] == used[0]:
        return used[1] <= user[1]
    if user[0] == APP:
        return used[1] <= APP_MAY_USE_ENGINE_UP_TO
    return False


def describe(layer):
    return f"{layer[0]}/{layer[2]}"


def read_codemodel(build):
    query = build / ".cmake/api/v1/query/codemodel-v2"
    reply = build / ".cmake/api/v1/reply"
    if not query.exists() or not reply.is_dir():
        query.parent.mkdir(parents=True, exist_ok=True)
        query.touch()
        subprocess.run(["cmake", str(build)], check=True, stdout=subprocess.DEVNULL)
    index = sorted(reply.glob("index-*.json"))[-1]
    entry = json.loads(index.read_text())["reply"]["codemodel-v2"]
    codemodel = json.loads((reply / entry["jsonFile"]).read_text())
    targets = {}
    for configuration in codemodel["configurations"]:
        for ref in configuration["targets"]:
            target = json.loads((reply / ref["jsonFile"]).read_text())
            targets[target["id"]] = target
    return targets


def check_links(build, offences, unplaced):
    targets = read_codemodel(build)
    for target in targets.values():
        source = target["paths"]["source"]
        if source == ".":
            continue
        user = layer_of(source)
        if user is None:
            unplaced.add(source)
            continue
        for dependency in target.get("dependencies", []):
            used_target = targets[dependency["id"]]
            # A plug-in is never linked: depending on one only builds it for a test that loads it.
            if used_target["type"] == "MODULE_LIBRARY":
                continue
            used_source = used_target["paths"]["source"]
            # The top level only lays out the test data (test_data_mirror); using it links nothing.
            if used_source == ".":
                continue
            used = layer_of(used_source)
            if used is None:
                unplaced.add(used_source)
            elif not allowed(user, used):
                offences.append(f"link: {target['name']} ({source}, {describe(user)}) uses "
                                f"{used_target['name']} ({used_source}, {describe(used)})")
    return len(targets)


INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)


def check_includes(offences, unplaced):
    files = subprocess.run(["git", "-C", str(ROOT), "ls-files", "*.h", "*.hpp", "*.cpp", "*.c"],
                           check=True, capture_output=True, text=True).stdout.split()
    # Files under data/ are content the program reads (shader headers among them), not sources.
    files = [name for name in files if not name.startswith("data/")]
    # Public header path as included -> the folders whose include/ offers it.
    offered = {}
    for name in files:
        parts = name.split("/")
        if "include" in parts:
            at = parts.index("include")
            offered.setdefault("/".join(parts[at + 1:]), []).append("/".join(parts[:at]))
    for name in files:
        folder = str(pathlib.PurePosixPath(name).parent)
        user = layer_of(folder)
        if user is None:
            unplaced.add(folder)
            continue
        text = (ROOT / name).read_text(errors="replace")
        for included in INCLUDE.findall(text):
            owners = offered.get(included)
            if not owners:
                continue
            layers = [layer_of(owner) for owner in owners]
            if any(layer is not None and allowed(user, layer) for layer in layers):
                continue
            offences.append(f"include: {name} ({describe(user)}) includes {included} from "
                            + ", ".join(f"{owner} ({describe(layer) if layer else 'no layer'})"
                                        for owner, layer in zip(owners, layers)))
    return len(files)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build = pathlib.Path(sys.argv[1]).resolve()
    offences = []
    unplaced = set()
    target_count = check_links(build, offences, unplaced)
    file_count = check_includes(offences, unplaced)
    for folder in sorted(unplaced):
        offences.append(f"layer: no layer holds {folder}; add it to LAYERS in scripts/check_layers.py")
    for offence in offences:
        print(offence)
    if offences:
        print(f"check_layers: {len(offences)} offences against the dependency direction", file=sys.stderr)
        return 1
    print(f"check_layers: {target_count} targets and {file_count} files follow the dependency direction")
    return 0


if __name__ == "__main__":
    sys.exit(main())
