#pragma once
// What the protocol driver does with the files it receives and sends, on top
// of what the door does with its files: the door itself never moves, links
// or copies a caller's file, so its parts take the smaller FileSystem and
// only the driver's (and the store the door reports on) take this one.
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace platform {

class DriverFileSystem : public FileSystem {
public:
    // Appends `text` to `path` (made when missing) as the log BBS software
    // names for the driver, with no lock; false when not all of it went in.
    virtual bool append(const std::string& path, const std::string& text) = 0;
    // The regular files below `folder` at any depth, links not followed,
    // with their facts.
    virtual std::vector<std::pair<std::string, FileFacts>> filesBelow(const std::string& folder) = 0;
    enum class Move { moved, nameTaken, failed };
    // Moves `from` to `to`, never over an existing file.
    virtual Move moveWithoutReplacing(const std::string& from, const std::string& to) = 0;
    // Makes `to` a hard link of the file `from` names (a link followed).
    virtual bool hardLink(const std::string& from, const std::string& to) = 0;
    // Makes the new file `to` (this user's alone while it is made) with the
    // bytes, mode and times of `from`; false, leaving nothing, when it cannot.
    virtual bool copyKeepingLooks(const std::string& from, const std::string& to) = 0;
    // What was written to the file or folder `path` is on the disk once this
    // returns, as far as the system can tell.
    virtual void flush(const std::string& path) = 0;
};

}  // namespace platform
