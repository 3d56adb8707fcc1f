#include "tolvex/account_lookup.h"

#include <utility>

#include "dropfiles/common.h"
#include "platform/failure.h"
#include "session/text.h"

namespace tolvex {

namespace {

// A third item that is no number is the next record's name, as items
// always came in pairs.
bool isNumberItem(const std::string& item) {
    try {
        return dropfiles::startsWithNumber(item);
    } catch (const platform::Failure&) {
        return true;  // a number, too long for any record
    }
}

}  // namespace

AccountRecords::Next AccountRecords::next(AccountRecord& record) {
    record = AccountRecord{};
    if (nextName_) {
        record.name = *std::exchange(nextName_, std::nullopt);
    } else if (!file_.readItem(record.name)) {
        return Next::end;
    }
    if (!file_.readItem(record.nodeText)) {
        // Blank lines at the end are no record; a name without its number is.
        return record.name.empty() ? Next::end : Next::incomplete;
    }
    if (std::string third; file_.lineGoesOn() && file_.readItem(third) && !third.empty()) {
        if (isNumberItem(third)) {
            record.boundTo = third;
        } else {
            nextName_ = third;
        }
    }
    return Next::record;
}

std::optional<std::string> recordNumberText(const std::string& text) {
    const std::string number = vantry::trimmed(text);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const size_t first = number.find_first_not_of('0');
    return first == std::string::npos ? "0" : number.substr(first);
}

std::optional<std::string> callerRecordNumber(const vantry::Session& s) {
    using Kind = vantry::DropFileKind;
    switch (s.dropFileKind) {
        case Kind::pcboardSys:
        case Kind::usersSys:
            return std::to_string(uint16_t(s.userRecordNumber));  // a binary word: the number itself
        case Kind::doorSys:
        case Kind::door32Sys:
        case Kind::callinfo:
        case Kind::sfdoors:
        case Kind::tribbs:
            return recordNumberText(s.userRecordText);
        default:
            return std::nullopt;  // the format names no record
    }
}

// The binding keeps a user who signs up on the BBS under a partner's name
// from getting the partner's mail, so only the very number counts: compared
// as digits, never as whatever number a text starts with or a field holds
// after rounding.
bool bindingAllows(const AccountRecord& record, const vantry::Session& s) {
    if (record.boundTo.empty()) return true;
    const std::optional<std::string> bound = recordNumberText(record.boundTo);
    const std::optional<std::string> caller = callerRecordNumber(s);
    return bound && caller && *bound == *caller;
}

std::vector<AccountRecord> readAccountFile(platform::FileSystem& files) {
    platform::TextReader file(files, "tolvex.dat");
    AccountRecords records(file);
    std::vector<AccountRecord> accounts;
    for (AccountRecord a; records.next(a) == AccountRecords::Next::record;) accounts.push_back(a);
    return accounts;
}

AccountMatch findAccountRecord(platform::TextReader& accounts, const vantry::Session& s, std::string& name,
                               std::string& nodeText) {
    // Names are compared without the blanks around them: some BBSes pad the
    // name they write.
    const std::string caller = vantry::trimmed(vantry::upperCased(s.userName));
    AccountRecords records(accounts);
    for (AccountRecord record;;) {
        const AccountRecords::Next next = records.next(record);
        name = record.name;
        nodeText = record.nodeText;
        if (next == AccountRecords::Next::end) return AccountMatch::none;
        if (next == AccountRecords::Next::incomplete) return AccountMatch::incomplete;
        if (vantry::trimmed(vantry::upperCased(record.name)) == caller && bindingAllows(record, s)) {
            return AccountMatch::found;
        }
    }
}

}  // namespace tolvex
