#include "response_body.h"

#include <algorithm>

#include <Poco/Net/HTTPResponse.h>

#include "mirror_session.h"

namespace filemirror {

ResponseBody::ResponseBody(MirrorSession& session, std::istream& stream, const Poco::Net::HTTPResponse& response,
                           std::vector<char>& buffer)
    : buffer_(buffer) {
    if (response.hasContentLength() && !response.getChunkedTransferEncoding()) {
        session_ = &session;
        remaining_ = response.getContentLength64();
    } else {
        stream_ = &stream;
    }
}

ResponseBody::ResponseBody(std::istream& stream, std::vector<char>& buffer) : stream_(&stream), buffer_(buffer) {}

ResponseBody::ResponseBody(std::vector<char>& buffer) : buffer_(buffer) {}

std::streambuf::int_type ResponseBody::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    std::int64_t got = 0;
    if (session_ && remaining_ > 0) {
        const auto want = std::min<std::int64_t>(remaining_, static_cast<std::int64_t>(buffer_.size()));
        got = session_->readSome(buffer_.data(), static_cast<std::streamsize>(want));
        if (got <= 0) {
            endedEarly_ = true;
            remaining_ = 0;
            return traits_type::eof();
        }
        remaining_ -= got;
    } else if (stream_) {
        std::streambuf* from = stream_->rdbuf();
        if (traits_type::eq_int_type(from->sgetc(), traits_type::eof())) {
            return traits_type::eof();
        }
        const auto want = std::clamp<std::streamsize>(from->in_avail(), 1, static_cast<std::streamsize>(buffer_.size()));
        got = from->sgetn(buffer_.data(), want);
        if (got <= 0) {
            return traits_type::eof();
        }
    } else {
        return traits_type::eof();
    }
    received_ += got;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(buffer_[0]);
}

std::string_view ResponseBody::next(std::size_t max) {
    if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof())) {
        return {};
    }
    const std::size_t count = std::min(max, static_cast<std::size_t>(egptr() - gptr()));
    const std::string_view block(gptr(), count);
    gbump(static_cast<int>(count));
    return block;
}

void ResponseBody::drain() {
    while (!next(buffer_.size()).empty()) {
    }
}

std::string_view StreamBlocks::next(std::size_t max) {
    stream_.read(buffer_.data(), static_cast<std::streamsize>(std::min(max, buffer_.size())));
    return {buffer_.data(), static_cast<std::size_t>(stream_.gcount())};
}

} // namespace filemirror
