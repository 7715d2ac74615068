// One diagnostic of the shader compiler; every phase produces these records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum QXSPhase : int32_t
{
    QXS_PHASE_PREPROCESS = 0,
    QXS_PHASE_TOKENIZE = 1,
    QXS_PHASE_ANALYSE = 2,
    QXS_PHASE_TRANSLATE = 3,
    QXS_PHASE_GENERATE = 4,
};

enum QXSSeverity : int32_t
{
    QXS_WARNING = 0,
    QXS_ERROR = 1,  // any other value counts as a warning
};

struct QXSMessage
{
    int32_t phase = 0;
    int32_t severity = 0;
    // Positions in the working text (two define lines precede the source); 0 when none.
    uint32_t first_line = 0;
    uint32_t last_line = 0;
    uint32_t first_column = 0;
    uint32_t last_column = 0;
    std::string text;  // carries its own position where it names one

    bool IsError() const { return severity == QXS_ERROR; }
};

using QXSMessageList = std::vector<QXSMessage>;

inline QXSMessage QXSMakeMessage(int32_t phase, int32_t severity, uint32_t line, uint32_t column,
                                 std::string text)
{
    return QXSMessage{phase, severity, line, line, column, column, std::move(text)};
}
