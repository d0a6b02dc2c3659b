/*
 * Decompresses a whole Brotli stream in one call. The entire input goes to the streaming decoder
 * at once, and output is drained through a 64 KiB stack buffer until the decoder reports success,
 * an error, or a need for more input.
 */
#include "framework/brotli_stream.hpp"

#include <brotli/decode.h>
#include <memory>

namespace orvane::framework {

std::expected<std::string, std::string> brotli_decompress(std::span<const std::uint8_t> stream) {
    // The custom deleter destroys the decoder on every return path.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) {
        return std::unexpected("out of memory while creating the Brotli decoder");
    }
    std::string out;
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        std::size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        const auto result =
            BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Output is appended before the result is checked, so the final chunk written on success
        // is kept.
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            if (available_in != 0) {
                return std::unexpected("trailing bytes after the Brotli stream");
            }
            return out;
        }
        if (result == BROTLI_DECODER_RESULT_ERROR) {
            return std::unexpected(std::string("corrupt Brotli stream: ") +
                                   BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
        }
        // All input was given up front, so needing more means the stream ended early. Only
        // NEEDS_MORE_OUTPUT goes round the loop again.
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
            return std::unexpected("truncated Brotli stream");
        }
    }
}

} // namespace orvane::framework
