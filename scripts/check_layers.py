#!/usr/bin/env python3
"""Checks the dependency direction of docs/ARCHITECTURE.md over a configured build tree.

Usage: check_layers.py <build dir> [--source <source dir>]

Five checks, each naming every offence:
  links      every target's build dependencies, from CMake's file-based API (codemodel), follow
             the layers;
  back ends  no target of one graphics back end uses a target of another;
  cycles     no targets depend on each other in a circle;
  testing    no deliverable, nor a library a deliverable links, uses a *_testing target;
  includes   every #include of a tracked source that names a public header (<module>/include/...)
             follows the layers, and no back end includes another back end's public header.
A target or a file may use its own layer and the layers below it, never one above. Exit code 1
on an offence or on a folder that no layer holds. The source dir defaults to this repository.
"""

import argparse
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
    (ENGINE, 0, "platform and the tests' main", ["platform/", "testsupport"]),
    (ENGINE, 1, "frameworks", ["frameworks/"]),
    # With the records: the filling of their context descriptor from a host context, which the
    # harness and the tests' host contexts share.
    (ENGINE, 2, "graphics records", ["ngl", "ngl/include", "ngl/tests", "ngl/context_descriptor"]),
    (ENGINE, 3, "compiler and asset core", ["qxs", "qxc", "dx11tests/qxc"]),
    (ENGINE, 4, "graphics core", ["ngl/core"]),
    # Beside the back ends: the resource-state tracker over the table (ngl/transitions), whose tests
    # run on the recording back end, and the Direct3D 11 test library's own Direct3D 11 layer.
    (ENGINE, 5, "graphics back ends, the state tracker and their test support",
     ["ngl/", "dx11tests/engine/device", "dx11tests/engine/buffers", "dx11tests/engine/states",
      "dx11tests/engine/shaders", "dx11tests/engine/globals", "dx11tests/engine/textures"]),
    (ENGINE, 6, "test harnesses", ["testbase", "dx11tests/harness"]),
    (ENGINE, 7, "scene engines", ["scene5", "dx11tests", "dx11tests/engine", "dx11tests/scenes"]),
    (ENGINE, 8, "plug-ins", ["plugins/"]),
    (APP, 0, "application records", ["app/records", "app/embedded"]),
    (APP, 1, "database", ["app/database"]),
    (APP, 2, "service", ["app/service"]),
    (APP, 3, "user interface", ["app/ui", "app"]),
]
# The application runs on the engine's layers up to the graphics back ends; it loads the scene
# engines, the harnesses and the plug-ins only at run time.
APP_MAY_USE_ENGINE_UP_TO = 5

# The graphics back ends: each stands on the graphics core alone. The recording back end and the
# driver contexts (ngl/testing), the benchmarks (ngl/bench) and the Direct3D back ends' shared
# vertex-format map (ngl/dxgi) span them and are none of them.
BACK_ENDS = ["ngl/gl", "ngl/vulkan", "ngl/d3d11", "ngl/d3d12"]

# What the trees ship. These and every library they link are production code.
DELIVERABLES = ["vantrel", "vtrl_5", "vantrel30_dx", "filemirror", "vantrel-community"]
TESTING_SUFFIX = "_testing"


def matches(path, prefix):
    if prefix.endswith("/"):
        return path.startswith(prefix)
    return path == prefix or path.startswith(prefix + "/")


def layer_of(path):
    """The layer of a folder relative to the root, or None."""
    best = None
    best_length = -1
    for layer in LAYERS:
        for prefix in layer[3]:
            # A bare path only holds what no deeper "x/" path of another layer claims.
            length = len(prefix) + (1 if prefix.endswith("/") else 0)
            if matches(path, prefix) and length > best_length:
                best, best_length = layer, length
    return best


def back_end_of(path):
    return next((back_end for back_end in BACK_ENDS if matches(path, back_end)), None)


def allowed(user, used):
    if user[0] == used[0]:
        return used[1] <= user[1]
    if user[0] == APP:
        return used[1] <= APP_MAY_USE_ENGINE_UP_TO
    return False


def describe(layer):
    return f"{layer[0]}/{layer[2]}"


def read_codemodel(build):
    """The build tree's targets by id, each a dict with name, type, paths and dependencies."""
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


def closure(start, targets):
    seen = set()
    pending = [start]
    while pending:
        for dependency in targets[pending.pop()].get("dependencies", []):
            if dependency["id"] not in seen:
                seen.add(dependency["id"])
                pending.append(dependency["id"])
    return seen


