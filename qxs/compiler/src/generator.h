// The generator interface: writes the translated tree of one stage as target text.
#pragma once

#include <string>

#include "qxs/message.h"

class QXSProgram;
class QXSTranslator;

class QXSGenerator
{
public:
    virtual ~QXSGenerator() = default;

    virtual bool Generate() = 0;
    virtual void SetTranslator(QXSTranslator* translator) = 0;

    void SetProgram(QXSProgram* analysed) { program = analysed; }
    virtual std::string GetCode() const = 0;
    const QXSMessageList& Messages() const { return messages; }

protected:
    QXSProgram* program = nullptr;
    QXSMessageList messages;  // phase 4
};
