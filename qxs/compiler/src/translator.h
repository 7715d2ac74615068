// The translator interface: prepares the analysed tree of one stage for a target language.
#pragma once

#include <cstdint>
#include <vector>

#include "qxs/message.h"

class QXSProgram;
struct NGL_shader_uniform;

class QXSTranslator
{
public:
    virtual ~QXSTranslator() = default;

    // Rewrites the tree for the target; false stops the generation.
    virtual bool Translate() = 0;

    // The program is the compiler's; the uniform groups belong to the caller and may be null.
    void Setup(QXSProgram* analysed, int32_t stageNumber, const std::vector<NGL_shader_uniform>* groups)
    {
        program = analysed;
        stage = stageNumber;
        uniform_groups = groups;
    }

    const QXSMessageList& Messages() const { return messages; }

protected:
    QXSProgram* program = nullptr;
    int32_t stage = 0;
    QXSMessageList messages;  // phase 3
    const std::vector<NGL_shader_uniform>* uniform_groups = nullptr;
};
