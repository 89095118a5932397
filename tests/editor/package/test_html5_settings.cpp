// The HTML5 page's deployment settings file: a missing file and the file the
// build writes give the defaults (no analytics); good lines are taken;
// every malformed or hostile line is refused, named in the report and in
// one alert, and leaves its key at the default while the other lines count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/package/html5_settings.h"
#include "html5_page_reader.h"
#include "support/demo_writer.h"
#include "support/pkg_support.h"

namespace {

using namespace html5test;

// Feeds settings texts to the parser by two routes. read() writes a text to conf and parses it
// into the fixture's own s and report, where the return value counts the refused lines.
// html5LoadSettings() instead fills the global gHtml5Settings from the same conf and turns
// refusals into an alert. SetUp gives s its defaults before each test, but loops that read several
// texts must reset it themselves, and a test that leaves good values in the global has to put the
// defaults back.
class Html5SettingsFile : public ::testing::Test {
protected:
    std::string dir, conf;
    Html5Settings s;
    char report[600];

    void SetUp() override
    {
        dir = demoTestDir("html5_settings");
        pkgTestMakeSystemFiles(dir);
        pkgTestUseAlertLog(dir);
        conf = dir + "/zVantorileSystemFiles/html5.conf";
        html5SettingsDefaults(&s);
    }

    // Does not reset s, so a caller with several texts calls html5SettingsDefaults first;
    // otherwise a value from one text could pass for the result of the next.
    int read(const std::string& text)
    {
        EXPECT_TRUE(writeText(conf, text));
        return html5ReadSettings(conf.c_str(), &s, report, (int)sizeof report);
    }

