#!/usr/bin/env python3
"""Writes the compiled-in test descriptions and test lists into data/.

The files are committed; run this script again after changing a table below and review the diff.
Localisation files are written by generate_localization.py.
"""

import json
import re
import pathlib
import sys

DATA = pathlib.Path(__file__).resolve().parents[1] / "data"

# A run of a scene test takes tens of seconds; low-level tests are shorter.
SCENE_PLAY_TIME_MS = 20000
LOW_LEVEL_PLAY_TIME_MS = 10000

DESCRIPTION_NAMES = """
drivedeck_off drivedeck_on dx12_5_high dx12_5_high_off dx12_5_normal dx12_5_normal_off dx_41 dx_5_high
dx_5_high_off dx_5_normal dx_5_normal_off dx_alu dx_alu_off dx_blending dx_blending_off dx_driver dx_driver_off
dx_dunmoor dx_dunmoor_off dx_fill dx_fill_off dx_velmora dx_velmora_off dx_velmora_screenshots dx_velmora_wqhd_off
dx_fangor dx_fangor_battery dx_fangor_off dx_fangor_qmatch dx_fangor_qmatch_highp dx_fangor_wqhd_off vtrl_smt
vtrl_smt_off vtrl_smt_vr gl_4 gl_41 gl_4_fixed_off gl_4_off gl_5_high gl_5_high_off gl_5_normal gl_5_normal_off
gl_5_ovr_2 gl_5_ovr_2_off gl_alu gl_alu2 gl_alu2_off gl_alu_off gl_blending gl_blending_off gl_driver gl_driver2
gl_driver2_off gl_driver_off gl_dunmoor gl_dunmoor_off gl_fill gl_fill2 gl_fill2_off gl_fill_off gl_velmora
gl_velmora31 gl_velmora311_fixed_wqhd_off gl_velmora311_wqhd_off gl_velmora31_battery gl_velmora31_fixed_off
gl_velmora31_off gl_velmora_fixed_off gl_velmora_off gl_velmora_wqhd_off gl_ngl_cmaa gl_ngl_cmtfq
gl_ngl_compute_basic gl_ngl_compute_reduction gl_ngl_dpm gl_ngl_dsp gl_ngl_fullscreen_quad gl_ngl_fxaa gl_ngl_golem
gl_ngl_moving_textured_colored_cubes gl_ngl_mtfq gl_ngl_ndc gl_ngl_r2t gl_ngl_r2ta gl_ngl_smaa gl_ngl_swap_buffer
gl_ngl_textured_fullscreen_quad gl_tess gl_tess_off gl_fangor gl_fangor_battery gl_fangor_fixed_off gl_fangor_off
gl_fangor_qmatch gl_fangor_qmatch_highp gl_fangor_wqhd_off metal_41 metal_5_high metal_5_high_off metal_5_normal
metal_5_normal_off vulkan_5_high vulkan_5_high_off vulkan_5_normal vulkan_5_normal_off vulkan_ngl_cmaa
vulkan_ngl_cmtfq vulkan_ngl_compute_basic vulkan_ngl_compute_reduction vulkan_ngl_dpm vulkan_ngl_dsp
vulkan_ngl_fullscreen_quad vulkan_ngl_fxaa vulkan_ngl_golem vulkan_ngl_moving_textured_colored_cubes vulkan_ngl_mtfq
vulkan_ngl_ndc vulkan_ngl_r2t vulkan_ngl_r2ta vulkan_ngl_smaa vulkan_ngl_swap_buffer
vulkan_ngl_textured_fullscreen_quad
""".split()


def api(kind, major, minor):
    return {"type": kind, "major": major, "minor": minor}


GL43_ES31 = [api("GL", 4, 3), api("ES", 3, 1)]


def framebuffer(vsync=None):
    config = {"red_size": 8, "green_size": 8, "blue_size": 8, "alpha_size": 8,
              "depth_size": 24, "stencil_size": 8, "samples": 0, "exact": False}
    if vsync is not None:
        config["vsync"] = vsync
    return config


