/*
 * Encodes flat-coloured frames into an Ogg Theora file held in a string. MakeTheoraOgg writes an
 * optional foreign page, then the headers, then the frames, and can patch or cut the headers to
 * produce files a decoder has to refuse. The page helpers append whatever the Ogg stream state has
 * ready to the same output string.
 */
#include "dx11tests/testing/theora_fixture.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <stdexcept>
#include <vector>

namespace QXC::Testing {

namespace {

void AppendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

// Forces out everything still queued, even when it does not fill a page.
void FlushPages(std::string& out, ogg_stream_state& stream) {
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) > 0) {
        AppendPage(out, page);
    }
}

// Takes only the pages the library considers ready, leaving the rest queued so that later packets
// can share a page.
void WritePages(std::string& out, ogg_stream_state& stream) {
    ogg_page page;
    while (ogg_stream_pageout(&stream, &page) > 0) {
        AppendPage(out, page);
    }
}

// One packet alone on a beginning-of-stream page of its own stream.
std::string ForeignStreamStart() {
    ogg_stream_state stream;
    // The serial number must differ from that of the Theora stream, or the two could not be told
    // apart.
    ogg_stream_init(&stream, 77);
    unsigned char bytes[] = {'\x01', 'n', 'o', 't', ' ', 'v', 'i', 'd', 'e', 'o'};
    ogg_packet packet{};
    packet.packet = bytes;
    packet.bytes = sizeof(bytes);
    packet.b_o_s = 1;
    ogg_stream_packetin(&stream, &packet);
    std::string out;
    FlushPages(out, stream);
    ogg_stream_clear(&stream);
    return out;
}

} // namespace

std::vector<std::array<std::uint8_t, 3>> LumaRamp(int count, int step) {
    std::vector<std::array<std::uint8_t, 3>> frames;
    for (int i = 0; i < count; ++i) {
        // The cast wraps above 255: with a step of 20 the luma runs 40, 60, 80, but frame 11 would
        // get 260 - 256 = 4.
        frames.push_back({static_cast<std::uint8_t>(40 + step * i), 128, 128});
    }
    return frames;
}

std::string MakeTheoraOgg(const TheoraFixture& fixture) {
    th_info info;
    th_info_init(&info);
    info.frame_width = fixture.width;
    info.frame_height = fixture.height;
    info.pic_width = fixture.width;
    info.pic_height = fixture.height;
    info.fps_numerator = static_cast<ogg_uint32_t>(fixture.framesPerSecond);
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = fixture.pixelFormat;
    info.quality = 63;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    // The encoder keeps its own copy of the settings, so the structure can be cleared before the
    // result is checked.
    th_info_clear(&info);
    if (!encoder) {
        throw std::runtime_error("the encoder refuses the fixture's settings");
    }

    std::string out = fixture.foreignStreamFirst ? ForeignStreamStart() : std::string();
    ogg_stream_state stream;
    ogg_stream_init(&stream, 12345);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    for (int header = 0; th_encode_flushheader(encoder, &comment, &packet) > 0; ++header) {
        if (header >= fixture.headerPackets) {
            // Skips the packet but keeps looping, so the encoder still hands out all its headers.
            continue;
        }
        // The packet's memory belongs to the encoder, so the patches go into a copy. That copy may
        // die at the end of the pass because ogg_stream_packetin copies the bytes.
        std::vector<unsigned char> bytes(packet.packet, packet.packet + packet.bytes);
        if (header == 0) {
            if (fixture.colourSpaceOverride >= 0) {
                bytes[36] = static_cast<unsigned char>(fixture.colourSpaceOverride);
            }
            if (fixture.macroblocksAcrossOverride > 0) {
                // The width is stored high byte first: 6250 macroblocks, 100000 pixels, become
                // bytes 0x18 and 0x6A.
                bytes[10] = static_cast<unsigned char>(fixture.macroblocksAcrossOverride >> 8);
                bytes[11] = static_cast<unsigned char>(fixture.macroblocksAcrossOverride);
            }
        }
        packet.packet = bytes.data();
        ogg_stream_packetin(&stream, &packet);
        // The identification header has a page of its own.
        if (header == 0) {
            FlushPages(out, stream);
        }
    }
    // Ends the header pages here, so the first video packet starts on a fresh page.
    FlushPages(out, stream);
    th_comment_clear(&comment);

    if (fixture.headerPackets >= 3) {
        // For a 32 x 32 frame the chroma planes are 16 x 16 in 4:2:0, 16 x 32 in 4:2:2 and 32 x 32
        // in 4:4:4.
        const unsigned chromaWidth = fixture.pixelFormat == TH_PF_444 ? fixture.width : fixture.width / 2;
        const unsigned chromaHeight = fixture.pixelFormat == TH_PF_420 ? fixture.height / 2 : fixture.height;
        std::vector<unsigned char> planes[3];
        for (std::size_t i = 0; i < fixture.frames.size(); ++i) {
            th_ycbcr_buffer buffer;
            for (int p = 0; p < 3; ++p) {
                const unsigned width = p == 0 ? fixture.width : chromaWidth;
                const unsigned height = p == 0 ? fixture.height : chromaHeight;
                planes[p].assign(static_cast<std::size_t>(width) * height, fixture.frames[i][p]);
                buffer[p].width = static_cast<int>(width);
                buffer[p].height = static_cast<int>(height);
                buffer[p].stride = static_cast<int>(width);
                buffer[p].data = planes[p].data();
            }
            th_encode_ycbcr_in(encoder, buffer);
            // Tells the encoder which frame is final, so that it marks the last packet as the end
            // of the stream.
            const int last = i + 1 == fixture.frames.size() ? 1 : 0;
            // One frame's packets are drained before the next frame is submitted.
            while (th_encode_packetout(encoder, last, &packet) > 0) {
                ogg_stream_packetin(&stream, &packet);
                WritePages(out, stream);
            }
        }
        FlushPages(out, stream);
    }
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
}

} // namespace QXC::Testing
