/*
 * Passes the text to glcpp and repackages its output, log and error flag.
 */
#include "preprocess.h"

#include "qxs/glcpp.h"

QXSPreprocessed QXSPreprocess(const std::string& text)
{
    glcpp_result result = glcpp_run(text.c_str());
    return QXSPreprocessed{std::move(result.output), std::move(result.log), result.error};
}