def description(name, factory, libs, versions, data_prefix, raw_config, vsync=None):
    return {
        "version": 1,
        "test_id": name,
        "factory_method": factory,
        "preload_libs": libs,
        "env": {"graphics": {"versions": versions, "config": framebuffer(vsync), "fullscreen": False}},
        "raw_config": raw_config,
        "data_prefix": data_prefix,
    }


def screen_keys(name):
    """Screen mode 1 renders off screen at a fixed 1920 x 1080."""
    if name.endswith("_off"):
        return {"screenmode": 1, "test_width": 1920, "test_height": 1080}
    return {"screenmode": 0}


# The 16 descriptions of the newest test library: every key its test settings require.
SCENE5_VERSIONS = {"gl": GL43_ES31, "vulkan": [api("VULKAN", 1, 0)], "dx": [api("DX", 11, 0)],
                   "dx12": [api("DX12", 11, 0)]}


def scene5(name):
    prefix, quality = name.split("_5_")[0], name.split("_5_")[1].removesuffix("_off")
    raw = {
        "engine": "Engine4",
        "scenefile": f"scene5_{quality}/scene_5.xml",
        "play_time": SCENE_PLAY_TIME_MS,
        "start_animation_time": 0,
        "color_bpp": 24,
        "depth_bpp": 24,
        "stencil_bpp": 8,
        "texture_type": "Auto",
        "fsaa": 0,
        "warmup_frames": 0,
        "fps_log_window": 2000,
        "query_interval_ms": 1000,
    }
    raw.update(screen_keys(name))
    if prefix == "vulkan":
        raw["validation_layer"] = False
    return description(name, "gl_5", ["vtrl_5"], SCENE5_VERSIONS[prefix], "scene5", raw,
                       None if name.endswith("_off") else False)


# The 17 descriptions of the Direct3D 11 test library: every key its adapter requires.
DX_SCENES = {
    "dunmoor": ("Engine2", "dunmoor/scene_dunmoor.xml"),
    "velmora": ("Engine3", "velmora/scene_3.xml"),
    "fangor": ("Engine2", "fangor/scene_fangor.xml"),
}
DX_LOW_LEVEL = {"alu": "alu_test", "blending": "ui_test", "driver": "cpu_overhead_test",
                "fill": "compressed_fill_test"}


def dx11(name):
    base = name.removeprefix("dx_").removesuffix("_off")
    family = base.split("_")[0]
    if family in DX_SCENES:
        engine, scene = DX_SCENES[family]
        play_time = SCENE_PLAY_TIME_MS
        versions = [api("DX", 10, 0)] if family == "velmora" else [api("DX", 9, 3)]
    else:
        engine, scene = DX_LOW_LEVEL[family], None
        play_time = LOW_LEVEL_PLAY_TIME_MS
        versions = [api("DX", 9, 3)]
    raw = {"engine": engine}
    if scene:
        raw["scenefile"] = scene
    raw.update({
        "play_time": play_time,
        "start_animation_time": 0,
        "color_bpp": 24,
        "depth_bpp": 24,
        "stencil_bpp": 8,
        "texture_type": "DXT1",
        "fsaa": 0,
        "query_interval_ms": 1000,
        "report_interval": 0,
    })
    raw.update(screen_keys(name))
    if "qmatch" in name:
        raw.update({"single_frame": 8000, "qm_compare_frame": 1, "qm_metric": "PSNR",
                    "qm_save_image": False,
                    "force_highp": name.endswith("_highp")})
    if "battery" in name:
        raw.update({"loop_count": 30, "battery_charge_drop": 50})
    return description(name, name, ["vantrel30_dx"], versions, "dx30", raw,
                       None if name.endswith("_off") else False)


