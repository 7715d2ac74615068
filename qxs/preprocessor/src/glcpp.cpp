/*
 * Returns the source text unchanged, with an empty log and no error.
 */
#include "glcpp/glcpp.h"

glcpp_result glcpp_run(const char* source)
{
    glcpp_result result;
    result.output = source;
    return result;
}
