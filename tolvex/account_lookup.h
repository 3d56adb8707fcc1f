#pragma once
// Finding the caller in the account file "tolvex.dat": items in pairs, the
// caller's name and its node number; the first record whose name matches
// (letter case and surrounding blanks aside) wins.
#include <string>

#include "platform/text_file.h"

namespace tolvex {

enum class AccountMatch { found, none, incomplete };

// Reads records from `accounts` until one matches `callerName`; its items
// go into `name` and `nodeText`. `incomplete`: a name at the end without
// its number.
AccountMatch findAccountRecord(platform::TextReader& accounts, const std::string& callerName, std::string& name,
                               std::string& nodeText);

}  // namespace tolvex
