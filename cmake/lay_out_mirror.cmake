# Lays out the test-data mirror; see TestDataMirror.cmake. Copies keep their sources' times.
# cmake -DMIRROR=<folder> -DSOURCE_DATA=<data/> -DGENERATED_SCENE=<scene5_shipped> -DDX11_DATA=<dx11 data> -P lay_out_mirror.cmake
file(REMOVE_RECURSE "${MIRROR}")

set(scene_set "${MIRROR}/data/scene5")
file(COPY "${GENERATED_SCENE}/" DESTINATION "${scene_set}")
file(COPY "${SOURCE_DATA}/shaders/scene5/" DESTINATION "${scene_set}/shaders/scene5")
# The generated set holds each quality's scene file where its description names it
# (scene5_<quality>/scene_5.xml) and the images of every texture type.

file(COPY "${DX11_DATA}/" DESTINATION "${MIRROR}/data/dx30" PATTERN "*.stamp" EXCLUDE)
file(COPY "${SOURCE_DATA}/localization/" DESTINATION "${MIRROR}/localization")
