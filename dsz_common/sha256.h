#pragma once
// SHA-256 (nettle's), in lower-case hex: of some bytes, or of a file read
// through the file system a piece at a time.
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tolvex {

std::string sha256Hex(std::string_view bytes);
// Nothing when the file cannot be read to its end.
std::optional<std::string> fileSha256Hex(platform::FileSystem& files, const std::string& path);

}  // namespace tolvex
