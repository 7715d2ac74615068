# Lays out the test-data mirror; see TestDataMirror.cmake. Copies keep their sources' times.
# cmake -DMIRROR=<folder> -DSOURCE_DATA=<data/> -DGENERATED_SCENE=<scene5> -DDX11_DATA=<dx11 data> -P lay_out_mirror.cmake
file(REMOVE_RECURSE "${MIRROR}")

set(scene_set "${MIRROR}/data/scene5")
file(COPY "${GENERATED_SCENE}/" DESTINATION "${scene_set}")
file(COPY "${SOURCE_DATA}/shaders/scene5/" DESTINATION "${scene_set}/shaders/scene5")
# The scene file where each quality's description names it, and the images under the texture
# types "Auto" picks on desktop drivers.
foreach(quality IN ITEMS normal high)
  file(COPY "${GENERATED_SCENE}/scene_5_${quality}.xml" DESTINATION "${scene_set}/scene5_${quality}")
  file(RENAME "${scene_set}/scene5_${quality}/scene_5_${quality}.xml" "${scene_set}/scene5_${quality}/scene_5.xml")
endforeach()
foreach(type IN ITEMS DXT5 888)
  file(COPY "${GENERATED_SCENE}/images_ETC2/" DESTINATION "${scene_set}/images_${type}")
endforeach()

file(COPY "${DX11_DATA}/" DESTINATION "${MIRROR}/data/dx30" PATTERN "*.stamp" EXCLUDE)
file(COPY "${SOURCE_DATA}/localization/" DESTINATION "${MIRROR}/localization")
