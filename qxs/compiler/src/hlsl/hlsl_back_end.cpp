#include "qxs/hlsl_back_end.h"

#include "hlsl/d3d_generator.h"
#include "hlsl/d3d_translator.h"
#include "qxs/target_table.h"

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

void QXSRegisterHLSLBackEnd()
{
    QXSTargetBackEnd backEnd;
    backEnd.createTranslator = CreateTranslator;
    backEnd.createGenerator = CreateGenerator;
    QXSRegisterTargetBackEnd(QXS_TARGET_LANGUAGE_D3D, backEnd);
}
