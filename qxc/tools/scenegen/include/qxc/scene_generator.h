#pragma once
// Turns a readable scene source folder into a scene folder: every file is copied, except
// "binaries.txt", whose lines describe the binary files to write (lengths in scene units, times
// in milliseconds; "#" starts a comment line):
//   quad <path> <x> <y> <z>                  a unit quad geometry moved by the offset
//   box <path> <centre xyz> <half extent xyz>  a closed box geometry facing outwards
//   skinned_box <path> <centre xyz> <half extent xyz> <lower joint> <upper joint>
//                                            the box skinned to two joints of its actor
//   hull <path> <centre xyz> <half extent xyz> the same box facing inwards (a room's hull)
//   lightmap_hull <path> <centre xyz> <half extent xyz>  the hull with the faces' atlas as texture
//                                            set 0, the lightmap coordinates of the global
//                                            illumination's mesh, and the per-face set as set 1
//   rect <path> <corner xyz> <u xyz> <v xyz> one quad geometry facing along u x v
//   sphere <path> <centre xyz> <radius> <slices> <stacks>   a sphere geometry
//       (geometries carry normals, tangents and two texture sets; the layout of the geometry
//       file is also that of the irradiance mesh)
//   lod <path> <threshold>                   <path>.lod: the level-of-detail cache of the geometry
//                                            written at <path> by an earlier line, simplified
//                                            with the threshold as loading would
//   bezier <path> <corner xyz> <size> <height>  a bezier patch file: one 4 x 4 patch over
//                                            size x size, its inner points raised by the height
//   track <path> <x> <y> <z> <w>             a constant one-leaf keyframe track
//   ramp <path> <t0> <v0> <t1> <v1>          a scalar track linear from t0 to t1, then v1
//   steps <path> <t0> <v0> [<t1> <v1> ...]   a step track holding v_i from t_i on (rising times)
//   png <path> <red> <green> <blue>          a 2 x 2 RGB image
//   tga <path> <red> <green> <blue>          a 2 x 2 uncompressed 24-bit image
//   pvr3_blocks <path> <pixel format> <size> <red> <green> <blue>
//                                            a PVR version 3 image of one colour in 4 x 4 blocks:
//                                            format 6 ETC1, 7 DXT1, 22 ETC2 RGB, 27 ASTC 4 x 4
//   cubemap <path> <size>                    a PVR version 3 RGBA cube map with every mip level
//   flipbook_color <path> <frame size>       a 4 x 4 RGBA flipbook atlas PNG of a growing puff
//   flipbook_normal <path> <frame size>      its normal atlas (RGB PNG)
// With a scale above 0 the room file gains that many rooms ("xRoomScale<i>"), each with a quad
// geometry of its own, for the loading benchmark. Files are written in name order, so the same
// sources always give the same bytes.

#include <filesystem>
#include <string>

namespace QXC::SceneGen {

// Throws std::runtime_error naming the file and line of a line it cannot use.
void GenerateScene(const std::filesystem::path& source, const std::filesystem::path& output, int scale);

} // namespace QXC::SceneGen
