// Test support: instruction records compared and printed whole, so that
// EXPECT_EQ on records and on tables of them says which field differs.
#pragma once

#include <ostream>

#include "engine/demo_model.h"

bool operator==(const InstrRecord& a, const InstrRecord& b);
std::ostream& operator<<(std::ostream& o, const InstrRecord& r);
