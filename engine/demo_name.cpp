// Demo name rules: printable ASCII, 1 to 69 bytes, no blank at either end and
// none of the characters that paths, shells or the output formats give a
// meaning to.
#include "demo_name.h"

#include <cstring>

#include "platform/pal.h"

namespace {

bool illegalByte(unsigned char c)
{
    if (c < 0x20 || c > 0x7E) return true;
    return strchr("/\\><^\"*:|!;,&.?", c) != nullptr;
}

int refuse(int code, const char* text, int alertFlag)
{
    if (alertFlag == 1) pal_Alert(0, "Bad Demo Name", text);
    return code;
}

}  // namespace

int validateDemoNameString(const char* name, int alertFlag)
{
    // Only the first 70 bytes matter: anything longer fails on length.
    size_t len = strnlen(name, 70);
    if (len == 0) return refuse(-9, "Name for Demo is too short", alertFlag);
    if (len >= 70) return refuse(-8, "Name for Demo is too long", alertFlag);
    if (name[0] == ' ') return refuse(-7, "Name for Demo cannot start with ' '", alertFlag);
    if (name[len - 1] == ' ') return refuse(-6, "Name for Demo cannot end with ' '", alertFlag);
    for (size_t i = 0; i < len; i++)
        if (illegalByte((unsigned char)name[i]))
            return refuse(-1, "Name for Demo contains an illegal character", alertFlag);
    return 1;
}
