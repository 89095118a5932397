// The one test every typed demo, copy, package, page or guide name passes
// before it becomes a folder or file name.
#pragma once

// 1 when the name is valid, else the negative code of the first rule that
// fails (-9 empty, -8 70 bytes or more, -7 leading blank, -6 trailing blank,
// -1 an illegal byte). With alertFlag exactly 1 a failure raises the mode-0
// alert "Bad Demo Name" with the rule's text.
int validateDemoNameString(const char* name, int alertFlag);
