/*
 * Supplies the HLSL back end as one static record of two factories, which ignore their arguments
 * and make a new translator or generator per call.
 */
#include "hlsl/hlsl_back_end.h"

#include "hlsl/d3d_generator.h"
#include "hlsl/d3d_translator.h"

namespace {

std::unique_ptr<QXSTranslator> CreateTranslator(int32_t, bool)
{
    return std::make_unique<QXSD3DTranslator>();
}

std::unique_ptr<QXSGenerator> CreateGenerator(int32_t, bool)
{
    return std::make_unique<QXSD3DGenerator>();
}

}  // namespace

const QXSTargetBackEnd& QXSHLSLBackEnd()
{
    static const QXSTargetBackEnd backEnd{CreateTranslator, CreateGenerator, nullptr};
    return backEnd;
}
