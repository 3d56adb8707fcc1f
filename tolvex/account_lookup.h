#pragma once
// Finding the caller in the account file "tolvex.dat": records of a name
// and a node number, and on the record's own line optionally the BBS user's
// record number the account is bound to; the first record whose name
// matches (letter case and surrounding blanks aside) and whose binding, if
// any, is the caller's wins.
#include <optional>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "session/session.h"

namespace tolvex {

struct AccountRecord {
    std::string name;
    std::string nodeText;
    std::string boundTo;  // the user record number it is bound to; empty when none
};

// Reads the account file one record at a time.
class AccountRecords {
public:
    explicit AccountRecords(platform::TextReader& file) : file_(file) {}
    enum class Next { record, end, incomplete };
    // `incomplete`: a name at the end without its number (in record.name).
    Next next(AccountRecord& record);

private:
    platform::TextReader& file_;
    std::optional<std::string> nextName_;
};

// A user record number as "tolvex.dat" or a text drop file writes it:
// digits alone, blanks around them aside, as the digits without leading
// zeros ("0204" and " 204 " give "204"); nothing for any other text
// ("204x", "+204", "2.04", "").
std::optional<std::string> recordNumberText(const std::string& text);
// The caller's record number from the drop file in that form: its line
// where a text format wrote it, the number of a PCBoard record; nothing
// for a format without one or a line that holds no number.
std::optional<std::string> callerRecordNumber(const vantry::Session& s);

// Whether the record's binding lets the caller of `s` use it: both numbers
// are numbers, and the same one.
bool bindingAllows(const AccountRecord& record, const vantry::Session& s);

// Every whole record of "tolvex.dat", in file order; a Failure when it
// cannot be read.
std::vector<AccountRecord> readAccountFile(platform::FileSystem& files);

enum class AccountMatch { found, none, incomplete };

// Reads records from `accounts` until one is the caller's; its items go
// into `name` and `nodeText`.
AccountMatch findAccountRecord(platform::TextReader& accounts, const vantry::Session& s, std::string& name,
                               std::string& nodeText);

}  // namespace tolvex
