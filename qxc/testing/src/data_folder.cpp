/*
 * Clears the data paths again on destruction, just before the folder member is removed.
 */
#include "qxc/testing/data_folder.h"

#include "qxc/file.h"

namespace QXC::Testing {

DataFolder::DataFolder() {
    File::ClearDataPaths();
    File::SetWorkingDirectory(folder_.Path().string());
}

DataFolder::~DataFolder() { File::ClearDataPaths(); }

} // namespace QXC::Testing
