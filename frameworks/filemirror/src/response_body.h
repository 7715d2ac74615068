#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>
#include <string_view>
#include <vector>

namespace Poco::Net {
class HTTPResponse;
}

namespace filemirror {

class MirrorSession;

// Hands out blocks of bytes, without copying when it can.
class BlockSource {
public:
    virtual ~BlockSource() = default;
    // Up to `max` bytes, valid until the next call; empty at the end of the source. Takes what
    // has arrived instead of waiting for a full block.
    virtual std::string_view next(std::size_t max) = 0;
};

// The body of one response. A body of known length is received straight into `buffer` and
// never read past its end, so the connection stays ready for the next request; other bodies
// (chunked, or up to the end of the connection) come through the client's body stream. Also a
// stream buffer, for readers such as the gzip inflater.
class ResponseBody : public std::streambuf, public BlockSource {
public:
    ResponseBody(MirrorSession& session, std::istream& stream, const Poco::Net::HTTPResponse& response,
                 std::vector<char>& buffer);
    // The bytes of a stream of unknown length, such as an inflater over another body.
    ResponseBody(std::istream& stream, std::vector<char>& buffer);
    // A body that holds nothing.
    explicit ResponseBody(std::vector<char>& buffer);

    std::string_view next(std::size_t max) override;
    // Bytes taken from the connection so far.
    std::int64_t received() const { return received_; }
    // The connection ended before the announced length.
    bool endedEarly() const { return endedEarly_; }
    // Reads and drops the rest of the body.
    void drain();

protected:
    int_type underflow() override;

private:
    MirrorSession* session_ = nullptr;
    std::istream* stream_ = nullptr;
    std::int64_t remaining_ = 0;  // direct reads: bytes of the body still on the connection
    std::vector<char>& buffer_;
    std::int64_t received_ = 0;
    bool endedEarly_ = false;
};

// Blocks read from a stream (an inflater) into a buffer.
class StreamBlocks : public BlockSource {
public:
    StreamBlocks(std::istream& stream, std::vector<char>& buffer) : stream_(stream), buffer_(buffer) {}
    std::string_view next(std::size_t max) override;

private:
    std::istream& stream_;
    std::vector<char>& buffer_;
};

} // namespace filemirror
