/*
 * Feeds bytes to nettle's SHA-256 through one small class, whether they come as a single block or
 * as the pieces of a file, and writes the result as 64 hex digits.
 */
#include "dsz_common/sha256.h"

#include <nettle/sha2.h>

namespace tolvex {

namespace {

class Digest {
public:
    Digest() { sha256_init(&context_); }
    void add(std::string_view bytes) {
        sha256_update(&context_, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    }
    std::string hex() {
        uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&context_, sizeof digest, digest);
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        for (const uint8_t byte : digest) {
            // High half first: the byte 0x3a becomes "3a".
            text += digits[byte >> 4];
            text += digits[byte & 0xf];
        }
        return text;
    }

private:
    sha256_ctx context_;
};

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    Digest digest;
    digest.add(bytes);
    return digest.hex();
}

std::optional<std::string> fileSha256Hex(platform::FileSystem& files, const std::string& path) {
    Digest digest;
    // A read that fails partway leaves a digest of only some bytes, so it is thrown away.
    if (!files.readInPieces(path, [&](std::string_view piece) { digest.add(piece); })) return std::nullopt;
    return digest.hex();
}

}  // namespace tolvex
