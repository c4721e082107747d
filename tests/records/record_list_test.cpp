/*
 * Checks the record list helpers and the thumbnail loader against files made in a temporary folder
 * of each test. The formatting and path helpers are fed fixed inputs. The folder scan runs over an
 * empty file for each name. The thumbnail tests write solid-colour images with WriteImage, then
 * check the scaled size, the colour and the error text. The cache test drives ThumbnailCache
 * through the event loop and checks the arrival order, that nothing is loaded twice, the entry
 * bound and Clear.
 */
#include "records/record_list.h"
#include "records/thumbnails.h"
#include "support/event_wait.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace quelm {
namespace {

// Lengths are cut down to whole seconds (999 ms shows as zero). The hours field grows past two
// digits, and a negative length shows as zero.
TEST(RecordList, ClipLengthIsHoursMinutesSeconds) {
    struct Case {
        std::int64_t ms;
        const char* shown;
    };
    const Case cases[] = {
        {0, "00:00:00"},        {999, "00:00:00"},        {1000, "00:00:01"},    {59999, "00:00:59"},
        {60000, "00:01:00"},    {3599999, "00:59:59"},    {3725000, "01:02:05"}, {3725999, "01:02:05"},
        {36000000, "10:00:00"}, {360000000, "100:00:00"}, {-5, "00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatClipLength(c.ms), QString::fromLatin1(c.shown)) << c.ms;
}

// The last three characters become "avi" whatever they were. So ".JPG" also maps to ".avi", and a
// two-character path yields just "avi".
TEST(RecordList, ClipIsTheSnapshotWithItsLastThreeCharactersReplaced) {
    EXPECT_EQ(RecordClipPath("/r/Warning_cam1_2026.12.01_101010.jpg"),
              "/r/Warning_cam1_2026.12.01_101010.avi");
    EXPECT_EQ(RecordClipPath("/r/a.JPG"), "/r/a.avi");
    EXPECT_EQ(RecordClipPath("/r/a.jpeg"),
              "/r/a.javi"); // as the naming rule has it: only .jpg records have clips
    EXPECT_EQ(RecordClipPath("ab"), "avi");
}

// Ten image extensions are listed, matched without regard to case. The clip, the text file, the
// name without an extension and a folder named like an image are left out.
TEST(RecordList, ScanListsImagesSortedWithoutRegardToCase) {
    test::TempDir dir;
    for (const char* name : {"b.jpg", "A.png", "c.JPEG", "a2.bmp", "clip.avi", "notes.txt", "x.gif", "noext",
                             "Z.ico", "y.wmf", "e.emf", "p.pcx", "an.ani"}) {
        QFile f(dir.file(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("sub.jpg"); // a folder is no record
    QStringList names;
    for (const QString& path : ScanRecordFolder(dir.path()))
        names.push_back(QFileInfo(path).fileName());
    EXPECT_EQ(names, (QStringList{"A.png", "a2.bmp", "an.ani", "b.jpg", "c.JPEG", "e.emf", "p.pcx", "x.gif",
                                  "y.wmf", "Z.ico"}));
    // A missing folder and an empty path both give an empty list, not an error.
    EXPECT_TRUE(ScanRecordFolder(dir.file("missing")).isEmpty());
    EXPECT_TRUE(ScanRecordFolder(QString()).isEmpty());
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
// void.
QString WriteImage(const test::TempDir& dir, const QString& name, QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    const QString path = dir.file(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

TEST(Thumbnails, ScaledIntoTheBoundsWithTheAspectKept) {
    test::TempDir dir;
    struct Case {
        const char* name;
        QSize size;
        const char* format;
        QSize thumb;
    };
    // The fit keeps the aspect ratio and never enlarges. For example, 1001x333 is bound by width,
    // so the height is 333*160/1001 = 53.2, cut to 53. The small images keep their size.
    const Case cases[] = {
        {"vga.jpg", {640, 480}, "JPG", {160, 120}}, {"big.jpg", {1920, 1080}, "JPG", {160, 90}},
        {"tall.jpg", {480, 640}, "JPG", {90, 120}}, {"small.jpg", {100, 50}, "JPG", {100, 50}},
        {"odd.jpg", {1001, 333}, "JPG", {160, 53}}, {"vga.png", {640, 480}, "PNG", {160, 120}},
        {"small.bmp", {40, 30}, "BMP", {40, 30}},   {"wide.png", {800, 100}, "PNG", {160, 20}},
    };
    for (const Case& c : cases) {
        QString error;
        const QImage thumb =
            LoadThumbnail(WriteImage(dir, QString::fromLatin1(c.name), c.size, c.format), {160, 120}, &error);
        ASSERT_FALSE(thumb.isNull()) << c.name << " " << error.toStdString();
        EXPECT_EQ(thumb.size(), c.thumb) << c.name;
        // The centre pixel is allowed a tolerance of 12 for JPEG loss.
        const QColor centre = thumb.pixelColor(thumb.width() / 2, thumb.height() / 2);
        EXPECT_NEAR(centre.red(), 200, 12) << c.name;
        EXPECT_NEAR(centre.green(), 30, 12) << c.name;
    }
}

TEST(Thumbnails, DamagedAndMissingFilesGiveAReason) {
    test::TempDir dir;
    const QString vga = WriteImage(dir, "cut.jpg", {640, 480}, "JPG");
    QFile f(vga);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Truncating to 200 bytes leaves a file whose header can be read but whose data stops short.
    f.resize(200); // the header and a little of the data
    f.close();
    QFile junk(dir.file("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture at all");
    junk.close();
    for (const QString& path : {dir.file("junk.png"), dir.file("missing.jpg")}) {
        QString error;
        EXPECT_TRUE(LoadThumbnail(path, {160, 120}, &error).isNull()) << path.toStdString();
        EXPECT_FALSE(error.isEmpty()) << path.toStdString();
    }
    // A cut JPEG decodes what is there (libjpeg fills the rest) or fails with a reason; it never crashes.
    QString error;
    const QImage cut = LoadThumbnail(vga, {160, 120}, &error);
    EXPECT_TRUE(!cut.isNull() || !error.isEmpty());
}

TEST(Thumbnails, CacheLoadsWhatIsAskedAndKeepsABoundedNumber) {
    test::TempDir dir;
    QStringList files;
    for (int i = 0; i < 12; ++i)
        files.push_back(WriteImage(dir, QString("s%1.jpg").arg(i), {640, 480}, "JPG"));
    files.push_back(dir.file("missing.jpg"));
    // Bounds are 160x120 and at most five entries, so twelve images must push older ones out.
    ThumbnailCache cache({160, 120}, 5);
    QStringList arrived;
    cache.OnLoaded = [&](const QString& name) { arrived.push_back(name); };
    cache.Request(files.mid(0, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 3; }, test::kEventTimeoutMs));
    EXPECT_EQ(arrived, files.mid(0, 3)); // in the order asked
    ASSERT_NE(cache.Find(files[1]), nullptr);
    EXPECT_EQ(cache.Find(files[1])->size(), QSize(160, 120));
    // A later wish replaces the earlier one not yet started; cached files are not loaded twice.
    cache.Request(files.mid(3, 9));
    // This request comes before the previous one finishes. The unstarted part of files 3 to 11 is
    // dropped, files[0] is already cached, and the missing files[12] gets an entry of its own.
    cache.Request(QStringList{files[0], files[12], files[11]});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return cache.Idle() && cache.Find(files[11]); }, test::kEventTimeoutMs));
    // Arrivals that finished loads posted but not yet delivered are run first, so the count of
    // files[0] below is final.
    test::RunTimersDueWithin(0); // the arrivals the loads posted have been delivered
    EXPECT_EQ(arrived.count(files[0]), 1);
    ASSERT_NE(cache.Find(files[12]), nullptr);
    // A file that could not be read is cached as a null image, so it is not requested again.
    EXPECT_TRUE(cache.Find(files[12])->isNull()); // tried, unreadable: not tried again
    EXPECT_LE(cache.Count(), 5);
    cache.Clear();
    EXPECT_EQ(cache.Find(files[11]), nullptr);
}

} // namespace
} // namespace quelm
