#include <gtest/gtest.h>

#include "settings/last_applied_options.h"

namespace tavrio {
namespace {

class AppliedSectionsTest : public ::testing::Test {
protected:
    void SetUp() override { TakeAppliedSections(); }
    void TearDown() override { TakeAppliedSections(); }
};

// A page applying several sections leaves every one of them for the monitor, each once,
// in the order applied; the editor's single-section form is taken with them.
TEST_F(AppliedSectionsTest, SeveralSectionsCollectUntilTaken)
{
    NoteAppliedSection(QStringLiteral("KyoshinBasic"));
    NoteAppliedSection(QStringLiteral("EEW"));
    NoteAppliedSection(QStringLiteral("kyoshinbasic")); // same section, other case
    NoteAppliedSection(QStringLiteral("JmaEqInfo"));
    EXPECT_EQ(LastAppliedOptions, QStringLiteral("JmaEqInfo"));
    LastAppliedOptions = QStringLiteral("UserLocation"); // the editor's Apply

    EXPECT_EQ(TakeAppliedSections(),
        QStringList({QStringLiteral("KyoshinBasic"), QStringLiteral("EEW"),
            QStringLiteral("JmaEqInfo"), QStringLiteral("UserLocation")}));
    EXPECT_TRUE(LastAppliedOptions.isEmpty());
    EXPECT_TRUE(TakeAppliedSections().isEmpty()) << "taken once";
}

TEST_F(AppliedSectionsTest, TheSingleSectionFormAloneAndEmptyNames)
{
    NoteAppliedSection(QString());
    EXPECT_TRUE(TakeAppliedSections().isEmpty());
    LastAppliedOptions = QStringLiteral("NetAccess");
    EXPECT_EQ(TakeAppliedSections(), QStringList{QStringLiteral("NetAccess")});
}

} // namespace
} // namespace tavrio
