// Stands in for the preprocessor in builds that do not contain it.
#include "preprocess.h"

QXSPreprocessed QXSPreprocess(const std::string& /*text*/)
{
    return QXSPreprocessed{std::string(), "preprocessor not available in this build\n", true};
}