def direct_uses(targets):
    """Target id -> the ids it uses itself. The codemodel lists every target a target is built
    after, what its libraries link among them; a use another listed target also makes is theirs.
    A plug-in passes on nothing: it is built for a test, not linked."""
    closures = {node: closure(node, targets) for node in targets}
    direct = {}
    for node, target in targets.items():
        listed = [dependency["id"] for dependency in target.get("dependencies", [])]
        through_others = set()
        for used in listed:
            if targets[used]["type"] != "MODULE_LIBRARY":
                through_others |= closures[used]
        direct[node] = [used for used in listed if used not in through_others]
    return direct


def check_links(targets, direct, offences, unplaced):
    for node, target in targets.items():
        source = target["paths"]["source"]
        if source == ".":
            continue
        user = layer_of(source)
        if user is None:
            unplaced.add(source)
            continue
        for used_target in (targets[used] for used in direct[node]):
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
            elif back_end_of(source) and back_end_of(used_source) not in (None, back_end_of(source)):
                offences.append(f"back end: {target['name']} ({source}) uses {used_target['name']} "
                                f"({used_source}), a target of another back end")


def check_cycles(targets, offences):
    """Names each set of targets that depend on each other (Tarjan's strongly connected components)."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    components = []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for dependency in targets[node].get("dependencies", []):
            used = dependency["id"]
            if used not in index:
                visit(used)
                low[node] = min(low[node], low[used])
            elif used in on_stack:
                low[node] = min(low[node], index[used])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                components.append(component)

    sys.setrecursionlimit(max(sys.getrecursionlimit(), 4 * len(targets) + 100))
    for node in sorted(targets):
        if node not in index:
            visit(node)
    for component in components:
        names = sorted(targets[member]["name"] for member in component)
        offences.append("cycle: " + ", ".join(names) + " depend on each other")


def check_testing_links(targets, direct, offences):
    """Names the production targets that link a *_testing target themselves, not through another."""
    production = set()
    for node, target in targets.items():
        if target["name"] in DELIVERABLES:
            production |= {node} | closure(node, targets)
    for node in sorted(production, key=lambda node: targets[node]["name"]):
        if targets[node]["name"].endswith(TESTING_SUFFIX):
            continue
        for used in direct[node]:
            if targets[used]["name"].endswith(TESTING_SUFFIX):
                offences.append(f"testing: {targets[node]['name']} ({targets[node]['paths']['source']}), "
                                f"production code, links {targets[used]['name']}")


INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)


def check_includes(source_root, offences, unplaced):
    files = subprocess.run(["git", "-C", str(source_root), "ls-files", "*.h", "*.hpp", "*.cpp", "*.c"],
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
        text = (source_root / name).read_text(errors="replace")
        for included in INCLUDE.findall(text):
            owners = offered.get(included)
            if not owners:
                continue
            layers = [layer_of(owner) for owner in owners]
            if not any(layer is not None and allowed(user, layer) for layer in layers):
                offences.append(f"include: {name} ({describe(user)}) includes {included} from "
                                + ", ".join(f"{owner} ({describe(layer) if layer else 'no layer'})"
                                            for owner, layer in zip(owners, layers)))
            elif back_end_of(folder) and all(back_end_of(owner) not in (None, back_end_of(folder))
                                             for owner in owners):
                offences.append(f"back end: {name} includes {included} from "
                                + ", ".join(owners) + ", another back end")
    return len(files)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--source", default=str(ROOT))
    args = parser.parse_args(argv)
    build = pathlib.Path(args.build).resolve()
    source_root = pathlib.Path(args.source).resolve()
    offences = []
    unplaced = set()
    targets = read_codemodel(build)
    direct = direct_uses(targets)
    check_links(targets, direct, offences, unplaced)
    check_cycles(targets, offences)
    check_testing_links(targets, direct, offences)
    file_count = check_includes(source_root, offences, unplaced)
    for folder in sorted(unplaced):
        offences.append(f"layer: no layer holds {folder}; add it to LAYERS in scripts/check_layers.py")
    for offence in offences:
        print(offence)
    if offences:
        print(f"check_layers: {len(offences)} offences against the dependency direction", file=sys.stderr)
        return 1
    print(f"check_layers: {len(targets)} targets and {file_count} files follow the dependency direction")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
