// kdxtool pdf: the pages of the preview, from an exchange file, without a screen.
#include "pdfwords.h"
#include "sample.h"

#include <app/record/applyfile.h>
#include <common/printers.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {
QString kdxtool() { return QStringLiteral(KDX_BIN_DIR "/tools/kdxtool"); }

// Returns the tool's exit code, or -1 when it cannot start or has not ended within 60 seconds. err
// is written only after a run that ended, so on -1 it keeps its old text.
int runPdf(const QStringList &args, QString *err = nullptr)
{
    QProcess p;
    p.start(kdxtool(), QStringList{QStringLiteral("pdf")} + args);
    if (!p.waitForFinished(60000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

TEST(KdxtoolPdf, PrintsTheExchangeFileAsThePreviewWould)
{
    if (!QFile::exists(kdxtool()))
        GTEST_SKIP() << "kdxtool not built";
    QTemporaryDir dir;
    const QString kdx = dir.filePath(QStringLiteral("TWRPT000.KDX"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    SaveApplyFile(kdx, MaximalApplication());
    ASSERT_EQ(runPdf({kdx, pdf}), 0);
    const TPdfText text = ReadPdfText(pdf);
    // The main form, one page of samplers and one of requirements. The 20 test items come to 538
    // bytes, about six of the box's nine lines, so they add no fourth page.
    ASSERT_EQ(text.Pages, 3);
    // Find matches prefixes, so the closing 號 keeps samplers 10 to 12 out of the count.
    EXPECT_EQ(text.Find(QStringLiteral("取樣人員1號"), 1).size(), 1);
    EXPECT_EQ(text.Find(QStringLiteral("第25項要求"), 2).size(), 1);
    EXPECT_EQ(text.Find(QStringLiteral("Please"), 2).size(), 1);
}

TEST(KdxtoolPdf, RefusesWhatIsNotAnExchangeFile)
{
    if (!QFile::exists(kdxtool()))
        GTEST_SKIP() << "kdxtool not built";
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.KDX"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[VERSION]\r\nVer=2.0\r\n");
    f.close();
    QString err;
    // A refused file gives 2; a missing output argument or an output that cannot be written gives
    // 1.
    EXPECT_EQ(runPdf({bad, dir.filePath(QStringLiteral("x.pdf"))}, &err), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("無法讀取!資料版本不符!"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
    EXPECT_EQ(runPdf({bad}), 1);
    // An unwritable output is an error, not a silent success.
    const QString kdx = dir.filePath(QStringLiteral("ok.KDX"));
    SaveApplyFile(kdx, TypicalApplication());
    EXPECT_EQ(runPdf({kdx, dir.filePath(QStringLiteral("no/such/dir/x.pdf"))}, &err), 1);
}
} // namespace
