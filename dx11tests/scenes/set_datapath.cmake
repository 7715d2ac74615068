# cmake -DSCENE_FILE=<settings xml> -DDATA_PATH=<folder/> -P set_datapath.cmake
# Makes the scene's settings name its own folder as a data path, so that the loader finds the
# scene's files there.
file(READ "${SCENE_FILE}" settings)
string(REPLACE "<ORQ_SCENE_SETTINGS>" "<ORQ_SCENE_SETTINGS><datapath>${DATA_PATH}</datapath>" settings "${settings}")
file(WRITE "${SCENE_FILE}" "${settings}")
