// Test support: instruction records compared and printed whole (see instr_compare.h).
#include "support/instr_compare.h"

bool operator==(const InstrRecord& a, const InstrRecord& b)
{
    return a.frame == b.frame && a.target == b.target && a.type == b.type && a.left == b.left &&
           a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A field compared above but left out here would make two unequal records look identical in a
// failure message.
std::ostream& operator<<(std::ostream& o, const InstrRecord& r)
{
    // The cast prints type as a character, so 65 shows as 'A'.
    return o << "{" << r.frame << "," << r.target << ",'" << (char)r.type << "'," << r.left << ","
             << r.top << "," << r.right << "," << r.bottom << "}";
}
