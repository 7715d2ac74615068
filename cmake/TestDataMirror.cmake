# The test data that the shipped tests read, laid out as the community service's test-data mirror
# serves it (${VANTREL_TEST_DATA_MIRROR}): its folders are the folders the program synchronises.
#   data/scene5/      the shipped scene set of the newest scene (generated, scene5_shipped), read
#                     by the gl_5 and vulkan_5 tests
#   data/dx30/        the Direct3D 11 test library's read root: compiled shaders, fill textures,
#                     loading screens and the earlier scenes
#   localization/     the localisation files
# Built in both trees, so the tests read what the product ships.
set(mirror_stamp "${CMAKE_BINARY_DIR}/mirror.stamp")
file(GLOB_RECURSE mirror_sources CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/data/localization/*" "${PROJECT_SOURCE_DIR}/data/shaders/scene5/*")
add_custom_command(
  OUTPUT "${mirror_stamp}"
  COMMAND ${CMAKE_COMMAND} -DMIRROR=${VANTREL_TEST_DATA_MIRROR} -DSOURCE_DATA=${PROJECT_SOURCE_DIR}/data
          -DGENERATED_SCENE=${CMAKE_BINARY_DIR}/qxc/testdata/scenes/scene5_shipped -DDX11_DATA=${VANTREL_DX11_SHADER_DATA}
          -P "${PROJECT_SOURCE_DIR}/cmake/lay_out_mirror.cmake"
  COMMAND ${CMAKE_COMMAND} -E touch "${mirror_stamp}"
  DEPENDS "${PROJECT_SOURCE_DIR}/cmake/lay_out_mirror.cmake" ${mirror_sources}
          "${CMAKE_BINARY_DIR}/qxc/testdata/scenes/scene5_shipped.stamp" "${VANTREL_DX11_SHADER_DATA}/scenes.stamp"
          "${VANTREL_DX11_SHADER_DATA}/shaders_dx_bin.stamp" "${VANTREL_DX11_SHADER_DATA}/fill.stamp"
          "${VANTREL_DX11_SHADER_DATA}/common/loading_orq_square.png"
  COMMENT "Laying out the test data in ${VANTREL_TEST_DATA_MIRROR}"
  VERBATIM)
add_custom_target(test_data_mirror ALL DEPENDS "${mirror_stamp}")
add_dependencies(test_data_mirror qxc_shipped_scene dx11_scene_data dx11_compiled_shaders dx11_fill_textures
                 dx11_loading_screens)
