// Demo name rules: the first failing rule decides the code and the alert.
#include <gtest/gtest.h>

#include <string>

#include "engine/demo_name.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace {

TEST(DemoName, RulesInOrder)
{
    // Many names break several rules, which fixes the order: empty, too long, leading space,
    // trailing space, illegal character. The name of a space, 68 letters and a comma is 70 long
    // and breaks three of them, yet gives -8; a single space both starts and ends the name and
    // gives -7.
    struct Case {
        std::string name;
        int want;
    } cases[] = {
        {"", -9},
        {std::string(69, 'a'), 1},
        {std::string(70, 'a'), -8},
        {" " + std::string(68, 'a') + ",", -8},
        {" ", -7},
        {" a", -7},
        {"a ", -6},
        {"two words", 1},
        {"two  words", 1},
        {"two words ", -6},
        {"a,b", -1}, {"a.b", -1}, {"a&b", -1}, {"a?b", -1}, {"a/b", -1}, {"a\\b", -1},
        {"a>b", -1}, {"a<b", -1}, {"a^b", -1}, {"a\"b", -1}, {"a*b", -1}, {"a:b", -1},
        {"a|b", -1}, {"a!b", -1}, {"a;b", -1}, {"a\tb", -1}, {"caf\xC3\xA9", -1}, {"a\x7F", -1},
        {"0-9_#[]{}@=+~%$'()`", 1},
    };
    std::string dir = demoTestDir("demoname");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts an empty log for each name, so the counts below belong to this name alone.
        pkgTestUseAlertLog(dir);
        EXPECT_EQ(validateDemoNameString(c.name.c_str(), 0), c.want);
        EXPECT_EQ(validateDemoNameString(c.name.c_str(), 2), c.want);
        EXPECT_TRUE(pkgTestAlerts().empty()) << "only flag 1 alerts";
        // Comes last because it may add an alert, which would spoil the check that flags 0 and 2
        // stay silent.
        EXPECT_EQ(validateDemoNameString(c.name.c_str(), 1), c.want);
        EXPECT_EQ(pkgTestAlerts().size(), c.want == 1 ? 0u : 1u);
    }
    // Kept in a variable because the table stores only its c_str() pointer, which must stay valid
    // through the loop.
    const std::string tooLong(70, 'x');
    const char* texts[][2] = {{"", "Name for Demo is too short"},
                              {tooLong.c_str(), "Name for Demo is too long"},
                              {" x", "Name for Demo cannot start with ' '"},
                              {"x ", "Name for Demo cannot end with ' '"},
                              {"x.y", "Name for Demo contains an illegal character"}};
    for (auto& t : texts) {
        pkgTestUseAlertLog(dir);
        validateDemoNameString(t[0], 1);
        ASSERT_EQ(pkgTestAlerts().size(), 1u);
        // A logged alert is its title, a tab and its text.
        EXPECT_EQ(pkgTestAlerts()[0], std::string("Bad Demo Name\t") + t[1]);
    }
}

}  // namespace
