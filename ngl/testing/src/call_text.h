// The text of one recorded table call.
#pragma once

#include <sstream>
#include <string>

#include "ngl/testing/recording_backend.h"

namespace ngl::testing {

// Builds a call's text: "Name(argument, argument) = result".
class CallText
{
public:
    // The boolalpha flag stays set on the stream, so bool arguments and results print as true and
    // false.
    explicit CallText(Slot slot) : m_slot(slot) { m_out << std::boolalpha << SlotName(slot) << '('; }

    template <typename Value>
    CallText& Arg(const Value& value)
    {
        Separate();
        m_out << value;
        return *this;
    }

    template <typename Value>
    CallText& List(const Value* values, size_t count)
    {
        Separate();
        // A null list prints as null whatever its count; a list that is not null but has no values
        // prints as [].
        if (!values) {
            m_out << "null";
            return *this;
        }
        m_out << '[';
        for (size_t i = 0; i < count; ++i)
            m_out << (i ? ", " : "") << values[i];
        m_out << ']';
        return *this;
    }

    // Logs just whether there was data, since an address would differ from run to run and spoil
    // text comparisons.
    CallText& Pointer(const void* pointer) { return Arg(pointer ? "data" : "null"); }

    // Ends the argument list; a result follows when given.
    RecordedCall Done() { return Call(m_out.str() + ")"); }

    // Done(true, 0) ends the text with ") = true, 0": the separator is empty before the first
    // result and a comma after it. A call without results picks the plain overload above and gets
    // no equals sign.
    template <typename... Results>
    RecordedCall Done(const Results&... results)
    {
        m_out << ") = ";
        const char* separator = "";
        ((m_out << separator << results, separator = ", "), ...);
        return Call(m_out.str());
    }

private:
    void Separate()
    {
        if (m_has_argument)
            m_out << ", ";
        m_has_argument = true;
    }

    RecordedCall Call(std::string text) const
    {
        RecordedCall call;
        call.slot = m_slot;
        call.text = std::move(text);
        return call;
    }

    Slot m_slot;
    std::ostringstream m_out;
    bool m_has_argument = false;
};

}  // namespace ngl::testing
