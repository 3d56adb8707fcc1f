#include "tolvex/account_lookup.h"

#include "vantry/text.h"

namespace tolvex {

AccountMatch findAccountRecord(platform::TextReader& accounts, const std::string& callerName, std::string& name,
                               std::string& nodeText) {
    // Names are compared without the blanks around them: some BBSes pad the
    // name they write.
    const std::string caller = vantry::trimmed(vantry::upperCased(callerName));
    while (accounts.readItem(name)) {
        if (!accounts.readItem(nodeText)) {
            // Blank lines at the end are no record; a name without its number is.
            return name.empty() ? AccountMatch::none : AccountMatch::incomplete;
        }
        if (vantry::trimmed(vantry::upperCased(name)) == caller) return AccountMatch::found;
    }
    return AccountMatch::none;
}

}  // namespace tolvex
