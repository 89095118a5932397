// The wait that timer 1 leads on, picked from the instruction list on show:
// the first wait in list order, past entries that name no instruction, and
// never past the list's room when the list has no end mark.
#include <gtest/gtest.h>

#include <vector>

#include "engine/demo_model.h"
#include "engine/presenting.h"

namespace {

void setList(const std::vector<int>& entries) {
    for (size_t i = 0; i < entries.size(); i++) gCurrInstrList[i] = entries[i];
    gCurrInstrList[entries.size()] = -1;
}

TEST(Presenting, FirstListedWait) {
    gInstrCount = 4;
    gInstrData[0] = {3, -1, 'L', 1, 1, 5, 5};
    gInstrData[1] = {3, 7, 'T', 400, 0, 0, 0};
    gInstrData[2] = {3, 8, 'T', 900, 0, 0, 0};
    gInstrData[3] = {3, -1, 'K', 0, 0, 0, 0};
    const struct {
        std::vector<int> list;
        int want;   // index of the expected wait, -1: none
    } cases[] = {
        {{}, -1},
        {{0, 3}, -1},
        {{0, 1, 2}, 1},
        {{2, 1}, 2},
        {{9999, -5, 4, 2}, 2},   // entries outside the table are passed over
    };
    for (const auto& c : cases) {
        setList(c.list);
        const InstrRecord* wait = demoFirstListedWait();
        const InstrRecord* want = c.want < 0 ? nullptr : &gInstrData[c.want];
        EXPECT_EQ(wait, want) << "list of " << c.list.size();
    }
}

TEST(Presenting, ListWithoutEndMarkIsReadOnlyToItsRoom) {
    gInstrCount = 1;
    gInstrData[0] = {0, -1, 'L', 1, 1, 5, 5};
    for (int i = 0; i < DEMO_INSTR_LIST; i++) gCurrInstrList[i] = 0;
    EXPECT_EQ(demoFirstListedWait(), nullptr);
}

}  // namespace