# The earlier OpenGL test library: the catalogue's families.
GL40_FAMILIES = {
    "4": (GL43_ES31, "Engine4", "skarrow/scene_4.xml"),
    "velmora31": (GL43_ES31 + [api("DX", 10, 0)], "Engine31", "velmora31/scene_31.xml"),
    "velmora311": (GL43_ES31 + [api("DX", 10, 0)], "Engine31", "velmora31/scene_31.xml"),
    "velmora": ([api("GL", 4, 1), api("ES", 3, 0), api("DX", 10, 0)], "Engine3", "velmora/scene_3.xml"),
    "fangor": ([api("GL", 3, 0), api("ES", 2, 0), api("DX", 9, 3)], "Engine2", "fangor/scene_fangor.xml"),
    "tess": ([api("GL", 4, 0), api("ES", 3, 1)], "tess_test", "scene4/scene_4.xml"),
    "alu2": ([api("GL", 4, 0), api("ES", 3, 0), api("DX", 9, 3)], "alu_test2", None),
    "fill2": ([api("GL", 4, 0), api("ES", 3, 0), api("DX", 9, 3)], "compressed_fill_test2", None),
    "driver2": ([api("GL", 4, 0), api("ES", 3, 0)], "driver_overhead_test2", None),
}


def gl40(name):
    family = name.removeprefix("gl_").split("_")[0]
    versions, engine, scene = GL40_FAMILIES[family]
    factory = "gl_velmora31_off" if family == "velmora311" else name
    raw = {"engine": engine}
    if scene:
        raw["scenefile"] = scene
    raw.update({
        "play_time": SCENE_PLAY_TIME_MS if scene else LOW_LEVEL_PLAY_TIME_MS,
        "start_animation_time": 0,
        "color_bpp": 24,
        "depth_bpp": 24,
        "stencil_bpp": 8,
        "texture_type": "Auto",
    })
    raw.update(screen_keys(name))
    if "wqhd" in name:
        raw.update({"test_width": 2560, "test_height": 1440})
    if "qmatch" in name:
        raw.update({"single_frame": 8000, "qm_compare_frame": 1, "qm_metric": "PSNR",
                    "force_highp": name.endswith("_highp")})
    if "battery" in name:
        raw.update({"loop_count": 30, "battery_charge_drop": 50})
    return description(name, factory, ["vantrel40_gl"], versions, "gl40", raw,
                       None if name.endswith("_off") else False)


CATALOGUE_GL40 = """
gl_4 gl_4_off gl_velmora311_wqhd_off gl_velmora31 gl_velmora31_off gl_velmora31_battery gl_velmora gl_velmora_off
gl_fangor gl_fangor_off gl_fangor_qmatch gl_fangor_qmatch_highp gl_fangor_battery gl_tess gl_tess_off gl_alu2
gl_alu2_off gl_fill2 gl_fill2_off gl_driver2 gl_driver2_off
""".split()

DX11_NAMES = """
dx_velmora dx_velmora_off dx_fangor dx_fangor_off dx_fangor_qmatch dx_fangor_qmatch_highp dx_fangor_battery dx_alu
dx_alu_off dx_blending dx_blending_off dx_driver dx_driver_off dx_fill dx_fill_off dx_dunmoor dx_dunmoor_off
""".split()


def minimal(name):
    """A valid description that no catalogue entry reaches: only what names its library and scene."""
    if name.startswith("vulkan_"):
        versions, libs = [api("VULKAN", 1, 0)], ["vantrel_ngl"]
    elif name.startswith("metal_"):
        versions, libs = [api("METAL", 1, 0)], ["vantrel_metal"]
    elif name.startswith("gl_ngl_"):
        versions, libs = GL43_ES31, ["vantrel_ngl"]
    elif name.startswith("dx_"):
        versions, libs = [api("DX", 11, 0)], ["vantrel40_gl"]
    elif name.startswith("drivedeck"):
        versions, libs = GL43_ES31, ["vantrel_drivedeck"]
    elif name.startswith("vtrl_smt"):
        versions, libs = GL43_ES31, ["vtrl_smt"]
    else:
        versions, libs = GL43_ES31, ["vantrel40_gl"]
    raw = {"play_time": SCENE_PLAY_TIME_MS}
    raw.update(screen_keys(name))
    if "fixed" in name:
        raw["frame_step_time"] = 40
    if "wqhd" in name:
        raw.update({"test_width": 2560, "test_height": 1440})
    if "screenshots" in name:
        raw["screenshot_frames"] = "1000,5000-5002"
    prefix = name.split("_")[0]
    return description(name, name, libs, versions, prefix, raw)


