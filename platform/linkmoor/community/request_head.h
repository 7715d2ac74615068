#pragma once
// What the service accepts of a request's head, beyond what the HTTP parser takes: the rules of
// RFC 9112 that a server must enforce, so that no byte is framed differently here than by a peer.

#include <string_view>

#include <Poco/Net/HTTPRequest.h>

namespace community {

// `bytes` begin with the head: the request line, header lines, an empty line (the bytes after it
// are not looked at). True when every line ends with CRLF, the request line holds no NUL, no line is folded (begins
// with a blank), every header line is a token, a colon right after it and a value without control
// characters other than tabs, and the head names at most one Host. False also when the head does
// not end within `bytes`.
bool isWellFormedHead(std::string_view bytes);

// True when the body is framed one way only: no Content-Length, or one non-negative decimal
// number; no Transfer-Encoding, or exactly one of "chunked" and then no Content-Length.
bool isFramed(const Poco::Net::HTTPRequest& request);

} // namespace community
