#!/usr/bin/env python3
"""check_layers.py over a made-up source and build tree: a tree that follows the layers passes,
and each offence added to it is named and fails the check."""

import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[1] / "check_layers.py"

# Target name -> (source folder, type, direct dependencies). Uses that are allowed: a test
# linking test support, a harness test building a plug-in it loads, the application on a back
# end, the driver contexts spanning the back ends, a deliverable on its libraries.
TARGETS = {
    "hexrt_core": ("platform/hexrt", "STATIC_LIBRARY", []),
    "testfw": ("frameworks/testfw/records", "STATIC_LIBRARY", ["hexrt_core"]),
    "qxc_core": ("qxc/core", "STATIC_LIBRARY", ["hexrt_core"]),
    "ngl": ("ngl/core", "STATIC_LIBRARY", []),
    "vtrl_transitions": ("ngl/transitions", "STATIC_LIBRARY", ["ngl"]),
    "ngl_gl": ("ngl/gl", "STATIC_LIBRARY", ["ngl"]),
    "ngl_vulkan": ("ngl/vulkan", "STATIC_LIBRARY", ["ngl"]),
    "ngl_driver_testing": ("ngl/testing", "STATIC_LIBRARY", ["ngl_gl", "ngl_vulkan"]),
    "orq_testbase": ("testbase", "STATIC_LIBRARY", ["testfw", "ngl"]),
    "orq_testing": ("testbase/testing", "STATIC_LIBRARY", ["orq_testbase"]),
    "orq_testbase_tests": ("testbase", "EXECUTABLE", ["orq_testbase", "orq_testing", "vtrl_5"]),
    "scene5_core": ("scene5/core", "STATIC_LIBRARY", ["ngl", "qxc_core"]),
    "scene5_base": ("scene5/base", "STATIC_LIBRARY", ["scene5_core", "vtrl_transitions"]),
    "orq_scenetest": ("plugins/vtrl5", "STATIC_LIBRARY", ["orq_testbase", "scene5_base"]),
    "vtrl_5": ("plugins/vtrl5", "MODULE_LIBRARY", ["orq_scenetest", "ngl_gl", "ngl_vulkan"]),
    "service_core": ("app/service/core", "STATIC_LIBRARY", ["testfw", "ngl_gl"]),
    "vantrel": ("app", "EXECUTABLE", ["service_core"]),
}

FILES = {
    "ngl/include/ngl/ngl.h": "",
    "ngl/core/include/ngl/ngl_table.h": '#include "ngl/ngl.h"\n',
    "ngl/gl/include/ngl/gl/gl_backend.h": '#include "ngl/ngl_table.h"\n',
    "ngl/vulkan/src/vk_backend.cpp": '#include "ngl/ngl_table.h"\n#include <vector>\n',
    "ngl/testing/src/driver_context.cpp": '#include "ngl/gl/gl_backend.h"\n',
    "testbase/include/testbase/test_base_gfx.h": '#include "ngl/ngl.h"\n',
    "scene5/base/include/scene5/scene_base.h": '#include "testbase/test_base_gfx.h"\n',
    "plugins/vtrl5/src/plugin.cpp": '#include "scene5/scene_base.h"\n',
    "app/service/core/src/runner.cpp": '#include "ngl/gl/gl_backend.h"\n',
    "testsupport/TestMain.cpp": "#include <gtest/gtest.h>\n",
}