def build_description(name):
    if re.fullmatch(r"(gl|vulkan|dx|dx12)_5_(high|normal)(_off)?", name):
        return scene5(name)
    if name in DX11_NAMES:
        return dx11(name)
    if name in CATALOGUE_GL40:
        return gl40(name)
    return minimal(name)


# Test lists: (test name, group, run order, variant postfixes, minimum APIs, requirements, results).
FRAMES = [("", "Frames")]
BATTERY_RESULTS = [("_performance", "Frame"), ("_lifetime", "min")]
ON_OFF = ["", "_off"]
GL30_ES20 = [api("GL", 3, 0), api("ES", 2, 0)]
GL30_ES30 = [api("GL", 3, 0), api("ES", 3, 0)]
DX91 = [api("DX", 9, 1)]

TESTLIST_5_0 = [
    ("gl_5_high", "group_high_level", 1, ON_OFF, GL43_ES31, [], FRAMES),
    ("gl_5_normal", "group_high_level", 1, ON_OFF, GL43_ES31, [], FRAMES),
    ("vulkan_5_high", "group_high_level", 1, ON_OFF, [api("VULKAN", 1, 0)], [], FRAMES),
    ("vulkan_5_normal", "group_high_level", 1, ON_OFF, [api("VULKAN", 1, 0)], [], FRAMES),
    ("dx_5_high", "group_high_level", 1, ON_OFF, [api("DX", 11, 0)], [], FRAMES),
    ("dx_5_normal", "group_high_level", 1, ON_OFF, [api("DX", 11, 0)], [], FRAMES),
    ("dx12_5_high", "group_high_level", 1, ON_OFF, [api("DX12", 11, 0)], [], FRAMES),
    ("dx12_5_normal", "group_high_level", 1, ON_OFF, [api("DX12", 11, 0)], [], FRAMES),
    ("gl_4", "group_high_level", 1, ON_OFF, GL43_ES31, [], FRAMES),
    ("gl_velmora311_wqhd", "group_high_level", 1, ["_off"], GL43_ES31, [], FRAMES),
    ("gl_velmora31", "group_high_level", 1, ON_OFF, GL43_ES31, [], FRAMES),
    ("gl_velmora", "group_high_level", 1, ON_OFF, [api("GL", 4, 1), api("ES", 3, 0)], [], FRAMES),
    ("gl_fangor", "group_high_level", 1, ON_OFF, GL30_ES20, [], FRAMES),
    ("gl_tess", "group_low_level", 0, ON_OFF, [api("GL", 4, 0), api("ES", 3, 1)], [], FRAMES),
    ("gl_alu2", "group_low_level", 0, ON_OFF, GL30_ES30, [], FRAMES),
    ("gl_driver2", "group_low_level", 0, ON_OFF, GL30_ES30, [], FRAMES),
    ("gl_fill2", "group_low_level", 0, ON_OFF, GL30_ES30, [], [("", "MTexel/s")]),
    ("gl_fangor_qmatch", "group_special", 2, [""], GL30_ES20, [], [("", "mB PSNR")]),
    ("gl_fangor_qmatch_highp", "group_special", 2, [""], GL30_ES20, [], [("", "mB PSNR")]),
    ("gl_velmora31_battery", "group_battery", 3, [""], GL43_ES31, ["battery", "runalone"], BATTERY_RESULTS),
    ("gl_fangor_battery", "group_battery", 3, [""], GL30_ES20, ["battery", "runalone"], BATTERY_RESULTS),
    ("dx_velmora", "group_high_level", 1, ON_OFF, [api("DX", 10, 0)], [], FRAMES),
    ("dx_fangor", "group_high_level", 1, ON_OFF, DX91, [], FRAMES),
    ("dx_alu", "group_low_level", 0, ON_OFF, DX91, [], FRAMES),
    ("dx_blending", "group_low_level", 0, ON_OFF, DX91, [], FRAMES),
    ("dx_driver", "group_low_level", 0, ON_OFF, DX91, [], FRAMES),
    ("dx_fill", "group_low_level", 0, ON_OFF, DX91, [], [("", "MTexel/s")]),
    ("dx_fangor_qmatch", "group_special", 2, [""], DX91, [], [("", "mB PSNR")]),
    ("dx_fangor_qmatch_highp", "group_special", 2, [""], DX91, [], [("", "mB PSNR")]),
    ("dx_fangor_battery", "group_battery", 3, [""], DX91, ["battery", "runalone"],
     BATTERY_RESULTS + [("_diagram", "chart")]),
]

