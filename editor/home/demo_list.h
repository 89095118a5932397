// The list of stored demos: the folders under Demos/ that hold a demo's three
// files, newest data file first.
#pragma once

enum {
    DEMO_LIST_ROW = 598,      // name in bytes 0..298, date text in 299..597
    DEMO_LIST_DATE = 299,     // offset of the date text inside a row
    DEMO_LIST_CAPACITY = 96,  // demos the list ever holds
};

// Fills up to `maximum` rows (at most DEMO_LIST_CAPACITY) and returns how
// many; 0 when the demo folder cannot be opened.
int getDemoList(char rows[][DEMO_LIST_ROW], int maximum);