# Each offence: what it changes in the tree, and the one line the check prints for it: the target
# or file that makes the use, not those that only link it.
OFFENCES = [
    ("a harness linking a scene engine",
     {"targets": {"orq_testbase": ("testbase", "STATIC_LIBRARY", ["testfw", "ngl", "scene5_base"])}},
     "link: orq_testbase (testbase, engine/test harnesses) uses scene5_base (scene5/base, engine/scene engines)"),
    ("the application linking a scene engine",
     {"targets": {"service_core": ("app/service/core", "STATIC_LIBRARY", ["testfw", "scene5_core"])}},
     "link: service_core (app/service/core, app/service) uses scene5_core (scene5/core, engine/scene engines)"),
    ("one back end linking another",
     {"targets": {"ngl_vulkan": ("ngl/vulkan", "STATIC_LIBRARY", ["ngl", "ngl_gl"])}},
     "back end: ngl_vulkan (ngl/vulkan) uses ngl_gl (ngl/gl), a target of another back end"),
    ("targets linking each other",
     {"targets": {"scene5_core": ("scene5/core", "STATIC_LIBRARY", ["ngl", "qxc_core", "scene5_base"])}},
     "cycle: scene5_base, scene5_core depend on each other"),
    ("a library of a deliverable linking test support",
     {"targets": {"orq_scenetest": ("plugins/vtrl5", "STATIC_LIBRARY", ["orq_testbase", "scene5_base", "orq_testing"])}},
     "testing: orq_scenetest (plugins/vtrl5), production code, links orq_testing"),
    ("a deliverable linking test support",
     {"targets": {"vantrel": ("app", "EXECUTABLE", ["service_core", "ngl_driver_testing"])}},
     "testing: vantrel (app), production code, links ngl_driver_testing"),
    ("a target in a folder no layer holds",
     {"targets": {"stray": ("stray", "STATIC_LIBRARY", ["hexrt_core"])}},
     "layer: no layer holds stray; add it to LAYERS in scripts/check_layers.py"),
    ("a file including a header of a layer above",
     {"files": {"ngl/core/src/ngl_table.cpp": '#include "testbase/test_base_gfx.h"\n'}},
     "include: ngl/core/src/ngl_table.cpp (engine/graphics core) includes testbase/test_base_gfx.h from testbase "
     "(engine/test harnesses)"),
    ("the tests' main including a graphics header",
     {"files": {"testsupport/TestMain.cpp": '#include "ngl/ngl.h"\n'}},
     "include: testsupport/TestMain.cpp (engine/platform and the tests' main) includes ngl/ngl.h from ngl "
     "(engine/graphics records)"),
    ("one back end including another's header",
     {"files": {"ngl/vulkan/src/vk_backend.cpp": '#include "ngl/gl/gl_backend.h"\n'}},
     "back end: ngl/vulkan/src/vk_backend.cpp includes ngl/gl/gl_backend.h from ngl/gl, another back end"),
]


def everything_used(name, targets):
    """A target's dependencies as CMake's codemodel lists them: what it links, directly or not, and
    the plug-ins it builds, without what they link."""
    seen = []
    pending = list(targets[name][2])
    while pending:
        used = pending.pop()
        if used not in seen:
            seen.append(used)
            if targets[used][1] != "MODULE_LIBRARY":
                pending.extend(targets[used][2])
    return seen


def write_build_tree(build, targets):
    reply = build / ".cmake/api/v1/reply"
    reply.mkdir(parents=True)
    (build / ".cmake/api/v1/query").mkdir(parents=True)
    (build / ".cmake/api/v1/query/codemodel-v2").touch()
    refs = []
    for name, (source, kind, _) in targets.items():
        target = {"id": name + "::@1", "name": name, "type": kind, "paths": {"source": source},
                  "dependencies": [{"id": used + "::@1"} for used in everything_used(name, targets)]}
        json_file = f"target-{name}.json"
        (reply / json_file).write_text(json.dumps(target))
        refs.append({"id": target["id"], "name": name, "jsonFile": json_file})
    (reply / "codemodel-v2-1.json").write_text(json.dumps({"configurations": [{"targets": refs}]}))
    (reply / "index-1.json").write_text(
        json.dumps({"reply": {"codemodel-v2": {"jsonFile": "codemodel-v2-1.json"}}}))


def write_source_tree(source, files):
    for name, text in files.items():
        (source / name).parent.mkdir(parents=True, exist_ok=True)
        (source / name).write_text(text)
    subprocess.run(["git", "init", "-q", str(source)], check=True)
    subprocess.run(["git", "-C", str(source), "add", "."], check=True)


def run_check(change):
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        write_build_tree(scratch / "build", {**TARGETS, **change.get("targets", {})})
        write_source_tree(scratch / "source", {**FILES, **change.get("files", {})})
        result = subprocess.run([sys.executable, str(SCRIPT), str(scratch / "build"),
                                 "--source", str(scratch / "source")], capture_output=True, text=True)
        return result.returncode, result.stdout.splitlines()


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_follows_the_layers_passes(self):
        code, lines = run_check({})
        self.assertEqual(lines, [f"check_layers: {len(TARGETS)} targets and {len(FILES)} files follow the "
                                 "dependency direction"])
        self.assertEqual(code, 0)

    def test_each_offence_is_named_and_fails(self):
        for title, change, expected in OFFENCES:
            with self.subTest(title):
                code, lines = run_check(change)
                self.assertEqual(lines, [expected])
                self.assertEqual(code, 1)


if __name__ == "__main__":
    unittest.main()
