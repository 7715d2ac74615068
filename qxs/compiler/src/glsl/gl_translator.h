// Prepares the analysed tree for OpenGL GLSL: buffer block names, subpass inputs read as
// textures, bindings counted separately for buffers and images, and a format on every image
// that is not write-only, as GLSL requires.
#pragma once

#include "translator.h"

enum QXSTargetQualifier : int32_t
{
    QXS_QUALIFIER_BINDING = 8,
    QXS_QUALIFIER_STD140 = 9,
    QXS_QUALIFIER_STD430 = 10,
};

class QXSGLTranslator : public QXSTranslator
{
public:
    bool Translate() override;

protected:
    virtual bool TranslateSubpassInputs();
    void RenameBuffers();
    bool AssignBindings();
    bool CheckImageFormats();
};
