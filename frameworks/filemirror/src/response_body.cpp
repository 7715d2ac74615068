/*
 * Hands out body bytes from a source fixed at construction: the session itself, with a count of
 * the bytes still due, or a stream. Both reading paths fetch through receive(): underflow() parks
 * the bytes in buffer_ for stream readers, while receiveInto() empties that buffer first and then
 * bypasses it, so the two can be mixed without losing order.
 */
#include "response_body.h"

#include <algorithm>

#include <Poco/Net/HTTPResponse.h>

#include "mirror_session.h"

namespace filemirror {

ResponseBody::ResponseBody(MirrorSession& session, std::istream& stream, const Poco::Net::HTTPResponse& response,
                           std::vector<char>& buffer)
    : buffer_(buffer) {
    // Chunked bodies carry framing between the data, which the client's stream removes and a
    // direct read would not.
    if (response.hasContentLength() && !response.getChunkedTransferEncoding()) {
        session_ = &session;
        remaining_ = response.getContentLength64();
    } else {
        stream_ = &stream;
    }
}

ResponseBody::ResponseBody(std::istream& stream, std::vector<char>& buffer) : stream_(&stream), buffer_(buffer) {}

ResponseBody::ResponseBody(std::vector<char>& buffer) : buffer_(buffer) {}

std::size_t ResponseBody::receive(char* destination, std::size_t max) {
    std::int64_t got = 0;
    if (session_ && remaining_ > 0) {
        // With 100 bytes left and room for 4096, this asks for 100.
        const auto want = std::min<std::int64_t>(remaining_, static_cast<std::int64_t>(max));
        got = session_->readSome(destination, static_cast<std::streamsize>(want));
        // A cancel also ends here, since readSome() then returns 0. Clearing remaining_ makes
        // later calls report the end instead of reading again.
        if (got <= 0) {
            endedEarly_ = true;
            remaining_ = 0;
            return 0;
        }
        remaining_ -= got;
    } else if (stream_) {
        std::streambuf* from = stream_->rdbuf();
        // Peeking fills the stream's buffer, waiting if it must, so that in_avail() below can tell
        // what has arrived.
        if (traits_type::eq_int_type(from->sgetc(), traits_type::eof())) {
            return 0;
        }
        // in_avail() may be 0 or negative, yet the peek proved that one byte exists; `max` must be
        // at least 1.
        const auto want = std::clamp<std::streamsize>(from->in_avail(), 1, static_cast<std::streamsize>(max));
        got = std::max<std::streamsize>(0, from->sgetn(destination, want));
    }
    received_ += got;
    return static_cast<std::size_t>(got);
}

std::streambuf::int_type ResponseBody::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    const std::size_t got = receive(buffer_.data(), buffer_.size());
    if (got == 0) {
        return traits_type::eof();
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(buffer_[0]);
}

std::size_t ResponseBody::receiveInto(char* destination, std::size_t max) {
    if (gptr() < egptr()) {
        const std::size_t count = std::min(max, static_cast<std::size_t>(egptr() - gptr()));
        std::copy(gptr(), gptr() + count, destination);
        gbump(static_cast<int>(count));
        return count;
    }
    return receive(destination, max);
}

void ResponseBody::drain() {
    // Drops the buffered bytes first, because the loop overwrites the memory they lie in.
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    while (receive(buffer_.data(), buffer_.size()) > 0) {
    }
}

std::size_t StreamBlocks::receiveInto(char* destination, std::size_t max) {
    // Unlike ResponseBody, this waits for `max` bytes or the end; a short last block still counts
    // through gcount().
    stream_.read(destination, static_cast<std::streamsize>(max));
    return static_cast<std::size_t>(stream_.gcount());
}

} // namespace filemirror
