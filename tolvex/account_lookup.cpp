#include "tolvex/account_lookup.h"

#include <utility>

#include "dropfiles/common.h"
#include "platform/failure.h"
#include "vantry/text.h"

namespace tolvex {

namespace {

// A third item that is no number is the next record's name, as items
// always came in pairs.
bool isNumberItem(const std::string& item) {
    try {
        return vantry::startsWithNumber(item);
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

// The binding keeps a user who signs up on the BBS under a partner's name
// from getting the partner's mail.
bool bindingAllows(const AccountRecord& record, const vantry::Session& s) {
    if (record.boundTo.empty()) return true;
    if (!vantry::fitsInt32(record.boundTo)) return false;
    const int32_t number = vantry::numberToInt32(record.boundTo);
    return number >= 0 && number <= 0xFFFF && uint16_t(number) == uint16_t(s.userRecordNumber);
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
