// `cmake --install` into a working folder outside the build tree: it brings
// the editor, the system files, the page settings and the empty output
// folders; installed again it replaces the programs (by a new file renamed
// into place, so a running program keeps its own) and leaves every file of
// the author -- demos, packages, guides, Keynote packages, edited page
// settings -- byte for byte as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/demo_writer.h"
#include "support/install_run.h"
#include "support/pkg_support.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<unsigned char> Bytes;

const char* const kPrograms[] = {"Vantorile", "zVantorileSystemFiles/KRY", "zVantorileSystemFiles/BHY",
                                 "zVantorileSystemFiles/KRV", "zVantorileSystemFiles/JDT",
                                 "zVantorileSystemFiles/KRX", "zVantorileSystemFiles/BHX"};

class Install : public ::testing::Test {
protected:
    std::string built, prefix;

    void SetUp() override
    {
        const char* work = getenv("VT_WORKDIR");
        ASSERT_NE(work, nullptr);
        built = work;
        ASSERT_TRUE(fs::exists(built + "/Vantorile")) << "the editor is built";
        prefix = demoTestDir("install") + "/Home Folder";   // a blank in the path on purpose
    }

    void install()
    {
        std::string log;
        ASSERT_TRUE(installWorkFolder(prefix, &log)) << log;
    }

    // Every file under the folders that belong to the author, with its bytes.
    std::map<std::string, Bytes> authorFiles()
    {
        std::map<std::string, Bytes> files;
        for (const char* top : {"Demos", "Demo_Packages", "Demo_Guides", "Demo_Keynotes"}) {
            for (const auto& e : fs::recursive_directory_iterator(prefix + "/" + top)) {
                if (e.is_regular_file()) files[e.path().string()] = pkgTestRead(e.path().string());
            }
        }
        files["html5.conf"] = pkgTestRead(prefix + "/zVantorileSystemFiles/html5.conf");
        return files;
    }

    void expectNoTemporaryLeft()
    {
        for (const auto& e : fs::recursive_directory_iterator(prefix))
            EXPECT_EQ(e.path().string().find(".install-new"), std::string::npos) << e.path();
    }
};

TEST_F(Install, MakesTheWorkingFolder)
{
    install();
    for (const char* p : kPrograms) {
        if (!fs::exists(built + "/" + p)) continue;   // Windows programs need mingw-w64
        EXPECT_TRUE(pkgTestRead(prefix + "/" + p) == pkgTestRead(built + "/" + p)) << p;
    }
    EXPECT_EQ(access((prefix + "/Vantorile").c_str(), X_OK), 0);
    EXPECT_EQ(access((prefix + "/zVantorileSystemFiles/KRY").c_str(), X_OK), 0);
    const char* src = getenv("VT_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(pkgTestRead(prefix + "/zVantorileSystemFiles/html5.conf") ==
                pkgTestRead(std::string(src) + "/assets/html5.conf"));
    for (const char* top : {"Demos", "Demo_Packages", "Demo_Guides", "Demo_Keynotes"}) {
        EXPECT_TRUE(fs::is_directory(prefix + "/" + top)) << top;
        EXPECT_TRUE(fs::is_empty(prefix + "/" + top)) << top;
    }
    expectNoTemporaryLeft();
}

TEST_F(Install, AgainKeepsTheAuthorsFilesAndReplacesThePrograms)
{
    install();
    WrittenDemo demo;
    ASSERT_TRUE(demoWriteSmall(prefix, "Kept Demo", 3, 64, 48, &demo));
    fs::create_directories(prefix + "/Demo_Packages/Kept Demo");
    ASSERT_TRUE(pkgTestWrite(prefix + "/Demo_Packages/Kept Demo/Kept Demo.html", Bytes(5000, 'p')));
    ASSERT_TRUE(pkgTestWrite(prefix + "/Demo_Guides/guide.html", Bytes(300, 'g')));
    ASSERT_TRUE(pkgTestWrite(prefix + "/Demo_Keynotes/k.bin", Bytes(70, 'k')));
    const std::string edited = "analytics_property_id=UA-1234-1\n";
    ASSERT_TRUE(pkgTestWrite(prefix + "/zVantorileSystemFiles/html5.conf", Bytes(edited.begin(), edited.end())));
    const std::map<std::string, Bytes> before = authorFiles();
    ASSERT_GE(before.size(), 7u);

    // Programs of an older build, one of them also reachable through a second
    // name as a running program holds its file.
    const Bytes old = {'o', 'l', 'd'};
    for (const char* p : {"Vantorile", "zVantorileSystemFiles/KRY"}) ASSERT_TRUE(pkgTestWrite(prefix + "/" + p, old));
    const std::string running = prefix + "/running-KRY";
    ASSERT_EQ(link((prefix + "/zVantorileSystemFiles/KRY").c_str(), running.c_str()), 0);

    install();
    EXPECT_TRUE(authorFiles() == before) << "the author's files are as they were";
    for (const char* p : kPrograms) {
        if (!fs::exists(built + "/" + p)) continue;
        EXPECT_TRUE(pkgTestRead(prefix + "/" + p) == pkgTestRead(built + "/" + p)) << p << " is the new one";
    }
    EXPECT_TRUE(pkgTestRead(running) == old) << "the old program's file was replaced, not written over";
    expectNoTemporaryLeft();
}

}  // namespace
