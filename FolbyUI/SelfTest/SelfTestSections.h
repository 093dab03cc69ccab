#pragma once

#include "FolbyUI/SelfTest/SelfTest.h"

namespace folby {

// The self-test's sections, in the order they run; each begins with its header line
// and leaves the model, the views and the fixture as the next one expects.
namespace SelfTestSections {

void runAll(const SelfTest::Context &context);

void indexing(const SelfTest::Context &context);
void destinations(const SelfTest::Context &context);
void typedSearch(const SelfTest::Context &context);
void renameAndUndo(const SelfTest::Context &context);
void trashAndUndo(const SelfTest::Context &context);
void cleanUp(const SelfTest::Context &context);
void duplicates(const SelfTest::Context &context);
void liveUpdates(const SelfTest::Context &context);
void sensitiveFiles(const SelfTest::Context &context);
void tidyScore(const SelfTest::Context &context);
void sensitiveSearch(const SelfTest::Context &context);
void searchMode(const SelfTest::Context &context);
void autoName(const SelfTest::Context &context);
void doCommands(const SelfTest::Context &context);
void gridAndSelection(const SelfTest::Context &context);
void gridScrolling(const SelfTest::Context &context);
void dateSections(const SelfTest::Context &context);
void largeFiles(const SelfTest::Context &context);
void noScrollEdgeBlur(const SelfTest::Context &context);
void quickFind(const SelfTest::Context &context);
void chrome(const SelfTest::Context &context);
void theme(const SelfTest::Context &context);
void otherScreens(const SelfTest::Context &context);

} // namespace SelfTestSections

} // namespace folby