OLD_LOW_LEVEL = [
    ("gl_alu", "group_low_level", 0, ON_OFF, GL30_ES20, [], FRAMES),
    ("gl_blending", "group_low_level", 0, ON_OFF, GL30_ES20, [], FRAMES),
    ("gl_driver", "group_low_level", 0, ON_OFF, GL30_ES20, [], FRAMES),
    ("gl_fill", "group_low_level", 0, ON_OFF, GL30_ES20, [], [("", "MTexel/s")]),
]
FANGOR = ("gl_fangor", "group_high_level", 1, ON_OFF, GL30_ES20, [], FRAMES)
FANGOR_QMATCH = ("gl_fangor_qmatch", "group_special", 2, [""], GL30_ES20, [], [("", "mB PSNR")])
FANGOR_BATTERY = ("gl_fangor_battery", "group_battery", 3, [""], GL30_ES20, ["battery", "runalone"],
                  BATTERY_RESULTS)
VELMORA = ("gl_velmora", "group_high_level", 1, ON_OFF, [api("GL", 4, 1), api("ES", 3, 0)], [], FRAMES)
VELMORA31 = TESTLIST_5_0[10]
VELMORA31_BATTERY = TESTLIST_5_0[19]
DX_VELMORA = TESTLIST_5_0[21]
DX_FANGOR = TESTLIST_5_0[22]

TESTLISTS = {
    "2.0": [FANGOR, FANGOR_QMATCH, TESTLIST_5_0[18], FANGOR_BATTERY] + OLD_LOW_LEVEL,
    "3.0": [VELMORA, FANGOR, FANGOR_QMATCH, FANGOR_BATTERY] + OLD_LOW_LEVEL,
    "3.1": [VELMORA31, VELMORA, FANGOR, DX_VELMORA, DX_FANGOR, VELMORA31_BATTERY, FANGOR_QMATCH] + OLD_LOW_LEVEL,
    "4.0": [TESTLIST_5_0[8], VELMORA31, VELMORA, FANGOR, TESTLIST_5_0[13], TESTLIST_5_0[14], TESTLIST_5_0[15],
            TESTLIST_5_0[16], DX_VELMORA, DX_FANGOR, VELMORA31_BATTERY, FANGOR_QMATCH, TESTLIST_5_0[18]],
    "5.0": TESTLIST_5_0,
}


def test_list(rows):
    tests = []
    for name, group, run_order, postfixes, minimum_api, requirements, results in rows:
        tests.append({
            "test_name": name,
            "group_name": group,
            "run_order": run_order,
            "variant_postfixes": postfixes,
            "minimum_api": minimum_api,
            "requirements": requirements,
            "results": [{"result_postfix": postfix, "unit": unit} for postfix, unit in results],
        })
    return {"version": 1, "tests": tests}


def write_json(path, value):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(value, indent=4, ensure_ascii=False) + "\n", encoding="utf-8")


def main():
    if len(DESCRIPTION_NAMES) != 122 or len(set(DESCRIPTION_NAMES)) != 122:
        sys.exit("expected 122 distinct description names")
    for name in DESCRIPTION_NAMES:
        write_json(DATA / "config" / f"{name}.json", build_description(name))
    expected_sizes = {"2.0": 8, "3.0": 8, "3.1": 11, "4.0": 13, "5.0": 30}
    for version, rows in TESTLISTS.items():
        if len(rows) != expected_sizes[version]:
            sys.exit(f"test list {version} has {len(rows)} tests")
        write_json(DATA / f"testlist_{version}.json", test_list(rows))


if __name__ == "__main__":
    main()
