// The parallel port through a stand-in file and through ppdev on paths that are not a port: readings,
// the constant bytes of a port that cannot be read, and the reason given for it.
#include "platform/parallel_port.h"

#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using quelm::ParallelPort;
using quelm::test::TempDir;

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(ParallelPortFile, EachReadTakesTheRegisterFromTheFileAsItIsNow) {
    TempDir dir;
    const QString file = dir.file("parport");
    WriteBytes(file, QByteArray("\x11\x7F\x0C", 3));
    ParallelPort port(file, ParallelPort::Kind::File);
    EXPECT_EQ(port.Inp32(0x378), 0x11);
    EXPECT_EQ(port.Inp32(0x379), 0x7F);
    EXPECT_EQ(port.Inp32(0x37A), 0x0C);
    EXPECT_EQ(port.Inp32(0x37B), 0xFF) << "not a register of the port";
    EXPECT_TRUE(port.Problem().isEmpty()) << port.Problem().toStdString();
    // A contact closes: one byte written in place.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(1));
    ASSERT_EQ(f.write("\x77", 1), 1);
    f.close();
    EXPECT_EQ(port.Inp32(0x379), 0x77);
    // Bytes after the third are ignored.
    WriteBytes(file, QByteArray("\x00\x3F\x04trailing", 11));
    EXPECT_EQ(port.Inp32(0x379), 0x3F);
}

// A port that cannot be read gives 0xFF for every register until it has been read once, then the bytes
// it last gave, so its failure never looks like a contact; Problem() names the file and the cause.
TEST(ParallelPortFile, APortThatCannotBeReadGivesConstantBytesAndSaysWhy) {
    TempDir dir;
    const QString file = dir.file("parport");
    ParallelPort port(file, ParallelPort::Kind::File);
    for (int address : {0x378, 0x379, 0x37A})
        EXPECT_EQ(port.Inp32(address), 0xFF);
    EXPECT_TRUE(port.Problem().contains("cannot open " + file)) << port.Problem().toStdString();
    EXPECT_TRUE(port.Problem().contains("No such file or directory")) << port.Problem().toStdString();

    WriteBytes(file, QByteArray("\x01\x78\x0C", 3));
    EXPECT_EQ(port.Inp32(0x379), 0x78);
    EXPECT_EQ(port.Inp32(0x378), 0x01);
    EXPECT_TRUE(port.Problem().isEmpty());

    struct Case {
        const char* name;
        QByteArray bytes; // null: the file is removed
        const char* cause;
    };
    const Case cases[] = {
        {"the file is cut short", QByteArray("\x00\x00", 2), "holds 2 of the 3 register bytes"},
        {"the file is emptied", QByteArray(""), "holds 0 of the 3 register bytes"},
        {"the file is removed", QByteArray(), "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.isNull())
            QFile::remove(file);
        else
            WriteBytes(file, c.bytes);
        EXPECT_EQ(port.Inp32(0x379), 0x78) << "the last status read";
        EXPECT_EQ(port.Inp32(0x378), 0x01);
        EXPECT_EQ(port.Inp32(0x37A), 0xFF) << "never read: the constant byte";
        EXPECT_TRUE(port.Problem().contains(QLatin1String(c.cause))) << port.Problem().toStdString();
    }
}

TEST(ParallelPortDevice, AMissingDeviceOrOneThatIsNoPortReadsConstantAndSaysWhy) {
    TempDir dir;
    const QString plain = dir.file("not-a-port");
    WriteBytes(plain, QByteArray("\x00\x00\x00", 3));
    struct Case {
        QString path;
        QString problem;
    };
    const Case cases[] = {
        {dir.file("parport9"), "cannot open " + dir.file("parport9") + " (No such file or directory)"},
        {plain, "cannot claim " + plain + " (Inappropriate ioctl for device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ParallelPort port(c.path, ParallelPort::Kind::Device);
        for (int poll = 0; poll < 3; ++poll) {
            EXPECT_EQ(port.Inp32(0x378), 0xFF);
            EXPECT_EQ(port.Inp32(0x379), 0xFF);
            EXPECT_EQ(port.Inp32(0x37A), 0xFF);
            EXPECT_EQ(port.Problem(), c.problem);
        }
    }
}

TEST(ParallelPortDevice, TheFirstPortIsTheStandInFileWhenOneIsNamed) {
    const QByteArray old = qgetenv("QUELM_VIRTUAL_PARPORT");
    qputenv("QUELM_VIRTUAL_PARPORT", "/tmp/some-parport-file");
    const auto named = ParallelPort::FirstPort();
    EXPECT_EQ(named->PortKind(), ParallelPort::Kind::File);
    EXPECT_EQ(named->Path(), "/tmp/some-parport-file");
    qunsetenv("QUELM_VIRTUAL_PARPORT");
    const auto real = ParallelPort::FirstPort();
    EXPECT_EQ(real->PortKind(), ParallelPort::Kind::Device);
    EXPECT_EQ(real->Path(), "/dev/parport0");
    if (!old.isNull())
        qputenv("QUELM_VIRTUAL_PARPORT", old);
}

// With a real first port that this user may claim, all three registers are read without a problem.
TEST(ParallelPortDevice, ARealFirstPortIsClaimedAndRead) {
    if (!QFile::exists("/dev/parport0"))
        GTEST_SKIP() << "no /dev/parport0 here";
    ParallelPort port("/dev/parport0", ParallelPort::Kind::Device);
    port.Inp32(0x379);
    if (!port.Problem().isEmpty())
        GTEST_SKIP() << "the first port cannot be used here: " << port.Problem().toStdString();
    port.Inp32(0x378);
    port.Inp32(0x37A);
    EXPECT_TRUE(port.Problem().isEmpty()) << port.Problem().toStdString();
}

} // namespace