    // Analytics off shows as an empty propertyId alone: scriptUrl holds a usable address even
    // then.
    void expectDefaults()
    {
        EXPECT_STREQ(s.scriptUrl, "https://www.google-analytics.com/analytics.js");
        EXPECT_STREQ(s.propertyId, "");
        EXPECT_STREQ(s.splashFooter, "Made with Vantorile");
    }
};

TEST_F(Html5SettingsFile, MissingFileGivesTheDefaultsWithoutAnalytics)
{
    EXPECT_EQ(html5ReadSettings((dir + "/none.conf").c_str(), &s, report, (int)sizeof report), 0);
    // report has no initial value, so the empty string shows that the call ended it itself, even
    // with nothing to read.
    EXPECT_STREQ(report, "");
    expectDefaults();

    // Seeds the global with a good identifier; without it the check below would pass even if
    // loading left the global untouched.
    snprintf(gHtml5Settings.propertyId, sizeof gHtml5Settings.propertyId, "UA-1234-1");
    html5LoadSettings();
    EXPECT_FALSE(html5AnalyticsOn()) << "a missing file turns analytics off again";
    EXPECT_TRUE(pkgTestAlerts().empty());
}

TEST_F(Html5SettingsFile, TheFileTheBuildWritesGivesTheDefaults)
{
    const char* src = getenv("VT_SOURCE_DIR");
    // A std::string cannot be built from a null pointer, so the test stops here when the variable
    // is not set.
    ASSERT_NE(src, nullptr);
    const std::string shipped = readText(std::string(src) + "/assets/html5.conf");
    // An empty text would give the defaults too, so the comparison below means something only when
    // the file was really read.
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(read(shipped), 0) << report;
    expectDefaults();
}

TEST_F(Html5SettingsFile, GoodLinesAreTaken)
{
    // Mixes both line ends with blanks before the key, around the equals sign and after the value,
    // which are all trimmed. The footer's quotes, angle brackets and ampersand come back as
    // written, with no escaping at this stage.
    EXPECT_EQ(read("# comment\r\n"
                   "\n"
                   "   # indented comment\n"
                   "analytics_property_id=UA-12345678-1\r\n"
                   "  analytics_script_url =  https://cdn.example.com:8443/lib/ga.js?v=2&x=a%20b  \n"
                   "splash_footer=Made by \"Tours\" <Team> & co\n"),
              0)
        << report;
    EXPECT_STREQ(s.propertyId, "UA-12345678-1");
    EXPECT_STREQ(s.scriptUrl, "https://cdn.example.com:8443/lib/ga.js?v=2&x=a%20b");
    EXPECT_STREQ(s.splashFooter, "Made by \"Tours\" <Team> & co");

    // An empty identifier is a way of saying "none".
    EXPECT_EQ(read("analytics_property_id=\n"), 0);
    // s held UA-12345678-1 before this read, so the empty string shows that the line cleared it.
    EXPECT_STREQ(s.propertyId, "");
}

TEST_F(Html5SettingsFile, MalformedAndHostileLinesAreRefusedAndNamed)
{
    struct Case {
        // Borrowed text: longFooter and longLine must outlive the table and stay unchanged, since
        // two rows point into them.
        const char* line;
        const char* why;
    };
    const std::string longFooter = "splash_footer=" + std::string(121, 'x');
    // The identifier is good and trailing blanks would be trimmed, so only the length, 31 + 3000 =
    // 3031 characters, can get this line refused.
    const std::string longLine = "analytics_property_id=UA-1234-1" + std::string(3000, ' ');
    // Keys are matched with their case. UA-123-1 has too few digits in the middle, as UA-1234-1 is
    // taken elsewhere, and UA-12345678-12345 too many at the end. An address needs https, a host,
    // digits after a port colon and no user part; quotes, blanks, angle brackets, backslashes and
    // bytes beyond ASCII are refused.
    const std::vector<Case> cases = {
        {"analytics_property_id", "not a key=value line"},
        {"colour=red", "unknown setting"},
        {"Analytics_Property_Id=UA-1234-1", "unknown setting"},
        {"analytics_property_id=UA-00000000-1\");alert(1);//", "analytics_property_id"},
        {"analytics_property_id=G-ABCDEF1234", "analytics_property_id"},
        {"analytics_property_id=UA-123-1", "analytics_property_id"},
        {"analytics_property_id=UA-12345678-12345", "analytics_property_id"},
        {"analytics_property_id=UA-12345678", "analytics_property_id"},
        {"analytics_script_url=http://www.google-analytics.com/analytics.js", "analytics_script_url"},
        {"analytics_script_url=//www.google-analytics.com/analytics.js", "analytics_script_url"},
        {"analytics_script_url=javascript:alert(1)", "analytics_script_url"},
        {"analytics_script_url=https://x.org/a.js\",\"ga\");alert(1);//", "analytics_script_url"},
        {"analytics_script_url=https://x.org/a.js</script><script>alert(1)", "analytics_script_url"},
        {"analytics_script_url=https://x.org/a b.js", "analytics_script_url"},
        {"analytics_script_url=https://x.org\\a.js", "analytics_script_url"},
        {"analytics_script_url=https://user@x.org/a.js", "analytics_script_url"},
        {"analytics_script_url=https:///a.js", "analytics_script_url"},
        {"analytics_script_url=https://x.org:/a.js", "analytics_script_url"},
        {"analytics_script_url=https://x.org/\xC3\xA9.js", "analytics_script_url"},
        {"splash_footer=line\x1b[2Jbreak", "splash_footer"},
        {longFooter.c_str(), "splash_footer"},
        {longLine.c_str(), "line too long"},
    };
    for (const Case& c : cases) {
        html5SettingsDefaults(&s);
        EXPECT_EQ(read(std::string("# first\nsplash_footer=Kept\n") + c.line + "\n"), 1) << c.line;
        EXPECT_NE(std::string(report).find(std::string("line 3: ") + c.why), std::string::npos)
            << c.line << " -> " << report;
        EXPECT_STREQ(s.propertyId, "") << c.line;
        EXPECT_STREQ(s.scriptUrl, "https://www.google-analytics.com/analytics.js") << c.line;
        // In the rows that test splash_footer itself, this shows that a refused value leaves the
        // earlier good one standing instead of bringing back the default.
        EXPECT_STREQ(s.splashFooter, "Kept") << "the good line still counts: " << c.line;
    }
}

// Each limit at its edge: a line of 1024 characters before its line end, a
// footer of 120 characters and an address that fills its 400 bytes with the
// terminator are taken whole; one character more is refused and named, and
// the line after it still counts.
TEST_F(Html5SettingsFile, LinesAndValuesUpToTheirCapacityAreTaken)
{
    // length must not be below line.size(): the difference is unsigned and would wrap to a huge
    // count.
    auto padded = [](const std::string& line, size_t length) { return line + std::string(length - line.size(), ' '); };
    auto url = [](size_t length) { return "https://x.org/" + std::string(length - 14, 'a'); };
    // Taken from the field itself, so the address rows follow the buffer if its size changes.
    const size_t urlRoom = sizeof(Html5Settings::scriptUrl);
    const struct {
        std::string line;
        const char* why;         // nullptr when taken
        // An empty string here stands for the default value, not for an expected empty one.
        std::string footer, scriptUrl;
    } cases[] = {
        {padded("splash_footer=Long", 1023), nullptr, "Long", ""},
        {padded("splash_footer=Long", 1024), nullptr, "Long", ""},
        {padded("splash_footer=Long", 1025), "line too long", "", ""},
        {"splash_footer=" + std::string(119, 'f'), nullptr, std::string(119, 'f'), ""},
        {"splash_footer=" + std::string(120, 'f'), nullptr, std::string(120, 'f'), ""},
        {"splash_footer=" + std::string(121, 'f'), "splash_footer", "", ""},
        {"analytics_script_url=" + url(urlRoom - 2), nullptr, "", url(urlRoom - 2)},
        {"analytics_script_url=" + url(urlRoom - 1), nullptr, "", url(urlRoom - 1)},
        {"analytics_script_url=" + url(urlRoom), "analytics_script_url", "", ""},
    };
    for (const auto& c : cases) {
        // Names a failing row by its length, as the rows differ mainly in that and their texts are
        // too long to print.
        SCOPED_TRACE(c.line.size());
        html5SettingsDefaults(&s);
        // The second line is good in every row, so the count can only come from the row's own
        // line.
        EXPECT_EQ(read(c.line + "\nanalytics_property_id=UA-1234-1\n"), c.why ? 1 : 0) << report;
        if (c.why) {
            EXPECT_NE(std::string(report).find(std::string("line 1: ") + c.why), std::string::npos) << report;
        }
        EXPECT_STREQ(s.splashFooter, c.footer.empty() ? "Made with Vantorile" : c.footer.c_str());
        EXPECT_STREQ(s.scriptUrl, c.scriptUrl.empty() ? "https://www.google-analytics.com/analytics.js"
                                                      : c.scriptUrl.c_str());
        EXPECT_STREQ(s.propertyId, "UA-1234-1") << "the line after it counts";
    }
}

TEST_F(Html5SettingsFile, LoadingAlertsOnceNamingEveryBadLine)
{
    ASSERT_TRUE(writeText(conf, "analytics_property_id=UA-1234-1\n"
                                "analytics_script_url=http://x.org/a.js\n"
                                "# fine\n"
                                "nonsense\n"));
    html5LoadSettings();
    EXPECT_TRUE(html5AnalyticsOn());
    EXPECT_STREQ(gHtml5Settings.scriptUrl, "https://www.google-analytics.com/analytics.js");
    const std::vector<std::string> alerts = pkgTestAlerts();
    // Must stop the test on failure, because alerts[0] is read next.
    ASSERT_EQ(alerts.size(), 1u);
    // An alert is logged as title, tab, text: 13 characters of title and the tab make 14.
    EXPECT_EQ(alerts[0].substr(0, 14), "HTML Settings\t");
    EXPECT_NE(alerts[0].find("html5.conf"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find("line 2: analytics_script_url"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find("line 4: not a key=value line"), std::string::npos) << alerts[0];
    // The global outlives the fixture, and without this UA-1234-1 would stay on for later tests in
    // the same process.
    html5SettingsDefaults(&gHtml5Settings);
}

}  // namespace
