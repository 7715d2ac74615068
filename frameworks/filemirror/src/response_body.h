#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>
#include <vector>

namespace Poco::Net {
class HTTPResponse;
}

namespace filemirror {

class MirrorSession;

// Where the bytes of a file come from.
class BlockSource {
public:
    virtual ~BlockSource() = default;
    // Up to `max` bytes into `destination`; 0 at the end of the source.
    virtual std::size_t receiveInto(char* destination, std::size_t max) = 0;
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

    // What is already buffered is copied; otherwise one receive goes straight into
    // `destination`, taking what has arrived instead of waiting for `max` bytes.
    std::size_t receiveInto(char* destination, std::size_t max) override;
    // Bytes taken from the connection so far.
    std::int64_t received() const { return received_; }
    // The connection ended before the announced length.
    bool endedEarly() const { return endedEarly_; }
    // Reads and drops the rest of the body.
    void drain();

protected:
    int_type underflow() override;

private:
    // One receive of at most `max` bytes into `destination`; 0 at the end.
    std::size_t receive(char* destination, std::size_t max);

    MirrorSession* session_ = nullptr;
    std::istream* stream_ = nullptr;
    std::int64_t remaining_ = 0;  // direct reads: bytes of the body still on the connection
    std::vector<char>& buffer_;
    std::int64_t received_ = 0;
    bool endedEarly_ = false;
};

// The bytes of a stream, such as an inflater.
class StreamBlocks : public BlockSource {
public:
    explicit StreamBlocks(std::istream& stream) : stream_(stream) {}
    std::size_t receiveInto(char* destination, std::size_t max) override;

private:
    std::istream& stream_;
};

} // namespace filemirror
