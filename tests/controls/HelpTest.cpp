#include "controls/Help.h"

#include "controls/LinkLabel.h"
#include "serial/ErrorCodes.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(FindManual, LooksBesideTheProgramThenInTheBuildTreeThenInstalled)
{
    const struct
    {
        const char* name;
        const char* manual; // where the manual is, relative to the root; empty: nowhere
        const char* program; // the program's folder, relative to the root
    } cases[] = {
        {"beside the program", "opt/manual.html", "opt"},
        {"build tree", "docs/manual.html", "app"},
        {"installed", "share/ravelin/manual.html", "bin"},
        {"nowhere: the installed place", "", "bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const QDir dir(QString::fromStdString(root.Path()));
        ASSERT_TRUE(dir.mkpath(c.program));
        const QString manual
            = *c.manual ? dir.filePath(c.manual) : dir.filePath("share/ravelin/manual.html");
        if (*c.manual) {
            ASSERT_TRUE(dir.mkpath(QFileInfo(manual).path()));
            WriteFileBytes(manual.toStdString(), "<html></html>");
        }
        EXPECT_EQ(FindManual(dir.filePath(c.program)), manual);
    }
}

class OpenManualTest : public ::testing::Test
{
protected:
    OpenManualTest()
    {
        SetLinkOpener([this](const QString& target) {
            opened << target;
            return result;
        });
    }
    ~OpenManualTest() override { SetLinkOpener({}); }

    QStringList opened;
    int result = LinkResult::kOpened;
    MessageRecorder messages;
};

TEST_F(OpenManualTest, OpensTheManualAsAFileUrl)
{
    OpenManual();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], ManualUrl().toString());
    EXPECT_TRUE(opened[0].startsWith("file:///"));
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(OpenManualTest, AFailureNamesTheReasonAndThePath)
{
    result = LinkResult::kFileNotFound;
    OpenManual();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], "Unable to open the manual:\n\nThe specified file was not found.");
    EXPECT_EQ(messages.details[0], ManualUrl().toLocalFile());
}

TEST(OpenFailureAdvice, TellsWhatToDo)
{
    const QString permission = OpenFailureAdvice(ERROR_PRIVILEGE_NOT_HELD);
    EXPECT_TRUE(permission.contains("dialout"));
    EXPECT_TRUE(permission.contains("log in again"));
    EXPECT_TRUE(OpenFailureAdvice(ERROR_FILE_NOT_FOUND).contains("Options > Devices..."));
    EXPECT_TRUE(OpenFailureAdvice(ERROR_ACCESS_DENIED).contains("Close the program"));
    EXPECT_EQ(OpenFailureAdvice(ERROR_GEN_FAILURE),
        "A device attached to the system is not functioning.");
    EXPECT_EQ(OpenFailureAdvice(4711), "The device reported error 4711.");
}

} // namespace
