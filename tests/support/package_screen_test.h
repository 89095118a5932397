// Test support for the packaging and export screens: a working folder that
// looks like the editor's own (stand-in system files, alerts logged), and a
// fixture that leaves no packaging worker or attached screen behind.
//
//   class Trip : public PackageScreenTest {
//   protected:
//       Trip() : PackageScreenTest("trip") {}
//   };
#pragma once

#include <gtest/gtest.h>

#include <string>

struct WrittenDemo;

// Readies the platform layer and answers a fresh working folder (see
// demoTestDir) holding stand-in system files; alerts go to its alerts.log.
std::string packageTestFolder(const std::string& tag);

class PackageScreenTest : public ::testing::Test {
public:
    std::string dir;   // the working folder, made again for every test

protected:
    explicit PackageScreenTest(const char* tag) : tag_(tag) {}
    void SetUp() override;
    // Waits for a running packaging worker: it reads the demo tables and
    // writes into dir, which the next test makes again.
    void TearDown() override;

    // A demo of eight 48 x 32 frames, saved in dir, whose frames 3 and 4 no
    // path reaches: timed waits on 0, 1, 3, 5 and 6, a click from 2 to 5
    // and one from 7 back to 0.
    void writeOffPathDemo(const char* name, WrittenDemo* d);

private:
    const char* tag_;
};
