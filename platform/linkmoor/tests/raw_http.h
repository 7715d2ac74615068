#pragma once
// HTTP as bytes on a socket, for tests of the service that send what no client library would.
// `Service` is anything with port(): the service's program or its server in the test's process.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include "hexrt/json.h"

namespace linkmoor::tests {

struct Answer {
    int status = 0;  // 0 when the connection ended without an answer
    std::string head;
    std::string body;
    hexrt::JsonValue json;
};

template <typename Service>
Poco::Net::StreamSocket connectTo(const Service& service) {
    Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", service.port()));
    socket.setReceiveTimeout(Poco::Timespan(15, 0));
    return socket;
}

// Whether the service ended the connection without sending a byte, before the socket's receive
// time-out (the test's hang guard) ran out.
inline bool isClosedUnanswered(Poco::Net::StreamSocket& socket) {
    char byte = 0;
    try {
        return socket.receiveBytes(&byte, 1) <= 0;
    } catch (const Poco::TimeoutException&) {
        return false;
    } catch (const Poco::Exception&) {
        return true;  // reset by the service
    }
}

// Reads one answer: the head, then Content-Length bytes of body (none for HEAD). `data` holds
// bytes received before, and keeps those received past the answer.
inline Answer readAnswer(Poco::Net::StreamSocket& socket, std::string& data, bool isHead = false) {
    Answer answer;
    char block[4096];
    std::size_t headEnd = std::string::npos;
    try {
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const int n = socket.receiveBytes(block, sizeof block);
            if (n <= 0) {
                return answer;
            }
            data.append(block, static_cast<std::size_t>(n));
        }
        answer.head = data.substr(0, headEnd + 2);
        answer.status = std::stoi(answer.head.substr(9, 3));
        std::size_t length = 0;
        const std::size_t field = answer.head.find("Content-Length: ");
        if (field != std::string::npos) {
            length = std::stoul(answer.head.substr(field + 16));
        }
        data.erase(0, headEnd + 4);
        while (!isHead && data.size() < length) {
            const int n = socket.receiveBytes(block, sizeof block);
            if (n <= 0) {
                break;
            }
            data.append(block, static_cast<std::size_t>(n));
        }
        const std::size_t bodySize = isHead ? 0 : std::min(length, data.size());
        answer.body = data.substr(0, bodySize);
        data.erase(0, bodySize);
    } catch (const Poco::Exception&) {
        return answer;
    }
    hexrt::Result ignored;
    answer.json.fromString(answer.body, ignored);
    return answer;
}

inline Answer readAnswer(Poco::Net::StreamSocket& socket, bool isHead = false) {
    std::string data;
    return readAnswer(socket, data, isHead);
}

// A POST as the client library sends it, with extra or replaced header lines.
inline std::string postText(const std::string& path, const std::string& body, const std::string& headers = "",
                            const std::string& host = "127.0.0.1") {
    std::string text = "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + headers;
    if (headers.find("Content-Type") == std::string::npos) {
        text += "Content-Type: application/json\r\n";
    }
    if (headers.find("Content-Length") == std::string::npos && headers.find("Transfer-Encoding") == std::string::npos) {
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return text + "\r\n" + body;
}

// Every answer that the connection gives before it ends.
inline std::vector<Answer> answersUntilClosed(Poco::Net::StreamSocket& socket) {
    std::vector<Answer> answers;
    std::string data;
    for (Answer answer = readAnswer(socket, data); answer.status != 0; answer = readAnswer(socket, data)) {
        answers.push_back(answer);
    }
    return answers;
}

template <typename Service>
Answer roundTrip(const Service& service, const std::string& request, bool isHead = false) {
    Poco::Net::StreamSocket socket = connectTo(service);
    socket.sendBytes(request.data(), static_cast<int>(request.size()));
    return readAnswer(socket, isHead);
}

template <typename Service>
Answer post(const Service& service, const std::string& path, const std::string& body, const std::string& token = "") {
    return roundTrip(service, postText(path, body, token.empty() ? "" : "Authorization: Bearer " + token + "\r\n"));
}

} // namespace linkmoor::tests
